// Code page 932 and UTF-8 against the C library's iconv.
#include "platform/win_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <string>

using namespace win;

namespace {

// One conversion through iconv; false when iconv rejects the input.
bool viaIconv(const char *to, const char *from, const std::string &in, std::string &out) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open signals failure with (iconv_t)-1, not null. An encoding name it does not know
    // thus gives false, the same answer as rejected input, and there is no descriptor to close.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.assign(in.size() * 4 + 8, '\0');
    char *ip = const_cast<char *>(in.data()), *op = out.data();
    size_t il = in.size(), ol = out.size();
    // iconv moves both pointers on and counts both lengths down. Its result is -1 on failure and
    // otherwise a count of irreversible conversions, so only -1 means rejection; il above zero
    // means input left over.
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || il != 0) return false;
    // ol is the room left unused. One input byte gets a buffer of 12; if two bytes are written, ol
    // is 10 and the string is cut to 2.
    out.resize(out.size() - ol);
    return true;
}

// Joins byte pairs low byte first. The casts to unsigned char keep a byte such as 0xFB from being
// sign-extended over the other half of the unit. An odd last byte is dropped.
std::u16string fromUtf16le(const std::string &bytes) {
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return s;
}

std::string toUtf16le(const std::u16string &s) {
    std::string b;
    for (char16_t u : s) {
        b += static_cast<char>(u & 0xFF);
        b += static_cast<char>(u >> 8);
    }
    return b;
}

// The length is passed explicitly, so no terminator is converted or counted. A failed conversion
// returns 0 and comes out as an empty string, which is how the strict tests notice it. Results are
// limited to 64 units.
std::u16string toWide(UINT cp, const std::string &in, DWORD flags = 0) {
    char16_t out[64];
    int n = MultiByteToWideChar(cp, flags, in.data(), static_cast<int>(in.size()), out, 64);
    return std::u16string(out, n > 0 ? n : 0);
}

// The counterpart of toWide, limited to 256 bytes, with failure again shown as an empty string.
// usedDefault and def go straight through to the call.
std::string toBytes(UINT cp, const std::u16string &in, BOOL *usedDefault = nullptr, LPCSTR def = nullptr) {
    char out[256];
    int n = WideCharToMultiByte(cp, 0, in.data(), static_cast<int>(in.size()), out, 256, def, usedDefault);
    return std::string(out, n > 0 ? n : 0);
}

// The reference for the lead bytes of code page 932: 31 values from 0x81 and 29 from 0xE0, 60 in
// all. The bytes between the two ranges, 0xA0 to 0xDF, stand alone.
bool isLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The code pages of the fonts' character sets are read (through iconv);
// a byte with no character there becomes U+FFFD, or fails when strict.
TEST(KernelCodePage, OtherCodePagesAreRead) {
    struct Case {
        UINT codePage;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {936, "\xd6\xd0\xb9\xfa\x41", u"中国A"},
        {949, "\xc7\xd1\xb1\xdb", u"한글"},
        {950, "\xa4\xa4\xa4\xe5", u"中文"},
        {1361, "\xd0\x65", u"한"},
        {1250, "\xa3\xf3\x64\x9f", u"Łódź"},
        {1251, "\xcf\xf0\xe8\xe2\xe5\xf2", u"Привет"},
        {1252, "\x80\xe9", u"€é"},
        {1253, "\xc1\xe2\xe3", u"Αβγ"},
        {1254, "\xf0\xfd\xfe", u"ğış"},
        {1255, "\xf9\xec\xe5\xed", u"שלום"},
        {1256, "\xd3\xe1\xc7\xe3", u"سلام"},
        {1257, "\xe0\xe8", u"ąč"},
        {1258, "\xd0\xf0", u"Đđ"},
        {874, "\xa1\xa2", u"กข"},
        // Bytes the code page has no character for.
        {1253, "\xaa", u"\ufffd"},
        {936, "\xff", u"\ufffd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        char16_t out[16] = {};
        // The length excludes a terminator, so n counts characters alone: the five bytes of the
        // first case give three units.
        const int n =
            MultiByteToWideChar(c.codePage, 0, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 16);
        EXPECT_EQ(std::u16string(out, n > 0 ? n : 0), c.text);
    }
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xd6));
    EXPECT_FALSE(IsDBCSLeadByteEx(936, 0x41));
    EXPECT_TRUE(IsDBCSLeadByteEx(949, 0xc7));
    EXPECT_FALSE(IsDBCSLeadByteEx(1251, 0xcf));
    char16_t out[4];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1253, MB_ERR_INVALID_CHARS, "\xaa", 1, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Read, never written.
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"П", 1, reinterpret_cast<char *>(out), 4, nullptr, nullptr), 0);
    // The last error is not cleared before this call. The value left by the strict read above is a
    // different one, so this check still shows that the refused write set its own.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace

