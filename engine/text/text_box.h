// Text boxes: one text laid out in the rectangle of its attributes, line by
// line (line modes, columns, indents), with the underline and strike line
// of every line. The version-2 boxes take the item's effects block.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"

struct TextContext;

// 0, or -2 when the box fails part way (what was drawn stays drawn).
int32_t drawTextBox2A(int32_t handle, TextContext &context, const TextAttributes2 &attributes,
                      const uint8_t *effects, int16_t outlineFlag, const char *text, int32_t alignment);
int32_t drawTextBox2W(int32_t handle, TextContext &context, const TextAttributes2 &attributes,
                      const uint8_t *effects, int16_t outlineFlag, const char16_t *text, int32_t alignment);
int32_t drawTextBoxA(int32_t handle, TextContext &context, const TextAttributes &attributes,
                     int16_t outlineFlag, const char *text);
int32_t drawTextBoxW(int32_t handle, TextContext &context, const TextAttributes &attributes,
                     int16_t outlineFlag, const char16_t *text);
