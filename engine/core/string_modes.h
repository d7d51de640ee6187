// Conversions between the system code page (932), UTF-8 and UTF-16 for the
// job's string mode: in mode 2 strings cross the interface in UTF-8.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t STRING_MODE_UTF8 = 2;

// ANSI text of `length` bytes to UTF-8. 0 with no buffer; 0 when the UTF-8
// form fits in `size` bytes (written without a terminator); otherwise the
// length needed, and nothing is written.
int32_t ansiToUtf8(const char *text, int32_t length, char *buffer, int32_t size);
// UTF-8 text of `length` bytes to ANSI. -1 when the text does not convert;
// 0 when the ANSI form is at most `length` bytes (written, at most `size`
// bytes); else `length`. A zeroed buffer of length + 1 bytes always suffices.
int32_t utf8ToAnsi(const char *text, int32_t length, char *buffer, int32_t size);
// MultiByteToWideChar from UTF-8; its result.
int32_t utf8ToUtf16(const char *text, int32_t length, char16_t *buffer, int32_t units);

// Whether a UTF-8 text converts to code page 932 character for character (a
// character the code page lacks would otherwise become "?"); true for a
// null or empty text.
bool utf8HoldsInCodePage(const char *utf8);

// A string argument as system code page text for the length of one call: in
// UTF-8 mode it is converted (a text that does not convert becomes empty),
// otherwise it is used as given. A null text stays null.
class AnsiArgument {
public:
    AnsiArgument(const char *text, int32_t stringMode);
    const char *get() const { return text_; }

private:
    const char *text_;
    std::vector<char> converted_;
};
