// The text attributes that begin every text record of a form (TEXT, DATA,
// TEXT2, DATA2) and that free text builds for itself. The records are read
// from little-endian files as they stand, so the layout is fixed byte for
// byte; the offsets are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/form_format.h"

// The stored text of an item is split into pieces of this size, one per
// record of the item's kind array, starting with the item's own record.
constexpr int32_t TEXT_PIECE_SIZE = form::TEXT_CHUNK_SIZE;

// Record sizes, which are also the strides between text pieces.
constexpr int32_t TEXT_ITEM_SIZE = form::ITEM_RECORD_SIZES[form::KIND_TEXT];
constexpr int32_t DATA_ITEM_SIZE = form::ITEM_RECORD_SIZES[form::KIND_DATA];
constexpr int32_t TEXT2_ITEM_SIZE = form::ITEM_RECORD_SIZES[form::KIND_TEXT2];
constexpr int32_t DATA2_ITEM_SIZE = form::ITEM_RECORD_SIZES[form::KIND_DATA2];
using form::ITEM_EFFECTS_SIZE;
constexpr int32_t ITEM_EFFECTS_OFFSET = 128;

// Pitches are stored as bytes biased by this value (128 = no extra space),
// so a pitch in points lies between these two.
constexpr int32_t PITCH_BIAS = 128;
constexpr int32_t PITCH_MIN = -128;
constexpr int32_t PITCH_MAX = 127;

struct TextAttributes {
    int16_t inUse; // item head: 1 for a record in use
    int16_t status;
    int16_t reserved4;
    int16_t textMode;    // 1 normal, 2 path text on an opaque background
    int16_t fillPattern; // fill code of the characters
    uint8_t reserved10[4];
    int16_t alignment; // 0 start, 1 end, 2 centre, 3 equal distribution
    int16_t widthPercent;
    int16_t fontIndex;
    int16_t angle;      // degrees, counter-clockwise
    int16_t direction;  // 0 horizontal, 1 vertical, 2 and 3 reversed
    int16_t size;       // tenths of a point
    int16_t textLength; // bytes (code units for free UTF-16 text)
    uint8_t linePitch;  // points + 128
    uint8_t charPitch;  // points + 128
    uint8_t bold;
    uint8_t italic;
    uint8_t underlineStyle; // ruled-line style code 0-7
    uint8_t strikeStyle;
    uint8_t kinsoku;
    uint8_t wordWrap;
    uint8_t lineMode; // 0-4
    uint8_t outline;
    uint8_t columns;         // 2-5, else one column
    uint8_t columnGap;       // points
    int16_t underlineOffset; // (value x 10 - 500) hundredths of a millimetre
    int16_t indent;          // points; negative: hanging indent
    int32_t x;               // twips
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t textColor; // 0x00BBGGRR
    uint32_t backColor;
    char textPiece[TEXT_PIECE_SIZE];
    int16_t marginX; // tenths of a millimetre
    int16_t marginY;
};

static_assert(sizeof(TextAttributes) == TEXT_ITEM_SIZE);
static_assert(offsetof(TextAttributes, textMode) == 6);
static_assert(offsetof(TextAttributes, alignment) == 14);
static_assert(offsetof(TextAttributes, textLength) == 26);
static_assert(offsetof(TextAttributes, linePitch) == 28);
static_assert(offsetof(TextAttributes, columnGap) == 39);
static_assert(offsetof(TextAttributes, underlineOffset) == 40);
static_assert(offsetof(TextAttributes, x) == 44);
static_assert(offsetof(TextAttributes, textColor) == 60);
static_assert(offsetof(TextAttributes, textPiece) == 68);
static_assert(offsetof(TextAttributes, marginX) == 100);

// The version-2 text record (TEXT2, DATA2) as the text code reads it.
struct TextAttributes2 {
    TextAttributes base;
    int16_t calcOrder;
    int16_t outlineWidth; // hundredths of a millimetre
    uint32_t outlineColor;
    uint8_t outlineStyle; // pen style 0-5
    uint8_t outlineCap;   // 1 square, 2 flat, else round
    uint8_t outlineJoin;  // 1 miter, 2 bevel, else round
    uint8_t reserved115;
    int16_t utf16Text; // TEXT2: 1 = the pieces hold UTF-16 units
    uint8_t reserved118[10];
    uint8_t effects[ITEM_EFFECTS_SIZE];
};

static_assert(sizeof(TextAttributes2) == TEXT2_ITEM_SIZE);
static_assert(offsetof(TextAttributes2, calcOrder) == 104);
static_assert(offsetof(TextAttributes2, outlineColor) == 108);
static_assert(offsetof(TextAttributes2, outlineStyle) == 112);
static_assert(offsetof(TextAttributes2, utf16Text) == 116);
static_assert(offsetof(TextAttributes2, effects) == ITEM_EFFECTS_OFFSET);

// Stored pitch byte to signed points.
inline int32_t pitchPoints(uint8_t stored) { return static_cast<int32_t>(stored) - PITCH_BIAS; }

// Vertical text (direction 1 or 3).
inline bool isVerticalDirection(int16_t direction) { return direction == 1 || direction == 3; }
