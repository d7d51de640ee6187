// External (user-defined) characters: the code-page-932 user area F040-F9FC
// and the private-use units that map onto it.
#pragma once

#include <cstdint>

// First private-use unit without a code-page mapping (U+E000-U+E757 map to
// the 1880 user-area codes).
constexpr char16_t LAST_MAPPED_PRIVATE_USE = u'\uE757';

// 1 when the first byte is 0xF0-0xF9.
int32_t isExternalCharA(const char *text);
// 1 when the first unit is a private-use unit with a user-area code; the
// rest of the private-use area has no code to look a picture up by and is
// drawn as an ordinary character.
int32_t isExternalCharW(const char16_t *text);
// The 16-bit code a picture is listed under (first byte x 256 + second), or
// 0 when the character is not external.
uint16_t externalCharCodeA(const char *text);
uint16_t externalCharCodeW(const char16_t *text);
// 1 when the character is external and the job's external-character file
// holds a picture for it. Either text (multibyte) or wideText.
int32_t isStoredExternalChar(int32_t handle, const char *text, const char16_t *wideText);
