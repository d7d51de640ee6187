// A UTF-16 text in code page 932 through the platform's own converter, as
// the engine receives texts and face names from its callers; and in UTF-8,
// as the PDF tools give text back.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

// At most `perUnit` bytes a UTF-16 unit.
inline std::string inCodePage(const std::u16string &s, win::UINT codePage, size_t perUnit) {
    if (s.empty()) return {};
    std::vector<char> buf(s.size() * perUnit + 1);
    const int n = win::WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), buf.data(),
                                           static_cast<int>(buf.size()), nullptr, nullptr);
    return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

inline std::string cp932Of(const std::u16string &s) { return inCodePage(s, win::CP_932, 2); }
inline std::string utf8Of(const std::u16string &s) { return inCodePage(s, win::CP_UTF8, 3); }
