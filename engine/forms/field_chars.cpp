/*
 * Converts field values between the system code page and UTF-16, asking the Windows call for the
 * length first and then filling a string of that size.
 */
#include "forms/field_chars.h"

#include "platform/win.h"

std::u16string ansiToWide(std::string_view text) {
    // Empty text returns early because the conversion call treats a zero length as an error; the
    // upper limit keeps the length within int.
    if (text.empty() || text.size() > 0x3FFFFFFF) return {};
    const int n = static_cast<int>(text.size());
    const int units = win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text.data(), n, nullptr, 0);
    if (units <= 0) return {};
    std::u16string out(static_cast<size_t>(units), u'\0');
    win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text.data(), n, out.data(), units);
    return out;
}

std::string wideToAnsi(std::u16string_view text) {
    // Empty, oversized and unconvertible texts all give an empty string.
    if (text.empty() || text.size() > 0x1FFFFFFF) return {};
    const int n = static_cast<int>(text.size());
    const int bytes = win::WideCharToMultiByte(win::CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    win::WideCharToMultiByte(win::CP_ACP, 0, text.data(), n, out.data(), bytes, nullptr, nullptr);
    return out;
}
