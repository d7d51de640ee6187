// A UTF-16 text in code page 932 through the platform's own converter, as
// the engine receives texts and face names from its callers; and in UTF-8,
// as the PDF tools give text back.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

inline std::string cp932Of(const std::u16string &s) {
    if (s.empty()) return {};
    // Two bytes a UTF-16 unit at the most.
    std::vector<char> buf(s.size() * 2 + 1);
    const int n = win::WideCharToMultiByte(win::CP_932, 0, s.data(), static_cast<int>(s.size()), buf.data(),
                                           static_cast<int>(buf.size()), nullptr, nullptr);
    return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

inline std::string utf8Of(const std::u16string &s) {
    if (s.empty()) return {};
    // Three bytes a UTF-16 unit at the most.
    std::vector<char> buf(s.size() * 3 + 1);
    const int n = win::WideCharToMultiByte(win::CP_UTF8, 0, s.data(), static_cast<int>(s.size()), buf.data(),
                                           static_cast<int>(buf.size()), nullptr, nullptr);
    return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}