// Each byte goes one of two ways: a lead byte must fail on its own, and another byte must become
// one unit, agree with iconv or the list, and convert back to itself.
TEST(KernelCodePage, EverySingleByteRoundTrips) {
    const struct {
        int b;
        char16_t u;
    } rejectedByIconv[] = {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
    for (int b = 0; b < 256; ++b) {
        std::string in(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        if (isLead(b)) {
            SetLastError(0);
            EXPECT_EQ(MultiByteToWideChar(CP_932, MB_ERR_INVALID_CHARS, in.data(), 1, nullptr, 0), 0);
            EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
            EXPECT_EQ(toWide(CP_932, in), u"\u30FB"); // a lead byte at the end is incomplete
            continue;
        }
        std::u16string wide = toWide(CP_932, in, MB_ERR_INVALID_CHARS);
        ASSERT_EQ(wide.size(), 1u);
        std::string expect;
        if (viaIconv("UTF-16LE", "CP932", in, expect)) {
            EXPECT_EQ(wide, fromUtf16le(expect));
        } else {
            // Without this flag a byte that both iconv and the list lack would pass unchecked.
            bool listed = false;
            for (const auto &r : rejectedByIconv) {
                if (r.b != b) continue;
                listed = true;
                EXPECT_EQ(wide[0], r.u);
            }
            EXPECT_TRUE(listed) << "iconv rejects a byte the table does not cover";
        }
        // Starts as TRUE, so the FALSE expected below must have been written by the call.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(toBytes(CP_932, wide, &usedDefault), in);
        EXPECT_FALSE(usedDefault);
    }
}

TEST(KernelCodePage, EveryDoubleByteCodeMatchesIconv) {
    int valid = 0, udc = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            // 0x7F is no trail byte. Leaving it out gives 188 trails for each lead, the figure the
            // user-defined formula multiplies by.
            if (trail == 0x7F) continue;
            std::string in{static_cast<char>(lead), static_cast<char>(trail)};
            std::string expect;
            bool iconvKnows = viaIconv("UTF-16LE", "CP932", in, expect);
            bool userDefined = lead >= 0xF0 && lead <= 0xF9;
            char16_t expectUnit;
            if (userDefined) {
                // User-defined codes run in order from U+E000, 188 to a lead. Trails above 0x7F
                // subtract one more to close the gap there: 0x7E gives 62 and 0x80 gives 63. So
                // 0xF1 0x80 is 0xE000 + 188 + 63 = 0xE0FB.
                expectUnit =
                    static_cast<char16_t>(0xE000 + (lead - 0xF0) * 188 + trail - (trail < 0x80 ? 0x40 : 0x41));
                if (iconvKnows) {
                    EXPECT_EQ(fromUtf16le(expect), std::u16string(1, expectUnit));
                }
            } else if (iconvKnows) {
                expectUnit = fromUtf16le(expect)[0];
            } else {
                // Neither iconv nor the user-defined range has this code. The strict call must
                // fail, and the lenient one must give one U+30FB for the whole pair, not one for
                // each byte.
                SetLastError(0);
                EXPECT_EQ(MultiByteToWideChar(CP_932, MB_ERR_INVALID_CHARS, in.data(), 2, nullptr, 0), 0);
                EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
                EXPECT_EQ(toWide(CP_932, in), u"\u30FB") << std::hex << lead << trail;
                continue;
            }
            ++valid;
            udc += userDefined;
            std::u16string wide = toWide(CP_932, in, MB_ERR_INVALID_CHARS);
            ASSERT_EQ(wide, std::u16string(1, expectUnit)) << std::hex << lead << ' ' << trail;
            // Back: what iconv picks for the character (codes sharing one
            // character come back as one of them), the code itself for
            // user-defined characters.
            std::string back = toBytes(CP_932, wide);
            std::string expectBack;
            if (userDefined) {
                expectBack = in;
            } else {
                ASSERT_TRUE(viaIconv("CP932", "UTF-16LE", toUtf16le(wide), expectBack));
            }
            EXPECT_EQ(back, expectBack) << std::hex << lead << ' ' << trail;
        }
    }
    // Ten leads of 188 trails. The second count stops the test from passing with hardly anything
    // compared, as would happen if iconv refused most codes.
    EXPECT_EQ(udc, 1880);
    EXPECT_GT(valid, 9000);
}

TEST(KernelCodePage, LeadBytes) {
    for (int b = 0; b < 256; ++b) EXPECT_EQ(IsDBCSLeadByte(static_cast<BYTE>(b)) != 0, isLead(b)) << b;
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0x81));
    EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0x81));
    EXPECT_EQ(GetACP(), 932u);
}

