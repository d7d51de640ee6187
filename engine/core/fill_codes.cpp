/*
 * Folds every code above 100 onto hatches 6 to 11 by a stateless lookup; negative codes pass
 * through unchanged.
 */
#include "core/fill_codes.h"

int32_t pdfFillCode(int32_t fillCode) {
    if (fillCode <= FILL_PLAIN_LAST) return fillCode;
    switch (fillCode) {
    case 213:
    case 215:
    case 217: return 7;
    case 214:
    case 216:
    case 218: return 6;
    case 219:
    case 221:
    case 223: return 9;
    case 220:
    case 222:
    case 224: return 8;
    case 236:
    case 238:
    case 243:
    case 244: return 10;
    // The solid synonym 1000 also lands here, unless mapped beforehand.
    default: return 11;
    }
}
