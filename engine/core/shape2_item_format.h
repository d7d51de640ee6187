// Byte offsets of the version-2 shape records (LINE2, BOX2, CIRCLE2, ARC2,
// POLYGON2), shared by their drawers and the tests that build them. Each
// record ends with its 56-byte ItemEffects block.
#pragma once

namespace form {

constexpr int SHAPE2_BACKGROUND_MODE = 6; // i16: 1 transparent, 2 opaque
constexpr int SHAPE2_FILL_CODE = 8;       // i16 (not LINE2)

// LINE2, 108 bytes.
constexpr int LINE2_PEN_WIDTH = 12;
constexpr int LINE2_X = 16;
constexpr int LINE2_Y = 20;
constexpr int LINE2_DX = 24;
constexpr int LINE2_DY = 28;
constexpr int LINE2_PEN_COLOUR = 32;
constexpr int LINE2_BACKGROUND_COLOUR = 36;
constexpr int LINE2_PEN_STYLE = 40; // u8
constexpr int LINE2_LINE_CAP = 41;  // u8
constexpr int LINE2_START_ARROW_KIND = 42;
constexpr int LINE2_START_ARROW_SIZE = 43;
constexpr int LINE2_END_ARROW_KIND = 44;
constexpr int LINE2_END_ARROW_SIZE = 45;
constexpr int LINE2_EFFECTS = 52;

// BOX2 (116 bytes), CIRCLE2 (112) and ARC2 (128) share the head and box.
constexpr int BOX2_CORNER_BITS = 14; // i16
constexpr int ARC2_MODE = 14;        // i16: 1 arc, 2 pie, 3 chord
constexpr int SHAPE2_PEN_WIDTH = 16;
constexpr int SHAPE2_X = 20;
constexpr int SHAPE2_Y = 24;
constexpr int SHAPE2_WIDTH = 28;
constexpr int SHAPE2_HEIGHT = 32;
constexpr int BOX2_PEN_COLOUR = 36;
constexpr int BOX2_BACKGROUND_COLOUR = 40;
constexpr int BOX2_CORNER_RADIUS = 44; // i32, 0.01 mm
constexpr int BOX2_PEN_STYLE = 48;
constexpr int BOX2_LINE_CAP = 49;
constexpr int BOX2_LINE_JOIN = 50;
constexpr int BOX2_EFFECTS = 60;
constexpr int CIRCLE2_PEN_COLOUR = 36;
constexpr int CIRCLE2_BACKGROUND_COLOUR = 40;
constexpr int CIRCLE2_PEN_STYLE = 44;
constexpr int CIRCLE2_LINE_CAP = 45;
constexpr int CIRCLE2_EFFECTS = 56;
constexpr int ARC2_START_X = 36; // relative to x, y
constexpr int ARC2_START_Y = 40;
constexpr int ARC2_END_X = 44;
constexpr int ARC2_END_Y = 48;
constexpr int ARC2_PEN_COLOUR = 52;
constexpr int ARC2_BACKGROUND_COLOUR = 56;
constexpr int ARC2_PEN_STYLE = 60;
constexpr int ARC2_LINE_CAP = 61;
constexpr int ARC2_LINE_JOIN = 62;
constexpr int ARC2_EFFECTS = 72;

// POLYGON2, 180 bytes; points as POLYGON (7 a record, point 0 absolute,
// the others offsets from it).
constexpr int POLYGON2_STRAIGHT = 14; // i16: 1 straight, else a curve
constexpr int POLYGON2_CLOSED = 16;   // i16: 1 closed and filled
constexpr int POLYGON2_PEN_WIDTH = 20;
constexpr int POLYGON2_X = 24;
constexpr int POLYGON2_Y = 28;
constexpr int POLYGON2_WIDTH = 32;
constexpr int POLYGON2_HEIGHT = 36;
constexpr int POLYGON2_PEN_COLOUR = 100;
constexpr int POLYGON2_BACKGROUND_COLOUR = 104;
constexpr int POLYGON2_PEN_STYLE = 108;
constexpr int POLYGON2_LINE_CAP = 109;
constexpr int POLYGON2_LINE_JOIN = 110;
constexpr int POLYGON2_START_ARROW_KIND = 120;
constexpr int POLYGON2_START_ARROW_SIZE = 121;
constexpr int POLYGON2_END_ARROW_KIND = 122;
constexpr int POLYGON2_END_ARROW_SIZE = 123;
constexpr int POLYGON2_EFFECTS = 124;

} // namespace form
