// Constants of the form file format, shared by the loader, the drawers, the
// test form builder and the tests. Everything here is fixed by the files the
// form designer writes: little-endian, records used in memory as stored.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/little_endian.h"

namespace form {

// ---- little-endian access to stored records ----
using ::readI16;
using ::readI32;
using ::readU16;
using ::readU32;
using ::writeI16;
using ::writeI32;

// ---- file header ----
constexpr uint16_t FORM_SIGNATURE = 0x5F2C;
constexpr uint16_t FORM_SIGNATURE_ALT = 0x5F29;

constexpr int FORM_VERSION_101 = 101;
constexpr int FORM_VERSION_201 = 201;
constexpr int FORM_VERSION_501 = 501;
constexpr int FORM_VERSION_701 = 701;
constexpr int FORM_VERSION_801 = 801;
constexpr int FORM_VERSION_901 = 901;

constexpr int FORM_HEADER_SIZE = 672; // in memory, whatever the version stores
constexpr int FORM_HEADER_STORED_101 = 416;
constexpr int FORM_HEADER_STORED_501 = 616; // also 201
constexpr int FORM_HEADER_STORED_801 = 636; // also 701
constexpr int FORM_HEADER_STORED_901 = 672;
// Version 101 stores header bytes 0..391 and then 592..615.
constexpr int FORM_HEADER_101_SPLIT = 392;
constexpr int FORM_HEADER_101_TAIL = 592;
constexpr int FORM_HEADER_101_TAIL_SIZE = 24;
constexpr int FORM_HEADER_PREFIX = 4; // signature and version, read first

constexpr int HDR_SIGNATURE = 0;
constexpr int HDR_VERSION = 2;
constexpr int HDR_CHECK_VALUE = 4;
constexpr int HDR_FORM_STRING1 = 8;
constexpr int HDR_FORM_STRING2 = 41;
constexpr int HDR_FORM_STRING3 = 74;
constexpr int FORM_STRING_SIZE = 33;
constexpr int HDR_KINSOKU_START = 331;
constexpr int KINSOKU_START_SIZE = 193;
constexpr int HDR_KINSOKU_END = 524;
constexpr int KINSOKU_END_SIZE = 65;
constexpr int HDR_SECTION_COUNT = 592;
constexpr int HDR_FONT_COUNT = 596;
constexpr int HDR_FONT_BACKGROUNDS = 600;
constexpr int HDR_CLIP_TEXT = 604;
constexpr int HDR_COLOR_OUTPUT = 608;
constexpr int HDR_SECTION_BASE = 612;
constexpr int HDR_FORM_FLAGS = 616;
constexpr int HDR_DIRECT_DRAW = 618;
constexpr int HDR_PAGE_GEOMETRY = 624; // version 901: SectionInfo bytes 0..47
constexpr int PAGE_GEOMETRY_SIZE = 48;

constexpr uint8_t FORM_FLAG_FINE_BARCODES = 0x01;
constexpr uint8_t FORM_FLAG_UNICODE_FONTS = 0x02;

constexpr int FORM_MAX_SECTIONS = 10000;
constexpr int FORM_MAX_FONTS = 10000;
// Font numbers index a table of at most FORM_MAX_FONTS entries.
constexpr int FORM_MAX_FONT_INDEX = FORM_MAX_FONTS - 1;

// Check value: four terms value * mul / div (truncating), summed. Computed in
// 64 bits and wrapped to 32, which equals 32-bit arithmetic for every header
// the loader accepts (counts at most 10000) and never overflows for others.
struct CheckWeight {
    int32_t mul;
    int32_t div;
};
constexpr CheckWeight CHECK_SIGNATURE{3, 2};
constexpr CheckWeight CHECK_VERSION{5, 3};
constexpr CheckWeight CHECK_SECTIONS{7, 5};
constexpr CheckWeight CHECK_FONTS{11, 7};

constexpr int32_t formCheckValue(int16_t signature, int16_t version, int32_t sectionCount, int32_t fontCount) {
    const int64_t sum = int64_t{signature} * CHECK_SIGNATURE.mul / CHECK_SIGNATURE.div +
                        int64_t{version} * CHECK_VERSION.mul / CHECK_VERSION.div +
                        int64_t{sectionCount} * CHECK_SECTIONS.mul / CHECK_SECTIONS.div +
                        int64_t{fontCount} * CHECK_FONTS.mul / CHECK_FONTS.div;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum)));
}

