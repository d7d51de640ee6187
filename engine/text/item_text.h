// Item texts: the getters that join an item's stored 32-byte pieces (or a
// data field's value slots) into one text, the masks of data items, the
// byte widths of UTF-16 texts, the text steps of TEXT, DATA, TEXT2 and
// DATA2 items, and the display order of Arabic runs.
#pragma once

#include <cstdint>

struct TextContext;
struct DataValueSlot;

// Each getter writes the item's text, terminated, into buffer, which holds
// the text's length plus the terminator; line modes 2-4 drop CR and LF.
int32_t getTextItemText(const uint8_t *item, char *buffer);
int32_t getText2ItemText(const uint8_t *item, char *buffer);
int32_t getText2ItemTextW(const uint8_t *item, char16_t *buffer);
int32_t getDataValueText(int32_t lineMode, const DataValueSlot *slot, char *buffer);
// The mask (the text's second TAB field) in buffer and 1; 0 and the whole
// text when it has no TAB.
int32_t getDataItemMask(int32_t lineMode, const uint8_t *item, char *buffer);
int32_t getData2ItemMask(int32_t lineMode, const uint8_t *item, char *buffer);
int32_t appendDataItemMask(int32_t lineMode, const uint8_t *item, char *buffer);
int32_t appendData2ItemMask(int32_t lineMode, const uint8_t *item, char *buffer);

// 2 per full-width unit, 1 per other unit.
int32_t byteWidthW(const char16_t *text);
// destination = the longest prefix of source that fits width; 0.
int32_t truncateToByteWidth(char16_t *destination, const char16_t *source, int32_t width);

// Text steps: the box's result; -1 when the text buffer cannot be had.
int32_t drawTextItemText(int32_t handle, TextContext *context, const uint8_t *item, int32_t fontFlag);
int32_t drawDataItemText(int32_t handle, TextContext *context, const uint8_t *item, const DataValueSlot *slot,
                         const void *text, int32_t fontFlag);
// attributes: the caller's 184-byte copy of the item's first record.
int32_t drawText2ItemText(int32_t handle, TextContext *context, const uint8_t *item, const uint8_t *attributes,
                          int32_t fontFlag);
int32_t drawData2ItemText(int32_t handle, TextContext *context, const uint8_t *item, const uint8_t *attributes,
                          const DataValueSlot *slot, const char *text, int32_t fontFlag, int32_t alignment);

// 1 and destination (count units and a terminator) with every run of
// Arabic letters and digits that holds a letter in display order; 0 and
// destination untouched when source has no Arabic letter.
int32_t reorderArabicRuns(const char16_t *source, char16_t *destination, int32_t count);
// destination = run (count units) with its letters reversed and each digit
// group kept left to right.
void reverseArabicRun(const char16_t *run, int32_t count, char16_t *destination);
