// The BIG record (barcode, image and chart items) with the fields of its
// parameter text, and the selection-button bytes of DATA2 records, shared by
// the setters, the drawers, the test form builder and the tests. Fixed by the
// files the form designer writes (see core/form_format.h for the head and
// the parameter chunks).
#pragma once

#include <cstdint>

namespace form {

// BIG record (kind 10).
constexpr int BIG_X = 12; // i32 x, y, width, height in twips
constexpr int BIG_Y = 16;
constexpr int BIG_WIDTH = 20;
constexpr int BIG_HEIGHT = 24;
constexpr int BIG_FIELD_ORDER = 32;

constexpr int BIG_SUB_BARCODE = 11;
constexpr int BIG_SUB_IMAGE = 12;
constexpr int BIG_SUB_CHART = 13;

// Parameter fields (TAB-separated, from 0; field 0 is the name). Lengths are
// tenths of a millimetre.
namespace big {
constexpr int64_t NAME = 0;
constexpr int64_t TYPE = 1; // BarcodeType or ChartType

// QR Code, QR with rotation, Micro QR (types 10 to 12).
constexpr int64_t QR_LEVEL = 2, QR_VERSION = 3, QR_MASK = 4, QR_MODULE = 5, QR_DATA = 6, QR_DIRECTION = 7;
// PDF417 (type 13).
constexpr int64_t PDF417_LEVEL = 2, PDF417_COLUMNS = 3, PDF417_ROWS = 4, PDF417_RATIO = 5, PDF417_HEIGHT = 6,
                  PDF417_DIRECTION = 7, PDF417_DATA = 8;
// MicroPDF417 (type 14).
constexpr int64_t MICRO_PDF417_VERSION = 2, MICRO_PDF417_RATIO = 3, MICRO_PDF417_HEIGHT = 4,
                  MICRO_PDF417_DIRECTION = 5, MICRO_PDF417_DATA = 6;
// One-dimensional types: four bar widths, four space widths (as the front's
// parameter text takes them), the gap and the check switch.
constexpr int64_t LINEAR_DIRECTION = 2, LINEAR_HEIGHT = 3, LINEAR_BARS = 4, LINEAR_SPACES = 8, LINEAR_GAP = 12,
                  LINEAR_CHECK = 13, LINEAR_DATA = 14;

// Images: 1 draws with SRCAND, the image resolution (0: none), the file.
constexpr int64_t IMAGE_ROP = 1, IMAGE_DPI = 2, IMAGE_FILE = 3;
constexpr int32_t IMAGE_ROP_AND = 1;

// Charts: three faces and sizes, the options, then (after "V7" in field 13
// and its legend switch in 14) 22 further options.
constexpr int64_t CHART_FACE = 2;    // face k at 2 + 2k, size at 3 + 2k
constexpr int64_t CHART_OPTIONS = 8; // minimum, maximum, step, colour code, caption
constexpr int64_t CHART_LAYOUT = 13;
constexpr int64_t CHART_LEGEND_V7 = 14;
constexpr int64_t CHART_EXTRA = 15;
constexpr int CHART_EXTRA_COUNT = 22;
constexpr int CHART_SERIES_FIELDS = 7;
constexpr int CHART_ITEM_FIELDS = 2;
} // namespace big

// Barcode data of a BIG item, set or fixed, is at most this many bytes.
constexpr int32_t BIG_BARCODE_DATA_MAX = 7089;

// Selection buttons: DATA2 records whose button style (DATA2_BUTTON_STYLE of
// forms/field_item_mask.h) is 11 or more.
constexpr int BUTTON_PLACE_X = 33; // u8: 11 left, 12 centre, 13 right
constexpr int BUTTON_PLACE_Y = 34; // u8: 11 top, 12 middle, 13 bottom
constexpr int BUTTON_SIZE = 36;    // u8: 11 to 15
constexpr int BUTTON_RING = 37;    // u8: ring thickness 11 to 15
constexpr int BUTTON_X = 44;       // i32 x, y, width, height in twips
constexpr int BUTTON_Y = 48;
constexpr int BUTTON_WIDTH = 52;
constexpr int BUTTON_HEIGHT = 56;
constexpr int BUTTON_COLOUR = 60;

constexpr int BUTTON_CHECK_3D = 11; // raised box with a tick
constexpr int BUTTON_CROSS_3D = 12;
constexpr int BUTTON_RADIO_3D = 13;
constexpr int BUTTON_CHECK_FLAT = 14;
constexpr int BUTTON_CROSS_FLAT = 15;
constexpr int BUTTON_RADIO_FLAT = 16;
constexpr int BUTTON_RING_CIRCLE = 17; // rings: drawn only when on
constexpr int BUTTON_RING_WIDE = 18;
constexpr int BUTTON_RING_TALL = 19;

constexpr int BUTTON_CODE_FIRST = 11; // first code of placements, sizes and thicknesses
constexpr int BUTTON_CODE_LAST = 15;

} // namespace form
