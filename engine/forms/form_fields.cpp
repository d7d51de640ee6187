#include "forms/form_fields.h"

#include "platform/win.h"

int getField(int n, int length, const char *text, char *out, char separator) {
    out[0] = 0;
    if (n < 0) return -1;
    if (length < 0) length = 0;
    int field = 0;
    int o = 0;
    for (int i = 0; i < length;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (win::IsDBCSLeadByte(c) && i + 1 < length) {
            if (field == n) {
                out[o++] = text[i];
                out[o++] = text[i + 1];
            }
            i += 2;
            continue;
        }
        if (text[i] == separator) {
            if (field == n) {
                out[o] = 0;
                return i + 1;
            }
            ++field;
        } else if (field == n) {
            out[o++] = text[i];
        }
        ++i;
    }
    out[o] = 0;
    return length + 1;
}

int getFieldW(int n, int length, const char16_t *text, char16_t *out, char16_t separator) {
    out[0] = 0;
    if (n < 0) return -1;
    if (length < 0) length = 0;
    int field = 0;
    int o = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == separator) {
            if (field == n) {
                out[o] = 0;
                return i + 1;
            }
            ++field;
        } else if (field == n) {
            out[o++] = text[i];
        }
    }
    out[o] = 0;
    return length + 1;
}
