#include "pdf/pdf_cid_widths.h"

#include <algorithm>

#include "platform/gdi_font.h"
#include "platform/win_gdi.h"

namespace pdf {
namespace {

std::u16string unitRange(char16_t first, char16_t last) {
    std::u16string out;
    for (char16_t c = first; c <= last; ++c) out += c;
    return out;
}

// Advances are measured at an em of this many units.
constexpr int32_t kMeasuringEm = 1000;
constexpr int32_t kUnmeasuredWidth = 500;

} // namespace

const std::vector<CidRun> &singleByteCidRuns() {
    // UniJIS-UCS2-H: U+0020-U+005B at CID 1, the yen sign at 61,
    // U+005D-U+007E at 62, and the quotes, backslash,
    // bar and tilde at 96-100. 90ms-RKSJ-H: bytes 0x20-0x7D at 231 (0x5C
    // the yen sign) and 0x7E at 631. Both: half-width katakana at 327.
    static const std::vector<CidRun> runs = {
        {1, unitRange(u' ', u'[')},
        {61, u"\u00A5"},
        {62, unitRange(u']', u'~')},
        {96, u"\u2019\\\u2018|~"},
        {231, unitRange(u' ', u'[')},
        {291, u"\u00A5"},
        {292, unitRange(u']', u'}')},
        {327, unitRange(u'\uFF61', u'\uFF9F')},
        {631, u"~"},
    };
    return runs;
}

std::vector<int32_t> measureAdvances(win::HDC__ *dc, const char *face, const std::u16string &characters) {
    std::vector<int32_t> widths(characters.size(), kUnmeasuredWidth);
    if (!dc || !face) return widths;
    win::HFONT font = win::CreateFontA(-kMeasuringEm, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET,
                                       win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS, win::DEFAULT_QUALITY,
                                       win::DEFAULT_PITCH, face);
    if (!font) return widths;
    win::HGDIOBJ previous = win::SelectObject(dc, font);
    if (previous) {
        for (size_t i = 0; i < characters.size(); ++i) {
            win::SIZE size{};
            if (win::GetTextExtentPoint32W(dc, &characters[i], 1, &size) && size.cx > 0)
                widths[i] = std::min<int32_t>(size.cx, 10 * kMeasuringEm);
        }
        win::SelectObject(dc, previous);
    }
    win::DeleteObject(font);
    return widths;
}

std::string cidWidthArray(const std::vector<std::pair<int32_t, int32_t>> &widths) {
    std::vector<std::pair<int32_t, int32_t>> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    std::string out = "[";
    std::string list; // widths of the open "first [ ... ]" entry
    auto closeList = [&] {
        if (list.empty()) return;
        out += list + "]";
        list.clear();
    };
    for (size_t i = 0; i < sorted.size();) {
        size_t run = i + 1;
        while (run < sorted.size() && sorted[run].first == sorted[run - 1].first + 1 &&
               sorted[run].second == sorted[i].second)
            ++run;
        const bool follows = i > 0 && sorted[i].first == sorted[i - 1].first + 1;
        if (run - i >= 2) {
            closeList();
            if (out.size() > 1) out += ' ';
            out += std::to_string(sorted[i].first) + " " + std::to_string(sorted[run - 1].first) + " " +
                   std::to_string(sorted[i].second);
        } else {
            if (list.empty() || !follows) {
                closeList();
                if (out.size() > 1) out += ' ';
                list = std::to_string(sorted[i].first) + " [" + std::to_string(sorted[i].second);
            } else {
                list += ' ';
                list += std::to_string(sorted[i].second);
            }
        }
        i = run;
    }
    closeList();
    return out + "]";
}

std::vector<std::pair<int32_t, int32_t>> faceWidths(win::HDC__ *dc, const char *face) {
    std::vector<std::pair<int32_t, int32_t>> widths;
    for (const CidRun &run : singleByteCidRuns()) {
        const std::vector<int32_t> advances = measureAdvances(dc, face, run.characters);
        for (size_t i = 0; i < advances.size(); ++i)
            widths.emplace_back(run.firstCid + static_cast<int32_t>(i), advances[i]);
    }
    return widths;
}

namespace {

struct CidRange {
    uint16_t first, last;
    int32_t cid;
};

#include "pdf/pdf_japan1_cids.inc"

template <class Range, size_t N> int32_t cidIn(const Range (&table)[N], char32_t code) {
    const Range *end = table + N;
    const Range *at =
        std::upper_bound(table, end, code, [](char32_t c, const Range &r) { return c < r.first; });
    if (at == table) return 0;
    --at;
    return code <= at->last ? at->cid + static_cast<int32_t>(code - at->first) : 0;
}

// A vertical CMap gives some codes their vertical forms and the rest the
// horizontal CMap's CIDs.
template <class Range, size_t N, size_t V>
int32_t cidOf(const Range (&horizontal)[N], const Range (&verticalForms)[V], char32_t code, bool vertical) {
    if (vertical)
        if (const int32_t cid = cidIn(verticalForms, code)) return cid;
    return cidIn(horizontal, code);
}

} // namespace

int32_t unicodeCid(char16_t unit, bool vertical) {
    // UniJIS-UCS2 gives the bar CID 93, which readers' collection tables
    // read as the broken bar and draw so; the bar of their tables is 99.
    constexpr int32_t kBarCid = 99;
    if (unit == u'|') return kBarCid;
    return cidOf(kUnicodeCids, kUnicodeVerticalCids, unit, vertical);
}
int32_t codePageCid(uint16_t code, bool vertical) {
    return cidOf(kCodePageCids, kCodePageVerticalCids, code, vertical);
}
bool cidFontReaches(char16_t c) {
    // Readers show the backslash's CID in a face of their own, a backslash
    // in some and the yen sign in others, whatever the face shows there.
    if (c == u'\\') return false;
    return unicodeCid(c) != 0;
}

} // namespace pdf
