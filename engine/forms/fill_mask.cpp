/*
 * Fits a field value to a mask built from one repeated fill character. The four entry points only
 * choose '@' or '&'; a narrow and a UTF-16 worker do the rest. Each worker clears `out`,
 * classifies the mask and looks at the value only when the whole mask is that character.
 */
#include "forms/fill_mask.h"

#include "core/char_codes.h"
#include "text/item_text.h"
#include "text/text_chars.h"

namespace {

// The first character alone decides the kind; only after it matches does a foreign character count
// as mixed. With '@', "&&" and an empty mask give 0, "@@" gives 1 and "@@-" gives -71.
template <typename Text> int checkFillMask(const Text &mask, char fill) {
    if (mask.empty() || mask[0] != static_cast<typename Text::value_type>(fill)) return FILL_NOT_THIS_KIND;
    for (auto c : mask)
        if (c != static_cast<typename Text::value_type>(fill)) return FILL_MIXED_MASK;
    return FILL_DONE;
}

int fillMask(int truncate, std::string_view mask, std::string_view value, std::string &out, char fill) {
    out.clear();
    const int kind = checkFillMask(mask, fill);
    if (kind != FILL_DONE) return kind;
    const size_t m = mask.size();
    if (value.size() > m) {
        if (truncate == 1) {
            size_t n = m;
            // The cut must not leave half of a double-byte character.
            const std::string head(value.substr(0, n));
            if (n > 0 && isLeadByteAt(head.c_str(), static_cast<int32_t>(n - 1))) --n;
            out.assign(value.substr(0, n));
        }
        return FILL_TOO_LONG;
    }
    // Mask "@@@@@" with value "abc" gives two spaces, then "abc". For '&' nothing is padded, so
    // `out` is the bare value.
    if (fill == '@') out.assign(m - value.size(), ' ');
    out.append(value);
    return FILL_DONE;
}

int fillMaskW(int truncate, std::u16string_view mask, std::u16string_view value, std::u16string &out,
              char fill) {
    out.clear();
    const int kind = checkFillMask(mask, fill);
    if (kind != FILL_DONE) return kind;
    const int64_t m = static_cast<int64_t>(mask.size());
    // One unit more than the mask is wide already tells a value too wide.
    const std::u16string head(value.substr(0, mask.size() + 1));
    // The copy in `head` also supplies the terminating NUL that a string_view does not promise.
    const int64_t width = byteWidthW(head.c_str());
    if (width > m) {
        if (truncate == 1) {
            // Room for one unit per mask byte plus the NUL; the resize below drops the units the
            // cut left unused.
            std::u16string cut(mask.size() + 1, u'\0');
            truncateToByteWidth(cut.data(), head.c_str(), static_cast<int32_t>(m));
            cut.resize(std::char_traits<char16_t>::length(cut.c_str()));
            out = std::move(cut);
        }
        return FILL_TOO_LONG;
    }
    if (fill == '@') out.assign(static_cast<size_t>(m - width), u' ');
    out.append(value);
    return FILL_DONE;
}

} // namespace

int fillAtMask(int truncate, std::string_view mask, std::string_view value, std::string &out) {
    return fillMask(truncate, mask, value, out, '@');
}
int fillAmpMask(int truncate, std::string_view mask, std::string_view value, std::string &out) {
    return fillMask(truncate, mask, value, out, '&');
}
int fillAtMaskW(int truncate, std::u16string_view mask, std::u16string_view value, std::u16string &out) {
    return fillMaskW(truncate, mask, value, out, '@');
}
int fillAmpMaskW(int truncate, std::u16string_view mask, std::u16string_view value, std::u16string &out) {
    return fillMaskW(truncate, mask, value, out, '&');
}
