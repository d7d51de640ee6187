// Byte offsets of the records of the basic item kinds (LINE, BOX, CIRCLE,
// ARC, POLYGON; TEXT and DATA begin with TextAttributes), shared by the
// drawers and the tests that build such records.
#pragma once

namespace form {

constexpr int ITEM_BACKGROUND_MODE = 6; // i16: 1 transparent, 2 opaque

constexpr int LINE_PEN_WIDTH = 12;
constexpr int LINE_X = 16;
constexpr int LINE_Y = 20;
constexpr int LINE_DX = 24;
constexpr int LINE_DY = 28;
constexpr int LINE_PEN_COLOUR = 32;
constexpr int LINE_BACKGROUND_COLOUR = 36;

// BOX, CIRCLE, ARC share the head up to the box.
constexpr int SHAPE_FILL_CODE = 8;
constexpr int BOX_CORNER_BITS = 14; // 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right
constexpr int SHAPE_PEN_WIDTH = 16;
constexpr int SHAPE_X = 20;
constexpr int SHAPE_Y = 24;
constexpr int SHAPE_WIDTH = 28;
constexpr int SHAPE_HEIGHT = 32;
constexpr int SHAPE_PEN_COLOUR = 36;
constexpr int SHAPE_BACKGROUND_COLOUR = 40;
constexpr int BOX_CORNER_RADIUS = 44; // 0.01 mm

constexpr int CORNER_TOP_LEFT = 1;
constexpr int CORNER_TOP_RIGHT = 2;
constexpr int CORNER_BOTTOM_LEFT = 4;
constexpr int CORNER_BOTTOM_RIGHT = 8;

constexpr int ARC_MODE = 14; // 1 arc, 2 pie, 3 chord
constexpr int ARC_START_X = 36;
constexpr int ARC_START_Y = 40;
constexpr int ARC_END_X = 44;
constexpr int ARC_END_Y = 48;
constexpr int ARC_PEN_COLOUR = 52;
constexpr int ARC_BACKGROUND_COLOUR = 56;

constexpr int POLYGON_STRAIGHT = 14; // 1 straight segments, else a curve
constexpr int POLYGON_CLOSED = 16;   // 1 closed and filled, else open
constexpr int POLYGON_PEN_WIDTH = 20;
constexpr int POLYGON_X = 24;
constexpr int POLYGON_Y = 28;
constexpr int POLYGON_WIDTH = 32;
constexpr int POLYGON_HEIGHT = 36;
constexpr int POLYGON_PEN_COLOUR = 100;
constexpr int POLYGON_BACKGROUND_COLOUR = 104;

} // namespace form