TEST(KernelCodePage, Utf8RoundTripsEveryCodePoint) {
    std::u16string all;
    // Code points up to 0xFFFF are taken one by one, then every 97th from 0x10000 on, which keeps
    // the string short. Zero is left out, and surrogates are skipped since alone they are no
    // characters.
    for (char32_t c = 1; c < 0x110000; c += (c < 0x10000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x10000) all += static_cast<char16_t>(c);
        else {
            // The offset above 0x10000 is split into ten high and ten low bits: 0x10061 has the
            // offset 0x61 and becomes 0xD800 0xDC61.
            all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    std::string expect;
    ASSERT_TRUE(viaIconv("UTF-8", "UTF-16LE", toUtf16le(all), expect));
    int need =
        WideCharToMultiByte(CP_UTF8, 0, all.data(), static_cast<int>(all.size()), nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(need, static_cast<int>(expect.size()));
    std::string utf8(need, '\0');
    // The buffer has exactly the size reported before, so success also shows that no terminator is
    // added when a length is given.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, all.data(), static_cast<int>(all.size()), utf8.data(), need,
                                  nullptr, nullptr),
              need);
    EXPECT_EQ(utf8, expect);
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), need, nullptr, 0);
    ASSERT_EQ(units, static_cast<int>(all.size()));
    std::u16string back(units, u'\0');
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), need, back.data(), units), units);
    EXPECT_EQ(back, all);
}

TEST(KernelCodePage, InvalidInput) {
    const struct {
        UINT cp;
        const char *in;
        size_t len;
        std::u16string lenient;
    } cases[] = {
        {CP_UTF8, "\xC0\x80", 2, u"\uFFFD\uFFFD"},           // overlong
        {CP_UTF8, "\xED\xA0\x80", 3, u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {CP_UTF8, "\xF4\x90\x80\x80", 4, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {CP_UTF8, "a\xE3\x81", 3, u"a\uFFFD"}, // cut short
        {CP_UTF8,
         "\xE3\x81"
         "b",
         3, u"\uFFFDb"},
        {CP_932, "a\x81", 2, u"a\u30FB"}, // lead byte at the end
        {CP_932,
         "\x81"
         "\x20",
         2, u"\u30FB "},                    // no trail byte: the next byte stands
        {CP_932, "\x85\x40", 2, u"\u30FB"}, // unassigned pair
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.in, c.len));
        SetLastError(0);
        // The size query itself must reject the input; the error may not wait until there is an
        // output buffer.
        EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.in, static_cast<int>(c.len), nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
        EXPECT_EQ(toWide(c.cp, std::string(c.in, c.len)), c.lenient);
    }
    // A lead byte before the terminator does not swallow it.
    char16_t out[8];
    EXPECT_EQ(MultiByteToWideChar(CP_932, 0, "\x81", -1, out, 8), 2);
    EXPECT_EQ(out[0], u'\u30FB');
    EXPECT_EQ(out[1], u'\0');
    // Lone surrogates become U+FFFD in UTF-8, or fail when asked to.
    std::u16string lone = u"a";
    lone += static_cast<char16_t>(0xD800);
    EXPECT_EQ(toBytes(CP_UTF8, lone), "a\xEF\xBF\xBD");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 2, nullptr, 0, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(KernelCodePage, DefaultCharacter) {
    BOOL used = FALSE;
    EXPECT_EQ(toBytes(CP_932, u"a\u00E9b", &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(toBytes(CP_932, u"\u00E9", &used, "\x81\x48"), "\x81\x48"); // a double-byte default
    BOOL flag = FALSE;
    SetLastError(0);
    // UTF-8 can encode any character, so no default is ever needed there, and asking whether one
    // was used is a parameter error.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &flag), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelCodePage, SizesAndTerminators) {
    const char *text = "\x93\xfa\x96\x7b"
                       "A"; // two kanji and a letter
    // -1 converts and counts the terminator; 0 output asks for the size.
    EXPECT_EQ(MultiByteToWideChar(CP_932, 0, text, -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_932, 0, text, 5, nullptr, 0), 3);
    char16_t wide[4] = {1, 1, 1, 1};
    EXPECT_EQ(MultiByteToWideChar(CP_932, 0, text, -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"\u65E5\u672CA\0", 4));
    SetLastError(0);
    // Four units are needed and three offered. The result is 0 rather than a partial count, and
    // wide must still hold the text for the calls that follow.
    EXPECT_EQ(MultiByteToWideChar(CP_932, 0, text, -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // Two bytes for each kanji, one for the letter and one for the NUL.
    EXPECT_EQ(WideCharToMultiByte(CP_932, 0, wide, -1, nullptr, 0, nullptr, nullptr), 6);
    char bytes[6];
    EXPECT_EQ(WideCharToMultiByte(CP_932, 0, wide, -1, bytes, 6, nullptr, nullptr), 6);
    EXPECT_EQ(std::memcmp(bytes, text, 6), 0);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_932, 0, wide, -1, bytes, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    SetLastError(0);
    // Each kanji takes three bytes in UTF-8 and the letter one, 3 + 3 + 1, with no terminator
    // because the length is given.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 3, bytes, 6, nullptr, nullptr), 0); // needs 7
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    const struct {
        UINT cp;
        int len;
    } badCalls[] = {{CP_932, 0}, {CP_932, -2}, {1200, 1}};
    for (const auto &c : badCalls) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(c.cp, 0, "a", c.len, wide, 4), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}
