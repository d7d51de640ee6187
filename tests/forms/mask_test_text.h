// Code page 932 texts for the mask tests, converted by the C library's iconv
// so that the expected bytes come from outside the engine.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>

#include "support/sample_form.h"

inline std::string sjis(const std::string &utf8) { return fb::toCodePage932(utf8); }

inline std::u16string utf16(const std::string &utf8) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no UTF-16 converter");
    std::string out(utf8.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *o = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    std::u16string w;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        w.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[i]) |
                                          (static_cast<unsigned char>(out[i + 1]) << 8)));
    return w;
}
