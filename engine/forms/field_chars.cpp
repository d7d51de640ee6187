#include "forms/field_chars.h"

#include "platform/win.h"

int isLeadByteAt(std::string_view text, int64_t n) {
    if (n < 0 || n >= static_cast<int64_t>(text.size())) return 0;
    int64_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        i += win::IsDBCSLeadByte(c) ? 2 : 1;
    }
    if (i != n) return 0;
    return win::IsDBCSLeadByte(static_cast<unsigned char>(text[static_cast<size_t>(n)])) ? 1 : 0;
}

int byteWidthOfUnit(char16_t unit) {
    if (unit >= 0x0001 && unit <= 0x007E) return 1;
    if (unit >= 0xFF61 && unit <= 0xFF9F) return 1;
    return 2;
}

int64_t byteWidthW(std::u16string_view text) {
    int64_t width = 0;
    for (char16_t u : text) width += byteWidthOfUnit(u);
    return width;
}

std::u16string truncateToByteWidth(std::u16string_view text, int64_t width) {
    std::u16string out;
    int64_t used = 0;
    for (char16_t u : text) {
        const int w = byteWidthOfUnit(u);
        if (used + w > width) break;
        used += w;
        out.push_back(u);
    }
    return out;
}

std::u16string ansiToWide(std::string_view text) {
    if (text.empty() || text.size() > 0x3FFFFFFF) return {};
    const int n = static_cast<int>(text.size());
    const int units = win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text.data(), n,
                                               nullptr, 0);
    if (units <= 0) return {};
    std::u16string out(static_cast<size_t>(units), u'\0');
    win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text.data(), n, out.data(), units);
    return out;
}

std::string wideToAnsi(std::u16string_view text) {
    if (text.empty() || text.size() > 0x1FFFFFFF) return {};
    const int n = static_cast<int>(text.size());
    const int bytes =
        win::WideCharToMultiByte(win::CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    win::WideCharToMultiByte(win::CP_ACP, 0, text.data(), n, out.data(), bytes, nullptr, nullptr);
    return out;
}
