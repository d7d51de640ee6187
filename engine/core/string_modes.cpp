/*
 * Text moves between the code page and UTF-8 by way of UTF-16, because the Windows converters only
 * go to or from UTF-16. Each step runs once without output to learn the size, then again to fill a
 * buffer of that size. Lengths are explicit, so no terminator is produced; AnsiArgument, which
 * rests on utf8ToAnsi, provides its own.
 */
#include "core/string_modes.h"

#include <cstring>
#include <vector>

#include "platform/win.h"

int32_t ansiToUtf8(const char *text, int32_t length, char *buffer, int32_t size) {
    if (!buffer) return 0;
    if (!text || length <= 0) return 0;
    const int units = win::MultiByteToWideChar(win::CP_ACP, 0, text, length, nullptr, 0);
    if (units <= 0) return 0;
    std::vector<char16_t> wide(static_cast<size_t>(units));
    win::MultiByteToWideChar(win::CP_ACP, 0, text, length, wide.data(), units);
    const int bytes =
        win::WideCharToMultiByte(win::CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return 0;
    // An exact fit still counts: 12 bytes go into a size of 12 and give 0, while a size of 11
    // gives 12.
    if (bytes > size) return bytes;
    win::WideCharToMultiByte(win::CP_UTF8, 0, wide.data(), units, buffer, bytes, nullptr, nullptr);
    return 0;
}

int32_t utf8ToAnsi(const char *text, int32_t length, char *buffer, int32_t size) {
    if (!text || length < 0) return -1;
    if (length == 0) return 0;
    const int units =
        win::MultiByteToWideChar(win::CP_UTF8, win::MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (units <= 0) return -1;
    std::vector<char16_t> wide(static_cast<size_t>(units));
    win::MultiByteToWideChar(win::CP_UTF8, win::MB_ERR_INVALID_CHARS, text, length, wide.data(), units);
    const int bytes =
        win::WideCharToMultiByte(win::CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return -1;
    if (bytes > length) return length;
    // WideCharToMultiByte fails on a short buffer, so the whole text is converted aside and the
    // copy takes what fits.
    std::vector<char> ansi(static_cast<size_t>(bytes));
    win::WideCharToMultiByte(win::CP_ACP, 0, wide.data(), units, ansi.data(), bytes, nullptr, nullptr);
    if (buffer && size > 0) std::memcpy(buffer, ansi.data(), static_cast<size_t>(bytes < size ? bytes : size));
    return 0;
}

int32_t utf8ToUtf16(const char *text, int32_t length, char16_t *buffer, int32_t units) {
    return win::MultiByteToWideChar(win::CP_UTF8, 0, text, length, buffer, units);
}

bool utf8HoldsInCodePage(const char *utf8) {
    if (!utf8 || !utf8[0]) return true;
    const size_t length = strnlen(utf8, 0x7FFFFFF0u);
    const auto bytes = static_cast<int>(length);
    const int units =
        win::MultiByteToWideChar(win::CP_UTF8, win::MB_ERR_INVALID_CHARS, utf8, bytes, nullptr, 0);
    if (units <= 0) return false;
    std::vector<char16_t> wide(static_cast<size_t>(units));
    win::MultiByteToWideChar(win::CP_UTF8, win::MB_ERR_INVALID_CHARS, utf8, bytes, wide.data(), units);
    // Windows sets this flag when it had to substitute a character, which the byte count alone
    // would not show.
    win::BOOL usedDefault = win::FALSE;
    const int ansi =
        win::WideCharToMultiByte(win::CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, &usedDefault);
    return ansi > 0 && !usedDefault;
}

AnsiArgument::AnsiArgument(const char *text, int32_t stringMode) : text_(text) {
    if (!text || stringMode != STRING_MODE_UTF8) return;
    const size_t length = std::strlen(text);
    if (length > 0x7FFFFFF0u) {
        text_ = "";
        return;
    }
    // utf8ToAnsi writes at most `length` bytes, so the last zero remains as terminator; if it
    // fails, the zeros read as an empty text.
    converted_.assign(length + 1, '\0');
    utf8ToAnsi(text, static_cast<int32_t>(length), converted_.data(), static_cast<int32_t>(length));
    text_ = converted_.data();
}
