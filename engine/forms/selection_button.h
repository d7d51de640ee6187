// Selection buttons (DATA2 items of button style 11 and above): their state
// and the size of their mark; drawSelectionButton (forms/item_drawers.h)
// draws them.
#pragma once

#include <cstdint>

struct DataValueSlot;

// On when the value is the one character "1", set in the system code page
// or as UTF-16 (the W setters and UTF-8 mode store UTF-16, fitted to the
// item's own mask: the spaces it pads with are not read); off without a
// value.
bool selectionButtonOn(const DataValueSlot *slot);

// Width and height of the mark in 0.01 mm for styles 11 to 19 and size codes
// 11 to 15; false for any other style or code.
bool selectionButtonSize(int style, int sizeCode, int32_t *width, int32_t *height);
