// The metafile player's text: EXTTEXTOUTW/A and POLYTEXTOUTW/A, with the
// reference point, the spacing and the rectangle through the mapping.
#include <cmath>

#include "platform/emf_play.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_internal.h"

namespace win::gdi::emfplay {

namespace {

// Characters in one record; far more than any line holds.
constexpr uint64_t MAX_CHARS = 1 << 16;

// Code page 1252 where it differs from Latin-1.
char16_t fromWindows1252(uint8_t b) {
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : static_cast<char16_t>(b);
}

// Eight-bit text in the code page of the font's character set (Western and
// symbol fonts 1252, the others their own: 936 for GB2312, 1251 for
// Cyrillic ...). Advances given per byte are summed per character.
void decodeAnsi(const uint8_t *s, size_t n, BYTE charSet, const std::vector<double> &perByte,
                std::u16string *text, std::vector<double> *advances) {
    const bool western = charSet == ANSI_CHARSET || charSet == SYMBOL_CHARSET;
    const UINT codePage = codePageOfCharset(charSet);
    for (size_t i = 0; i < n;) {
        size_t k = 1;
        char16_t c = fromWindows1252(s[i]);
        if (!western && s[i] >= 0x80) {
            k = IsDBCSLeadByteEx(codePage, s[i]) && i + 1 < n ? 2 : 1;
            char16_t w[2] = {};
            c = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char *>(s + i), static_cast<int>(k), w,
                                    2) > 0
                    ? w[0]
                    : u'?';
        }
        text->push_back(c);
        if (!perByte.empty()) {
            double sum = 0;
            for (size_t j = i; j < i + k; ++j) sum += perByte[j];
            advances->push_back(sum);
        }
        i += k;
    }
}

// One EMRTEXT at `at`. `fixed`: an entry of POLYTEXTOUT, which always has
// its rectangle.
void drawText(Player &pl, const Record &r, uint32_t at, bool wide, bool fixed) {
    namespace tx = emf::text;
    if (!r.has(uint64_t{at} + tx::EMRTEXT_RECT)) return;
    const int32_t x = r.i32(at + tx::EMRTEXT_REFERENCE), y = r.i32(at + tx::EMRTEXT_REFERENCE + 4);
    const uint64_t chars = r.u32(at + tx::EMRTEXT_CHARS);
    const uint64_t stringAt = r.u32(at + tx::EMRTEXT_STRING);
    const uint32_t options = r.u32(at + tx::EMRTEXT_OPTIONS);
    const bool hasRect = fixed || !(options & tx::OPTION_NO_RECT);
    const uint64_t dxField = uint64_t{at} + (hasRect ? tx::EMRTEXT_DX : tx::EMRTEXT_RECT);
    if (!r.has(dxField + 4) || chars > MAX_CHARS) return;
    if (chars > 0 && !r.has(stringAt + chars * (wide ? 2 : 1))) return;
    // Spacing: one advance a character (two with ETO_PDY, x then y); text
    // whose spacing lies outside the record keeps the font's.
    const uint64_t dxAt = r.u32(static_cast<uint32_t>(dxField));
    const uint64_t per = (options & ETO_PDY) ? 2 : 1;
    std::vector<double> given;
    if (dxAt != 0 && chars > 0 && r.has(dxAt + chars * per * 4))
        for (uint64_t i = 0; i < chars; ++i) given.push_back(r.i32(static_cast<uint32_t>(dxAt + i * per * 4)));
    ensureFont(pl);
    std::u16string text;
    std::vector<double> advances;
    if (wide) {
        for (uint64_t i = 0; i < chars; ++i) text.push_back(readU16(r.p + stringAt + 2 * i));
        advances = given;
    } else {
        decodeAnsi(r.p + stringAt, static_cast<size_t>(chars), pl.state.font.font.lfCharSet, given, &text,
                   &advances);
    }
    // Advances along the baseline on the target, rounded where they end so
    // that rounding does not add up along the line.
    std::vector<INT> dx;
    double logical = 0;
    LONG placed = 0;
    for (double a : advances) {
        logical += a;
        const LONG end = toDevice(logical * pl.textScale);
        dx.push_back(end - placed);
        placed = end;
    }
    const POINT p = devicePoint(pl, x, y);
    UINT drawOptions = options & (ETO_OPAQUE | ETO_CLIPPED | ETO_GLYPH_INDEX);
    RECT box{};
    const RECT *boxPtr = nullptr;
    DcRecord *d = findDc(pl.dc);
    bool restoreClip = false;
    bool wasClipped = false;
    std::vector<RECT> clipBefore;
    if (hasRect && (options & (ETO_OPAQUE | ETO_CLIPPED)) && d) {
        const double l = r.i32(at + tx::EMRTEXT_RECT), t = r.i32(at + tx::EMRTEXT_RECT + 4);
        const double rr = r.i32(at + tx::EMRTEXT_RECT + 8), b = r.i32(at + tx::EMRTEXT_RECT + 12);
        if (keepsAxes(pl)) {
            const POINT a = devicePoint(pl, l, t), c = devicePoint(pl, rr, b);
            box = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
            boxPtr = &box;
        } else {
            // A turned rectangle: filled and clipped to here, not by ExtTextOut.
            const std::vector<DPoint> quad = {exactPoint(pl, l, t), exactPoint(pl, rr, t),
                                              exactPoint(pl, rr, b), exactPoint(pl, l, b)};
            if (options & ETO_OPAQUE) {
                HBRUSH bk = CreateSolidBrush(GetBkColor(pl.dc));
                fillDeviceFigure(pl, quad, bk);
                DeleteObject(bk);
            }
            if (options & ETO_CLIPPED) {
                d = findDc(pl.dc);
                wasClipped = d->state.clipped;
                clipBefore = d->state.clip;
                restoreClip = true;
                setClipBands(d->state, combineBands(clipBandsOf(*d), bandsOfCorners(pl, quad), RGN_AND));
                if (isMetafileDc(*d)) emfrec::clipRegion(*d, &d->state.clip, RGN_COPY);
            }
            drawOptions &= ~(ETO_OPAQUE | ETO_CLIPPED);
        }
    }
    ExtTextOutW(pl.dc, p.x, p.y, drawOptions, boxPtr, text.data(), static_cast<UINT>(text.size()),
                dx.size() == text.size() && !dx.empty() ? dx.data() : nullptr);
    if (restoreClip)
        if (DcRecord *again = findDc(pl.dc)) {
            again->state.clipped = wasClipped;
            again->state.clip = std::move(clipBefore);
            if (isMetafileDc(*again))
                emfrec::clipRegion(*again, wasClipped ? &again->state.clip : nullptr, RGN_COPY);
        }
}

} // namespace

void playExtTextOut(Player &pl, const Record &r, bool wide) {
    if (!r.has(emf::text::RECORD_SIZE)) return;
    drawText(pl, r, emf::text::REFERENCE, wide, false);
}

void playPolyTextOut(Player &pl, const Record &r, bool wide) {
    using namespace emf::text;
    if (!r.has(POLY_TEXTS)) return;
    const uint64_t count = r.u32(POLY_COUNT);
    if (!r.has(POLY_TEXTS + count * EMRTEXT_SIZE)) return;
    for (uint64_t i = 0; i < count; ++i)
        drawText(pl, r, static_cast<uint32_t>(POLY_TEXTS + i * EMRTEXT_SIZE), wide, true);
}

} // namespace win::gdi::emfplay