// ---- section table and font table ----
constexpr int SECTION_ENTRY_SIZE = 44;
constexpr int SEC_BODY_OFFSET = 0;
constexpr int SEC_NAME = 8;
constexpr int SECTION_NAME_SIZE = 36;
constexpr int SECTION_NAME_MAX = 32; // longest name kbSetForm takes

constexpr int FONT_ENTRY_SIZE = 42;
constexpr int FONT_INDEX = 0;
constexpr int FONT_FLAG = 2;
constexpr int FONT_FACE_LENGTH = 4;
constexpr int FONT_FACE = 6;
constexpr int FONT_FACE_SIZE = 34;
constexpr int FONT_PITCH_FAMILY = 40;
constexpr int FONT_CHARSET = 41;

// ---- section bodies ----
constexpr int FORM_KIND_COUNT = 21;        // kinds 0..20
constexpr int SECTION_HEADER_SMALL = 92;   // 101, 201: 11 counts + SectionInfo 0..47
constexpr int SECTION_HEADER_501 = 1184;   // 11 counts + SectionInfo
constexpr int SECTION_HEADER_LARGE = 1224; // 701, 801: 21 counts + SectionInfo
constexpr int SECTION_HEADER_901 = 88;     // 21 counts + section height
constexpr int SECTION_COUNTS_OLD = 11;
constexpr int SECTION_HEIGHT_901 = 84; // byte of the section height in a 901 body header

constexpr int SECTION_INFO_SIZE = 1140;
constexpr int SI_PAPER_CODE = 0;
constexpr int SI_ORIENTATION = 4;
constexpr int SI_PAPER_WIDTH = 8;
constexpr int SI_PAPER_HEIGHT = 12;
constexpr int SI_AREA_WIDTH = 16;
constexpr int SI_AREA_HEIGHT = 20;
constexpr int SI_MARGIN_LEFT = 24;
constexpr int SI_MARGIN_TOP = 28;
constexpr int SI_LABEL_SHEET = 84;
constexpr int SI_LABEL_COLUMNS = 88;
constexpr int SI_LABEL_ROWS = 92;
constexpr int SI_LABEL_WIDTH = 96;
constexpr int SI_LABEL_HEIGHT = 100;
constexpr int SI_LABEL_GAP_X = 104;
constexpr int SI_LABEL_GAP_Y = 108;
constexpr int SI_SECTION_TEXT = 112;
constexpr int SECTION_TEXT_SIZE = 1028;

// ---- item kinds ----
enum FormItemKind : int {
    KIND_DRAW_ORDER = 0,
    KIND_GROUP = 1,
    KIND_LINE = 2,
    KIND_BOX = 3,
    KIND_CIRCLE = 4,
    KIND_ARC = 5,
    KIND_POLYGON = 6,
    KIND_TEXT = 7,
    KIND_DATA = 8,
    KIND_GRID = 9,
    KIND_BIG = 10,
    KIND_LINE2 = 14,
    KIND_BOX2 = 15,
    KIND_CIRCLE2 = 16,
    KIND_ARC2 = 17,
    KIND_POLYGON2 = 18,
    KIND_TEXT2 = 19,
    KIND_DATA2 = 20,
};

// Record bytes per kind; 0 for kinds 11..13, which carry no records.
constexpr int ITEM_RECORD_SIZES[FORM_KIND_COUNT] = {12, 92, 40, 48,  44,  60,  108, 104, 108, 104, 108,
                                                    0,  0,  0,  108, 116, 112, 128, 180, 184, 184};
constexpr int VALUE_SLOT_DATA = 48;
constexpr int VALUE_SLOT_GRID = 1600;
constexpr int VALUE_SLOT_BIG = 16;

