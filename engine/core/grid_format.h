// The GRID record and its GridSpec text, shared by the grid setters, the
// grid drawers, the test form builder and the tests. Fixed by the files the
// form designer writes (see core/form_format.h for the record's head and
// its spec chunks).
#pragma once

#include <cstdint>

namespace form {

// GRID record (kind 9).
constexpr int GRID_X = 12; // i32 x, y, width, height in twips
constexpr int GRID_Y = 16;
constexpr int GRID_WIDTH = 20;
constexpr int GRID_HEIGHT = 24;
constexpr int GRID_CALC_ORDER = 28;
constexpr int GRID_CHAR_PITCH = 30; // u8, points + 128
constexpr int GRID_BOLD = 31;       // u8
constexpr int GRID_ITALIC = 32;     // u8
constexpr int GRID_FONT_SIZE = 36;  // i16, 0.1 pt
constexpr int GRID_FONT_WIDTH = 38; // i16, percent
constexpr int GRID_TEXT_COLOUR = 40;
constexpr int GRID_BACKGROUND_COLOUR = 44;

// Fields of the GridSpec (TAB-separated, from 0) for c columns; column i
// counts from 0.
namespace spec {
constexpr int64_t NAME = 0;
constexpr int64_t COLUMNS = 1;
constexpr int64_t ROWS = 2;
constexpr int64_t columnMask(int64_t i) { return 5 * i + 3; }
constexpr int64_t columnWidth(int64_t i) { return 5 * i + 4; } // twips; its height in vertical layout
constexpr int64_t columnAlignment(int64_t i) { return 5 * i + 5; }
constexpr int64_t columnMarginX(int64_t i) { return 5 * i + 6; } // 0.1 mm
constexpr int64_t columnMarginY(int64_t i) { return 5 * i + 7; }
constexpr int64_t outerLine(int64_t c) { return 5 * c + 3; }
constexpr int64_t rowLine(int64_t c) { return 5 * c + 4; }
constexpr int64_t columnLine(int64_t c) { return 5 * c + 5; }
constexpr int64_t flags(int64_t c) { return 5 * c + 7; }
constexpr int64_t vertical(int64_t c) { return 5 * c + 8; } // 1: vertical layout
// The column block of column i: name, font index, size (0.1 pt), width
// (percent), italic, bold, line-mode code, character pitch and line pitch
// (points + 128), a mark.
constexpr int64_t columnBlock(int64_t c, int64_t i) { return 5 * c + 9 + 10 * i; }
constexpr int BLOCK_NAME = 0;
constexpr int BLOCK_FONT_INDEX = 1;
constexpr int BLOCK_FONT_SIZE = 2;
constexpr int BLOCK_FONT_WIDTH = 3;
constexpr int BLOCK_ITALIC = 4;
constexpr int BLOCK_BOLD = 5;
constexpr int BLOCK_LINE_MODE = 6;
constexpr int BLOCK_CHAR_PITCH = 7;
constexpr int BLOCK_LINE_PITCH = 8;
constexpr int64_t columnInset(int64_t c, int64_t i) { return 15 * c + 9 + i; } // 0.1 mm

constexpr int32_t FLAG_USED_ROWS = 1; // ruled lines down to the last row holding a value
constexpr int32_t FLAG_3D = 2;        // raised three-dimensional lines
} // namespace spec

// Column masks are cut to this many bytes.
constexpr int GRID_MASK_MAX = 261;

} // namespace form
