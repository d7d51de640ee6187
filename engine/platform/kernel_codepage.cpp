// Code page 932 and UTF-8 conversions, and the reading of the other code
// pages a font's character set names.
//
// 932 is always the system code page, whatever the process locale. Its
// tables are read once from the C library's iconv ("CP932"), then completed
// with what the home system has and iconv lacks: the single bytes 0x80, 0xA0
// and 0xFD-0xFF, and the user-defined area F040-F9FC on U+E000-U+E757.
// UTF-8 is decoded here directly.
#include "platform/win_kernel.h"

#include <cstring>
#include <iconv.h>
#include <mutex>
#include <string>
#include <vector>

#include "platform/little_endian.h"

namespace win {

namespace {

// Stands in for what 932 cannot decode when the caller is not strict. The UTF-8 and iconv paths
// use U+FFFD instead.
constexpr char16_t DEFAULT_WCHAR_932 = 0x30FB; // the home system's default for 932
constexpr char16_t REPLACEMENT = 0xFFFD;

// The two directions are filled separately, so they need not mirror each other. Zero marks an
// empty slot in dbl and reverse, which is why byte 0 and U+0000 need their own handling:
// singleValid on decoding, an explicit test in encode932.
struct Cp932Tables {
    char16_t single[256] = {}; // 0 = not a character (except byte 0)
    bool singleValid[256] = {};
    std::vector<char16_t> dbl;     // (lead << 8 | trail) -> unit, 0 = none
    std::vector<uint16_t> reverse; // unit -> byte or double-byte code, 0 = none
};

// The bytes 0x80, 0xA0 and 0xFD-0xFF fall outside both ranges, so the extra single bytes added in
// buildTables can never be taken for the start of a pair.
bool isLead932(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail932(BYTE b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// One character through iconv; 0 when it has no mapping.
size_t convertOne(iconv_t cd, const char *in, size_t inLen, char *out, size_t outLen) {
    // Returns the descriptor to its initial state. It is reused for many characters, and a refused
    // one or a held-back mark must not leak into the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = const_cast<char *>(in), *op = out;
    size_t il = inLen, ol = outLen;
    // Input left over counts as failure too, so a result is given only when the whole of in was
    // consumed.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0;
    // Code pages that combine marks (1255, 1258) hold a character back until flushed.
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return 0;
    // The result is a count of bytes, not of characters: one UTF-16 unit gives 2.
    return outLen - ol;
}

// Later steps overwrite earlier ones, so the order matters: the built-in ASCII and katakana first,
// then whatever iconv maps, then the extra single bytes and the user-defined area, which win over
// iconv. If a converter cannot be opened its pass is skipped and the other entries stand.
void buildTables(Cp932Tables &t) {
    t.dbl.assign(0x10000, 0);
    t.reverse.assign(0x10000, 0);
    // ASCII and the half-width katakana stand even without iconv's tables.
    for (int b = 0; b < 0x80; ++b) {
        t.single[b] = static_cast<char16_t>(b);
        t.singleValid[b] = true;
        t.reverse[b] = static_cast<uint16_t>(b);
    }
    // The katakana lie in the same order in both sets, so a constant offset is enough: 0xB1
    // becomes 0xFF61 + 0x10 = U+FF71.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        t.single[b] = static_cast<char16_t>(0xFF61 + b - 0xA1);
        t.singleValid[b] = true;
        t.reverse[0xFF61 + b - 0xA1] = static_cast<uint16_t>(b);
    }
    iconv_t toU = iconv_open("UTF-16LE", "CP932");
    iconv_t fromU = iconv_open("CP932", "UTF-16LE");
    if (toU != reinterpret_cast<iconv_t>(-1)) {
        char out[8];
        for (int b = 0; b < 256; ++b) {
            // A lead byte is no character on its own. Its singleValid stays false and its meaning
            // comes from dbl.
            if (isLead932(static_cast<BYTE>(b))) continue;
            char in = static_cast<char>(b);
            // Exactly 2 bytes means one UTF-16 unit, the most a table slot can hold. Any other
            // result leaves the slot as it was.
            if (convertOne(toU, &in, 1, out, sizeof out) == 2) {
                t.single[b] = readU16(reinterpret_cast<const uint8_t *>(out));
                t.singleValid[b] = true;
            }
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead932(static_cast<BYTE>(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isTrail932(static_cast<BYTE>(trail))) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                if (convertOne(toU, in, 2, out, sizeof out) == 2)
                    t.dbl[(lead << 8) | trail] = readU16(reinterpret_cast<const uint8_t *>(out));
            }
        }
        iconv_close(toU);
    }
    if (fromU != reinterpret_cast<iconv_t>(-1)) {
        char out[8];
        for (uint32_t u = 1; u < 0x10000; ++u) {
            // Surrogates are not characters by themselves. Their reverse entries stay 0, so
            // encode932 treats each half of a pair as unmappable.
            if (u >= 0xD800 && u <= 0xDFFF) continue;
            // Low byte first, to match the UTF-16LE the converter was opened with.
            char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
            size_t n = convertOne(fromU, in, 2, out, sizeof out);
            // A one-byte code is stored below 0x100 and a two-byte code as lead << 8 | trail. As
            // lead bytes start at 0x81, encode932 can tell the two apart by size alone.
            if (n == 1) t.reverse[u] = static_cast<BYTE>(out[0]);
            else if (n == 2)
                t.reverse[u] =
                    static_cast<uint16_t>((static_cast<BYTE>(out[0]) << 8) | static_cast<BYTE>(out[1]));
        }
        iconv_close(fromU);
    }
    t.single[0] = 0;
    t.singleValid[0] = true;
    static const struct {
        BYTE b;
        char16_t u;
    } extraSingles[] = {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
    for (const auto &e : extraSingles) {
        t.single[e.b] = e.u;
        t.singleValid[e.b] = true;
        t.reverse[e.u] = e.b;
    }
    // User-defined characters: 188 codes per lead byte F0-F9, in order.
    for (int lead = 0xF0; lead <= 0xF9; ++lead) {
        // Each lead byte owns 188 consecutive characters: 63 for trails 0x40-0x7E and 125 for
        // 0x80-0xFC. So F140 is U+E000 + 188 = U+E0BC, and the last code, F9FC, is index 1879,
        // U+E757.
        int index = (lead - 0xF0) * 188;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            // 0x7F is not a trail byte. Skipping it before index advances keeps the numbering free
            // of gaps: F07E is U+E03E and F080 is U+E03F.
            if (trail == 0x7F) continue;
            char16_t u = static_cast<char16_t>(0xE000 + index++);
            t.dbl[(lead << 8) | trail] = u;
            t.reverse[u] = static_cast<uint16_t>((lead << 8) | trail);
        }
    }
}

// The first caller builds the tables and concurrent callers wait for it in call_once. Afterwards
// they are only read, so the returned reference needs no lock.
const Cp932Tables &tables932() {
    static Cp932Tables t;
    static std::once_flag once;
    std::call_once(once, [] { buildTables(t); });
    return t;
}

enum class Page { Cp932, Utf8, Other, Unknown };

// The other code pages a font's character set can name, decoded (never
// encoded) through iconv. Double-byte ones give their lead bytes.
struct OtherPage {
    UINT codePage;
    const char *iconvName;
    bool (*isLead)(BYTE);
};

bool noLead(BYTE) { return false; }
bool leadGbkUhcBig5(BYTE b) { return b >= 0x81 && b <= 0xFE; }
bool leadJohab(BYTE b) {
    return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
}

// pageOf, IsDBCSLeadByteEx and decodeOther all work from this list, so a page added here is
// recognised by all three. Its name must be one iconv_open accepts, or decoding fails.
constexpr OtherPage OTHER_PAGES[] = {
    {874, "CP874", noLead},         {936, "CP936", leadGbkUhcBig5}, {949, "CP949", leadGbkUhcBig5},
    {950, "CP950", leadGbkUhcBig5}, {1250, "CP1250", noLead},       {1251, "CP1251", noLead},
    {1252, "CP1252", noLead},       {1253, "CP1253", noLead},       {1254, "CP1254", noLead},
    {1255, "CP1255", noLead},       {1256, "CP1256", noLead},       {1257, "CP1257", noLead},
    {1258, "CP1258", noLead},       {1361, "JOHAB", leadJohab},
};

const OtherPage *otherPage(UINT codePage) {
    for (const OtherPage &o : OTHER_PAGES)
        if (o.codePage == codePage) return &o;
    return nullptr;
}

// CP_ACP is resolved to 932 here, in agreement with GetACP. Callers may use otherPage's result
// without a null check only after this has returned Page::Other.
Page pageOf(UINT codePage) {
    if (codePage == CP_ACP || codePage == CP_932) return Page::Cp932;
    if (codePage == CP_UTF8) return Page::Utf8;
    if (otherPage(codePage)) return Page::Other;
    return Page::Unknown;
}

// One character at a time, so that a byte iconv refuses costs only itself:
// U+FFFD in its place, or false when strict.
bool decodeOther(const OtherPage &page, const BYTE *in, size_t n, bool strict, std::u16string &out) {
    iconv_t cd = iconv_open("UTF-16LE", page.iconvName);
    // Without a converter nothing can be decoded, so this returns false even when not strict, and
    // MultiByteToWideChar then reports ERROR_NO_UNICODE_TRANSLATION.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    bool ok = true;
    for (size_t i = 0; i < n;) {
        // A lead byte that ends the input goes to iconv alone. It is incomplete there, so
        // convertOne gives 0 and it is handled as invalid.
        const size_t k = page.isLead(in[i]) && i + 1 < n ? 2 : 1;
        char units[8];
        const size_t got = convertOne(cd, reinterpret_cast<const char *>(in + i), k, units, sizeof units);
        if (got == 0 || got % 2 != 0) {
            if (strict) {
                ok = false;
                break;
            }
            out.push_back(REPLACEMENT);
        } else {
            // One character may yield several units, so the whole result is appended in 2-byte
            // steps.
            for (size_t u = 0; u < got; u += 2)
                out.push_back(readU16(reinterpret_cast<const uint8_t *>(units + u)));
        }
        i += k;
    }
    iconv_close(cd);
    return ok;
}

// Decodes into out; false on invalid input when strict.
bool decode932(const BYTE *in, size_t n, bool strict, std::u16string &out) {
    const Cp932Tables &t = tables932();
    for (size_t i = 0; i < n;) {
        BYTE b = in[i];
        if (isLead932(b)) {
            if (i + 1 < n && isTrail932(in[i + 1])) {
                // A well-formed pair without a mapping is consumed whole and gives one default
                // character. A lead byte without a valid trail costs one byte: 81 20 gives the
                // default character and then a space.
                char16_t u = t.dbl[(b << 8) | in[i + 1]];
                i += 2;
                if (u) {
                    out += u;
                    continue;
                }
            } else {
                ++i; // the next byte is read on its own
            }
        } else {
            ++i;
            if (t.singleValid[b]) {
                out += t.single[b];
                continue;
            }
        }
        if (strict) return false;
        out += DEFAULT_WCHAR_932;
    }
    return true;
}

// Length of the well-formed UTF-8 sequence at in (0 if none) and its value.
size_t utf8Sequence(const BYTE *in, size_t n, char32_t &cp) {
    BYTE b = in[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    size_t len;
    // These limits apply to the second byte only. Narrowing them rejects overlong forms (E0 80 80,
    // F0 80 80 80), surrogates (ED A0 80) and values above U+10FFFF (F4 90 80 80) without checking
    // the finished value. C0, C1 and F5-FF are refused as first bytes.
    BYTE lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else return 0;
    for (size_t k = 1; k < len; ++k) {
        if (k >= n) return 0;
        BYTE c = in[k];
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// Bytes an invalid sequence spans: its longest valid-looking beginning.
size_t utf8InvalidSpan(const BYTE *in, size_t n) {
    BYTE b = in[0];
    size_t len = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 1;
    BYTE lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    BYTE hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    size_t k = 1;
    for (; k < len && k < n; ++k) {
        BYTE c = in[k];
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) break;
    }
    return k;
}

bool decodeUtf8(const BYTE *in, size_t n, bool strict, std::u16string &out) {
    for (size_t i = 0; i < n;) {
        char32_t cp;
        size_t len = utf8Sequence(in + i, n - i, cp);
        if (len == 0) {
            if (strict) return false;
            out += REPLACEMENT;
            i += utf8InvalidSpan(in + i, n - i);
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600,
            // giving D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool encodeUtf8(const char16_t *in, size_t n, bool strict, std::string &out) {
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = in[i];
        if (isHighSurrogate(in[i]) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            // The reverse of the split in decodeUtf8: D83D DE00 gives 0x10000 + (0x3D << 10 |
            // 0x200) = U+1F600, written as F0 9F 98 80.
            cp = 0x10000 + ((static_cast<char32_t>(in[i] - 0xD800) << 10) | (in[i + 1] - 0xDC00));
            ++i;
        } else if (isHighSurrogate(in[i]) || isLowSurrogate(in[i])) {
            if (strict) return false;
            // An unpaired surrogate is written as U+FFFD, the bytes EF BF BD, so the output stays
            // well-formed UTF-8.
            cp = REPLACEMENT;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return true;
}

// Only ever sets usedDefault, so the caller must start it at false. A surrogate pair is two
// unmapped units here and gives the fallback twice.
void encode932(const char16_t *in, size_t n, LPCSTR defaultChar, bool &usedDefault, std::string &out) {
    const Cp932Tables &t = tables932();
    std::string fallback = "?";
    if (defaultChar && *defaultChar) {
        // A default character may be a double-byte one, in which case both its bytes are taken.
        // Anything after the first character is ignored.
        fallback.assign(1, defaultChar[0]);
        if (isLead932(static_cast<BYTE>(defaultChar[0])) && defaultChar[1]) fallback += defaultChar[1];
    }
    for (size_t i = 0; i < n; ++i) {
        char16_t u = in[i];
        uint16_t code = u ? t.reverse[u] : 0;
        if (u == 0) {
            out += '\0';
        } else if (code == 0) {
            out += fallback;
            usedDefault = true;
        } else if (code < 0x100) {
            out += static_cast<char>(code);
        } else {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
    }
}

} // namespace

UINT GetACP() { return CP_932; }

BOOL IsDBCSLeadByte(BYTE b) { return isLead932(b) ? TRUE : FALSE; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) {
    switch (pageOf(codePage)) {
    case Page::Cp932: return IsDBCSLeadByte(b);
    case Page::Utf8: return FALSE;
    case Page::Other: return otherPage(codePage)->isLead(b) ? TRUE : FALSE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

// Converts everything into a temporary string first, so on failure, a short buffer included, out
// is left untouched. Returns the number of units, or 0 with the last error set. With outUnits 0 it
// only measures, and out may be null.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR in, int inLength, LPWSTR out, int outUnits) {
    Page page = pageOf(codePage);
    if (page == Page::Unknown || !in || inLength == 0 || inLength < -1 || outUnits < 0 ||
        (outUnits > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is counted as input, so it is converted and included in the result.
    // An explicit length adds none, and zero bytes inside it are converted like other characters.
    size_t n = inLength == -1 ? std::strlen(in) + 1 : static_cast<size_t>(inLength);
    const auto *bytes = reinterpret_cast<const BYTE *>(in);
    bool strict = flags & MB_ERR_INVALID_CHARS;
    std::u16string wide;
    wide.reserve(n);
    bool ok = page == Page::Cp932   ? decode932(bytes, n, strict, wide)
              : page == Page::Other ? decodeOther(*otherPage(codePage), bytes, n, strict, wide)
                                    : decodeUtf8(bytes, n, strict, wide);
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (wide.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (outUnits == 0) return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(outUnits)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
    return static_cast<int>(wide.size());
}

// Mirrors MultiByteToWideChar: convert, check the size, then copy, with outBytes 0 as a request
// for the size. UTF-8 refuses defaultChar and usedDefault outright, because only encode932 uses
// them.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR in, int inUnits, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL *usedDefault) {
    Page page = pageOf(codePage);
    // The other code pages are read, never written.
    if (page == Page::Unknown || page == Page::Other || !in || inUnits == 0 || inUnits < -1 || outBytes < 0 ||
        (outBytes > 0 && !out) || (page == Page::Utf8 && (defaultChar || usedDefault))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n;
    if (inUnits == -1) {
        n = 0;
        while (in[n]) ++n;
        ++n;
    } else {
        n = static_cast<size_t>(inUnits);
    }
    std::string bytes;
    // Only a first guess: UTF-8 can need 3 bytes per unit, and the string grows when it must.
    bytes.reserve(n * 2);
    bool defaulted = false;
    if (page == Page::Utf8) {
        if (!encodeUtf8(in, n, flags & WC_ERR_INVALID_CHARS, bytes)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        encode932(in, n, defaultChar, defaulted, bytes);
    }
    if (bytes.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (outBytes > 0 && bytes.size() > static_cast<size_t>(outBytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Set on a size query as well, so a caller can learn of lost characters before providing a
    // buffer. The failure paths leave it unwritten.
    if (usedDefault) *usedDefault = defaulted ? TRUE : FALSE;
    if (outBytes > 0) std::memcpy(out, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

} // namespace win