// Item head of kinds 1..20.
constexpr int ITEM_IN_USE = 0;
constexpr int ITEM_STATUS = 2;
constexpr int ITEM_DAMAGED = 1;

// Draw-order entry.
constexpr int ORDER_IN_USE = 0;
constexpr int ORDER_KIND = 2;
constexpr int ORDER_INDEX = 8;

// GROUP.
constexpr int GROUP_MEMBER_COUNT = 12;
constexpr int GROUP_MEMBER_KIND = 32;  // 10 x i16
constexpr int GROUP_MEMBER_INDEX = 52; // 10 x i32
constexpr int GROUP_MEMBERS_PER_RECORD = 10;

// Texts of TEXT, DATA, TEXT2 and DATA2: length word and 32-byte chunks.
constexpr int TEXT_LENGTH = 26;
constexpr int TEXT_CHUNK = 68;
constexpr int TEXT_CHUNK_SIZE = 32;
constexpr int DATA_ORDER = 104;

// GRID.
constexpr int GRID_SPEC_LENGTH = 10;
constexpr int GRID_FONT_INDEX = 34;
constexpr int GRID_SPEC_CHUNK = 48;
constexpr int GRID_SPEC_CHUNK_SIZE = 56;

// BIG.
constexpr int BIG_FIXED_CONTENT = 28;
constexpr int BIG_SUB_KIND = 30;
constexpr int BIG_PARAM_LENGTH = 34;
constexpr int BIG_PARAM_CHUNK = 36;
constexpr int BIG_PARAM_CHUNK_SIZE = 70;

// POLYGON and POLYGON2: 7 points per record.
constexpr int POLYGON_POINT_COUNT = 40;
constexpr int POLYGON_POINT_X = 44;
constexpr int POLYGON_POINT_Y = 72;
constexpr int POLYGON_POINTS_PER_RECORD = 7;

// ItemEffects, the last 56 bytes of the records of kinds 14..20.
constexpr int ITEM_EFFECTS_SIZE = 56;
constexpr int FX_GRADIENT_ONE_COLOUR = 0;
constexpr int FX_GRADIENT_BRIGHTNESS = 1;
constexpr int FX_GRADIENT_SHAPE = 2;
constexpr int FX_TEXTURE_HUE = 5;
constexpr int FX_TEXTURE_LIGHTNESS = 6;
constexpr int FX_TEXTURE_SATURATION = 7;
constexpr int FX_GRADIENT_COLOUR1 = 16; // i32
constexpr int FX_GRADIENT_COLOUR2 = 20; // i32
constexpr int FX_SHADOW_ON = 3;
constexpr int FX_FRAME_ON = 4;
constexpr int FX_DECO_SHAPE = 8;    // decorated shape of TEXT2/DATA2 text
constexpr int FX_WARP_STRENGTH = 9; // 0-100: the warp, or the sweep of arc text
constexpr int FX_BEVEL_STRENGTH = 10;
constexpr int FX_BEVEL_KIND = 11;
constexpr int FX_BEVEL_DEPTH = 12; // i16
constexpr int FX_BEVEL_BAND = 14;  // i16
constexpr int FX_SHADOW_KIND = 24;
constexpr int FX_SHADOW_SCALE = 25;
constexpr int FX_SHADOW_SLANT = 26;
constexpr int FX_SHADOW_FADE = 27;
constexpr int FX_SHADOW_COLOUR = 28;   // i32
constexpr int FX_SHADOW_X = 32;        // i16
constexpr int FX_SHADOW_Y = 34;        // i16
constexpr int FX_SHADOW_SOFTNESS = 36; // i16
constexpr int FX_FRAME_KIND = 38;
constexpr int FX_FRAME_SINGLE_COLOUR = 39;
constexpr int FX_FRAME_X = 40;          // i16
constexpr int FX_FRAME_Y = 42;          // i16
constexpr int FX_FRAME_COLOUR = 44;     // i32
constexpr int FX_FRAME_END_COLOUR = 48; // i32
constexpr int FX_FRAME_WIDTH = 52;      // i16
constexpr int FRAME_KIND_SHADED = 25;

} // namespace form
