/*
 * Rewrites byte text into the forms a PDF file stores: UTF-16 units, their big-endian bytes, hex
 * digits, and escaped names and literals. The functions share no state and return new strings, so
 * a caller can chain them, from system text to units, to bytes, to hex digits.
 */
#include "pdf/pdf_text_string.h"

#include <cstdio>
#include <cstring>

#include "platform/win_kernel.h"

namespace pdf {

std::u16string toUtf16Text(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        int length = 1;
        // A lead byte that ends the text has no trail byte to take, so it is converted alone and
        // the call never reads past the text.
        if (win::IsDBCSLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) length = 2;
        char16_t unit = 0;
        if (win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text.data() + i, length, &unit, 1) != 1)
            unit = u'?';
        units.push_back(unit);
        i += static_cast<size_t>(length);
    }
    return units;
}

std::string utf16TextBytes(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(2 + units.size() * 2);
    bytes.push_back(static_cast<char>(0xFE));
    bytes.push_back(static_cast<char>(0xFF));
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

std::string hexEncode(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

std::string escapeName(std::string_view text) {
    std::string name;
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c)) {
            name.push_back(static_cast<char>(c));
        } else {
            // Three characters and the terminating null fill the buffer exactly; a space becomes
            // #20.
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", c);
            name += hex;
        }
    }
    return name;
}

std::string escapeLiteral(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace pdf
