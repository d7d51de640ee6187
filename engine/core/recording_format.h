// Sizes and codes of the command recording a recording job produces.
#pragma once

#include <cstdint>

namespace rec {

constexpr int32_t CODE_ONE_SIZE = 31237;     // all pages of one size
constexpr int32_t CODE_SIZES_DIFFER = 41237; // pages of several sizes
constexpr int32_t CODE_GLYPHS_EXTRA = 1000;  // added when glyph records follow
constexpr int32_t PACKED_CODE_EXTRA = 1;     // packed code = header code + 1
constexpr int32_t PACKED_PREFIX_SIZE = 8;    // packed code, unpacked size

constexpr int32_t HEADER_SIZE = 216;
constexpr int32_t HEADER_SIZE_GLYPHS = 224;
constexpr int32_t INDEX_ENTRY_SIZE = 16;
constexpr int32_t PAGE_ENTRY_SIZE = 32;
constexpr int32_t GLYPH_RECORD_SIZE = 68;
constexpr int32_t HEADER_TEXT_SIZE = 33; // string settings 11 to 15
constexpr int32_t GLYPH_RESOLUTION = 1440;

// Header offsets.
constexpr int H_CODE = 0;
constexpr int H_PAGE_WIDTH = 8;
constexpr int H_PAGE_HEIGHT = 12;
constexpr int H_FORM_NAMES = 16;
constexpr int H_IMAGE_NAMES = 20;
constexpr int H_FORM_COUNT = 24;
constexpr int H_FORM_BYTES = 28;
constexpr int H_IMAGE_COUNT = 32;
constexpr int H_IMAGE_BYTES = 36;
constexpr int H_PAGE_COUNT = 40;
constexpr int H_COMMAND_BYTES = 44;
constexpr int H_TEXTS = 48;
constexpr int H_GLYPH_COUNT = 214;
constexpr int H_GLYPH_BYTES = 216;
constexpr int H_GLYPH_RESOLUTION = 220;

// Page entry offsets.
constexpr int P_OFFSET = 0;
constexpr int P_SIZE = 4;
constexpr int P_WIDTH = 8;
constexpr int P_HEIGHT = 12;
constexpr int P_HEIGHT_SUM = 16;
constexpr int P_PRINTER_VALUES = 20;

// Sections of the recording.
constexpr int SECTION_FORMS = 0;
constexpr int SECTION_IMAGES = 1;
constexpr int SECTION_COMMANDS = 2;

// Records refer to embedded items by i16 index from 1; string lengths,
// counts and some values stand in u16 fields.
constexpr int32_t MAX_INDEX = 32767;
constexpr int32_t MAX_U16 = 65535;
constexpr int32_t MAX_STRINGS = 6;
constexpr int32_t EMBED_CHUNK = 1048576;

enum Opcode : uint16_t {
    OP_SET_FIELD_TEXT = 1,
    OP_SET_FIELD_GRID = 2,
    OP_SET_FIELD_BARCODE = 3,
    OP_SET_FIELD_IMAGE = 4,
    OP_SET_FIELD_GRAPH = 5,
    OP_SET_LONG = 6,
    OP_SET_STRING = 7,
    OP_SET_FONT = 10,
    OP_START = 11,
    OP_END = 13,
    OP_SELECT_FORM = 14,
    OP_SET_DEVMODE = 15,
    OP_START_DOC = 17,
    OP_END_PAGE = 18,
    OP_END_DOC = 19,
    OP_ABORT_DOC = 20,
    OP_DRAW_FORM = 21,
    OP_DRAW_LINE = 22,
    OP_DRAW_BOX = 23,
    OP_DRAW_ELLIPSE = 24,
    OP_DRAW_ARC = 25,
    OP_DRAW_POLYGON = 26,
    OP_DRAW_IMAGE = 27,
    OP_DRAW_TEXT = 28,
    OP_DRAW_GRAPH = 29,
    OP_DRAW_BARCODE = 30,
    OP_SET_FIELD_LONG = 31,
    OP_SET_STRING_W = 41,
    OP_DRAW_TEXT_W = 42,
    OP_SET_FIELD_TEXT_W = 43,
    OP_SET_FIELD_GRID_W = 44,
    OP_SELECT_SECTION = 45,
    OP_DRAW_SECTION = 46,
    OP_SET_FIELD_IMAGE_DATA = 47,
    OP_DRAW_IMAGE_DATA = 48,
    OP_SET_FORM = 50,
};

} // namespace rec
