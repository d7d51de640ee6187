/*
 * Turns the fields of a barcode item into one set of arguments, whatever its symbology. The type
 * field decides which block of fields is read, and that block supplies the parameter text, height,
 * direction and data field number. Gap and check come from the linear block alone and stay 0 for
 * the two-dimensional types.
 */
#include "forms/big_barcode_args.h"

#include "core/big_format.h"
#include "core/units.h"

using namespace form;

namespace {

constexpr int32_t TYPE_CUSTOMER = 8;
constexpr int32_t TYPE_QR_FIRST = 10, TYPE_MICRO_QR = 12, TYPE_PDF417 = 13, TYPE_MICRO_PDF417 = 14;

// Both ends are included. Fields x, y and z give "x,y,z", or "x,y,z," with a trailing comma, the
// form used for the linear types.
std::string joined(const TextFields &f, int64_t first, int64_t last, bool trailingComma) {
    std::string s;
    for (int64_t i = first; i <= last; ++i) {
        if (i > first && !trailingComma) s += ',';
        s += f.at(i);
        if (trailingComma) s += ',';
    }
    return s;
}

} // namespace

BigBarcodeArgs bigBarcodeArgs(const TextFields &f) {
    BigBarcodeArgs a{};
    a.type = f.number(big::TYPE);
    const int32_t type = a.type;
    if (type >= TYPE_QR_FIRST && type <= TYPE_MICRO_QR) {
        a.params = joined(f, big::QR_LEVEL, big::QR_MASK, false);
        a.height = f.number(big::QR_MODULE);
        a.direction = f.number(big::QR_DIRECTION);
        a.dataField = big::QR_DATA;
    } else if (type == TYPE_PDF417) {
        a.params = joined(f, big::PDF417_LEVEL, big::PDF417_RATIO, false);
        a.height = f.number(big::PDF417_HEIGHT);
        a.direction = f.number(big::PDF417_DIRECTION);
        a.dataField = big::PDF417_DATA;
    } else if (type == TYPE_MICRO_PDF417) {
        a.params = joined(f, big::MICRO_PDF417_VERSION, big::MICRO_PDF417_RATIO, false);
        a.height = f.number(big::MICRO_PDF417_HEIGHT);
        a.direction = f.number(big::MICRO_PDF417_DIRECTION);
        a.dataField = big::MICRO_PDF417_DATA;
    } else {
        if (type == TYPE_CUSTOMER) {
            // Two bar widths and two space widths are read here; the last four places of the list
            // are filled with zeros.
            a.params = f.at(big::LINEAR_BARS) + "," + f.at(big::LINEAR_BARS + 1) + "," +
                       f.at(big::LINEAR_SPACES) + "," + f.at(big::LINEAR_SPACES + 1) + ",0,0,0,0,";
        } else {
            a.params = joined(f, big::LINEAR_BARS, big::LINEAR_SPACES + 3, true);
        }
        a.height = f.number(big::LINEAR_HEIGHT);
        a.direction = f.number(big::LINEAR_DIRECTION);
        a.gap = f.number(big::LINEAR_GAP);
        a.check = f.number(big::LINEAR_CHECK);
        a.dataField = big::LINEAR_DATA;
    }
    // The fields count in 0.1 mm and the result in 0.01 mm, so 150 becomes 1500. The product is
    // made in 64 bits to keep a large field from overflowing.
    a.height = saturateToInt32(int64_t{a.height} * 10);
    return a;
}
