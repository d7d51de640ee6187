/*
 * Converts between code page 932 and UTF-8 by way of UTF-16, since the conversion calls go only to
 * or from wide text. Both directions share toWide for the first half and write the caller's string
 * only once the whole text has converted. The OrBytes forms fall back to the input bytes.
 */
#include "platform/codepage_text.h"

#include <climits>

#include "platform/win_kernel.h"

namespace win {

namespace {

// The text as UTF-16 through the code page's strict decoder.
bool toWide(UINT codePage, std::string_view in, std::u16string *wide) {
    if (in.size() > static_cast<size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(in.size());
    // The first call only measures. A length of zero also counts as failure here, which is why the
    // callers deal with empty text themselves.
    const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), length, nullptr, 0);
    if (units <= 0) return false;
    wide->assign(static_cast<size_t>(units), u'\0');
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), length,
                               reinterpret_cast<LPWSTR>(wide->data()), units) == units;
}

} // namespace

bool utf8FromAnsi(std::string_view ansi, std::string *out) {
    if (ansi.empty()) {
        out->clear();
        return true;
    }
    std::u16string wide;
    if (!toWide(CP_932, ansi, &wide)) return false;
    const auto *units = reinterpret_cast<LPCWSTR>(wide.data());
    const int count = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    std::string text(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, text.data(), bytes, nullptr,
                            nullptr) != bytes)
        return false;
    *out = std::move(text);
    return true;
}

bool ansiFromUtf8(std::string_view utf8, std::string *out) {
    if (utf8.empty()) {
        out->clear();
        return true;
    }
    std::u16string wide;
    if (!toWide(CP_UTF8, utf8, &wide)) return false;
    const auto *units = reinterpret_cast<LPCWSTR>(wide.data());
    const int count = static_cast<int>(wide.size());
    BOOL defaulted = FALSE;
    // Code page 932 output reports unmappable characters through `defaulted` instead of failing,
    // so the flag is tested after measuring and again after converting.
    const int bytes = WideCharToMultiByte(CP_932, 0, units, count, nullptr, 0, nullptr, &defaulted);
    if (bytes <= 0 || defaulted) return false;
    std::string text(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_932, 0, units, count, text.data(), bytes, nullptr, &defaulted) != bytes ||
        defaulted)
        return false;
    *out = std::move(text);
    return true;
}

std::string utf8OrBytes(std::string_view ansi) {
    std::string out;
    // A failed conversion leaves `out` empty, ready to take the original bytes.
    if (!utf8FromAnsi(ansi, &out)) out.assign(ansi);
    return out;
}

std::string ansiOrBytes(std::string_view utf8) {
    std::string out;
    if (!ansiFromUtf8(utf8, &out)) out.assign(utf8);
    return out;
}

} // namespace win
