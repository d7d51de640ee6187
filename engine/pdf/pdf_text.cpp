// Text output: each character is its own text object with a matrix carrying
// position, rotation, italic slant and width scale, filled by the fill kind
// and stroked again for bold or outlined text.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/char_codes.h"
#include "pdf/pdf_char_classes.h"
#include "pdf/pdf_cid_widths.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_number_format.h"
#include "platform/win_font_link.h"
#include "platform/win_kernel.h"

namespace pdf {
namespace {

struct Matrix {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    // this := this x t: t acts after the transformations already in place
    void then(const double t[3][3]) {
        double r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = m[i][0] * t[0][j] + m[i][1] * t[1][j] + m[i][2] * t[2][j];
        std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
    }
};

int32_t clampToInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// How far up and right bold glyphs stand, per em: the page's own text
// output grows a face without a bold design that way.
constexpr double kBoldShift = 1.0 / 36;

// A page position in points that the number format holds.
double pagePoints(double v) { return std::clamp(v, -99999.0, 99999.0); }

// A character the current font cannot show: nothing is written and the
// caller gets it back.
int32_t handBack(int16_t *result, int16_t character) {
    if (result) *result = character;
    return -1;
}

// The type a character is placed by: 2 for one that vertical faces set
// upright, turned against the line, as the page's own text output turns it;
// 1 for one lying along the line.
int32_t placementType(char32_t c) { return win::IsCharUprightInVertical(c) ? 2 : 1; }

} // namespace

// Bold and italic come from the font's own design when it is a standard
// font's bold or italic; otherwise bold text is stroked and italic slanted.
bool PdfDocument::boldByStroke() const { return fontBold_ && !(styleBuiltIn_ & kStyleBold); }
bool PdfDocument::slantedByMatrix() const { return fontItalic_ && !(styleBuiltIn_ & kStyleItalic); }

// Bold text stroked in its own colour, without an outline.
bool PdfDocument::emboldened() const { return boldByStroke() && !textOutline_ && boldStrokeRule_ == 0; }

// The em, ascent and descent of the selected face in device units: the em
// is the size written with "Tf", the ascent and descent the face's own
// shares of it.
PdfDocument::CellMetrics PdfDocument::cellMetrics() const {
    CellMetrics c;
    c.em = emittedSize() / 5.0;
    if (metrics_.emAscent > 0) {
        c.ascent = c.em * metrics_.emAscent / 10000.0;
        c.descent = c.em * metrics_.emDescent / 10000.0;
        return c;
    }
    const int64_t em = int64_t(metrics_.ascent) + metrics_.descent - metrics_.internalLeading;
    if (em > 0) {
        c.ascent = c.em * metrics_.ascent / double(em);
        c.descent = c.em * metrics_.descent / double(em);
    }
    return c;
}

// The glyphs' horizontal scale. With sizes as cell heights (font-size mode
// 1) the face is asked for an average width of half the cell at 100 %, which
// the page's own text output reaches by scaling the face's own average
// width, unless the selection keeps the face's natural width; otherwise the
// width percent is the scale.
double PdfDocument::horizontalScale() const {
    const double k = fontWidth_ / 100.0;
    if (fontSizeMode_ != 1 || naturalWidth_ || metrics_.emAverageWidth <= 0 || metrics_.emAscent <= 0) return k;
    const double cellPerEm = (metrics_.emAscent + metrics_.emDescent) / 10000.0;
    return k * 0.5 * cellPerEm / (metrics_.emAverageWidth / 10000.0);
}

// The text matrix of one character whose cell has its top-left corner at
// (x, y), set as the page's own text output sets it: the baseline the face's
// ascent below the corner, the cell turned about the corner by the angle,
// the glyph slanted and scaled to the width first. A full-width character of
// a vertical face is turned a further quarter about its cell's centre;
// `advance` is its glyph's advance per 1000 em.
std::string PdfDocument::textMatrix(int32_t x, int32_t y, bool turned, int32_t advance) const {
    const CellMetrics c = cellMetrics();
    const double k = horizontalScale();
    // The glyph's origin in the line's own frame: along the baseline, and
    // down the cell from its top.
    double along = 0, down = c.ascent;
    if (turned) {
        const double width = advance / 1000.0 * c.em * k;
        along = width / 2 + (c.ascent - c.descent) / 2;
        down = (c.ascent + c.descent) / 2 + width / 2;
    }
    const double line = degreesToRadians(double(fontAngle_));
    const double X = x + along * std::cos(line) + down * std::sin(line);
    const double Y = y - along * std::sin(line) + down * std::cos(line);

    Matrix M;
    if (verticalFont_) {
        // Vertical writing mode sets the glyph by its vertical origin, half
        // its width across and 880 units above its own origin, before the
        // rest of the matrix acts.
        const double shift[3][3] = {{1, 0, 0}, {0, 1, 0}, {advance / 2000.0, 0.88, 1}};
        M.then(shift);
    }
    if (slantedByMatrix()) {
        const double shear[3][3] = {{1, 0, 0}, {0.33, 1, 0}, {0, 0, 1}};
        M.then(shear);
    }
    // A glyph from another face stands on its line's baseline, shifted as
    // the line's own glyphs are, whatever design of the other face it is.
    if (lineBoldShift_ ? *lineBoldShift_ : emboldened()) {
        const double shift[3][3] = {{1, 0, 0}, {0, 1, 0}, {kBoldShift, kBoldShift, 1}};
        M.then(shift);
    }
    if (k != 1) {
        const double scale[3][3] = {{k, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        M.then(scale);
    }
    if (vertical_ && !faceEmbedded_) {
        // A vertical CMap sets a glyph by its vertical origin, half its
        // width right of and 880 units above its own origin.
        const double width = turned ? 1.0 : 0.5;
        const double shift[3][3] = {{1, 0, 0}, {0, 1, 0}, {width / 2, 0.88, 1}};
        M.then(shift);
    }
    const int64_t angle = (int64_t(fontAngle_) + (turned ? 90 : 0)) % 360;
    if (angle != 0) {
        const double a = degreesToRadians(double(angle));
        const double rotation[3][3] = {
            {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
        M.then(rotation);
    }
    // The "Tf" size scales the whole matrix: the translation is given in
    // text space units of that size.
    const double size = c.em * 0.5;
    const double tx = pagePoints(X * 0.5), ty = pagePoints(pageHeight_ - Y * 0.5);
    const double numbers[6] = {
        M.m[0][0], M.m[0][1], M.m[1][0], M.m[1][1], M.m[2][0] * size + tx, M.m[2][1] * size + ty};
    std::string text;
    for (double n : numbers) {
        char number[kNumber3Size];
        formatNumber3(n, number);
        text += number;
        text += ' ';
    }
    return text;
}

int32_t PdfDocument::showText(int32_t x, int32_t y, std::string_view operand, int32_t charType, char16_t,
                              int32_t advance) {
    const bool turned = vertical_ != 0 && charType == 2;
    std::string piece = textMatrix(x, y, turned, advance > 0 ? advance : charType == 2 ? 1000 : 500);
    piece += "Tm\r\n";
    piece += operand;
    piece += "Tj\r\n";
    const int64_t s = fontSize_;

    const int32_t kind = fillKind_;
    const bool hatch = kind >= kFirstHatchKind && kind <= kLastHatchKind;
    const bool strokes = textOutline_ || boldByStroke();
    const bool filledToo = strokes && kind != kFillNone && !hatch;
    if (backgroundMode_ == 2 && hatch) {
        appendContent("BT\r\n");
        writeFillColor(background_.r, background_.g, background_.b, true);
        appendContent(piece);
        appendContent("ET\r\n");
    }
    if (kind != kFillNone) {
        if (hatch) {
            // The pattern colour lives inside its own saved state, so the fill
            // colour and its cache are the same afterwards as before.
            usePattern(kind);
            char r[kNumber3Size], g[kNumber3Size], b[kNumber3Size], text[96];
            formatColorComponent(pen_.r, r);
            formatColorComponent(pen_.g, g);
            formatColorComponent(pen_.b, b);
            std::snprintf(text, sizeof text, "q\r\nBT\r\n/Cs5 cs\r\n%s %s %s /P%d scn\r\n", r, g, b, kind);
            appendContent(text);
            appendContent(piece);
            appendContent("ET\r\nQ\r\n");
        } else {
            // Stroked text fills in the same text object, so that each
            // character is written once and reads back once.
            if (!strokes) appendContent("BT\r\n");
            if (kind == kFillSolid) {
                writeFillColor(text_.r, text_.g, text_.b, true);
            } else if (kind >= 2 && kind <= 5) {
                static constexpr int32_t kGreys[] = {64, 128, 192, 255};
                const int32_t grey = kGreys[kind - 2];
                writeFillColor(grey, grey, grey, true);
            } else {
                writeFillColor(0, 0, 0, true);
            }
            if (!strokes) {
                appendContent(piece);
                appendContent("ET\r\n");
            }
        }
    }
    if (strokes) {
        const bool outline = textOutline_ != 0;
        const PdfColor colour = outline ? stroke_ : text_;
        const double W = outline ? std::max(lineWidthCache_, 0) : 0;
        char width[kNumber3Size];
        if (outline && boldByStroke()) formatNumber3((double(s) / 1.5 + W) / 400, width);
        else if (outline) formatNumber3(W / 300, width);
        else if (boldStrokeRule_ == 0) formatNumber3((double(s) / 1.5) / 500, width);
        else formatDeviceX100(clampToInt(s + int64_t(W) + 1), width);
        char r[kNumber3Size], g[kNumber3Size], b[kNumber3Size], text[128];
        formatColorComponent(colour.r, r);
        formatColorComponent(colour.g, g);
        formatColorComponent(colour.b, b);
        appendContent("q\r\nBT\r\n");
        if (!outline) appendContent("[] 0 d\r\n");
        std::snprintf(text, sizeof text, "%s w\r\n%d Tr\r\n%s %s %s RG\r\n", width, filledToo ? 2 : 1, r, g, b);
        appendContent(text);
        appendContent(piece);
        appendContent("ET\r\nQ\r\n");
    }
    return 0;
}

int32_t PdfDocument::showCharA(int32_t x, int32_t y, const char *bytes, int32_t count, int16_t *result) {
    if ((count != 1 && count != 2) || !bytes) return -1;
    useCurrentFontA();
    const auto handedBack = static_cast<int16_t>(static_cast<int8_t>(bytes[0]));
    // Without a font on this page a "Tj" would break the content stream; the
    // character goes back to the caller instead.
    if (currentFont_ <= 0) return handBack(result, handedBack);
    char16_t units[4] = {};
    const int made = win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, bytes, count, units, 4);
    const char16_t ch = made > 0 ? units[0] : static_cast<uint8_t>(bytes[0]);
    const char16_t partner = made > 1 ? units[1] : u'\0';
    const std::u16string_view text(units, made > 0 ? static_cast<size_t>(made) : 0);
    const int32_t type = made > 0 ? placementType(ch) : count;
    if (faceEmbedded_) {
        if (made <= 0) return handBack(result, handedBack);
        const int32_t shown = showEmbeddedChar(x, y, units[0], partner, type, ch, handedBack, result);
        return shown == -1 ? showElsewhere(x, y, units[0], partner, type, handedBack, result) : shown;
    }
    char operand[16];
    const PdfFont *font = fontByNumber(currentFont_);
    const uint16_t code = count == 1 ? static_cast<uint8_t>(bytes[0])
                                     : static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 |
                                                             static_cast<uint8_t>(bytes[1]));
    if (font && font->standard) {
        // A standard font shows the characters of its own encoding; the
        // others come from the face the page image draws them with.
        const uint8_t byte = made == 1 ? winAnsiByte(units[0], font->symbolFont) : 0;
        if (byte == 0 && made > 0) return showElsewhere(x, y, units[0], partner, type, handedBack, result);
        if (byte == 0) return handBack(result, handedBack);
        std::snprintf(operand, sizeof operand, "<%02x>", byte);
        noteCodeShown(byte, 0, text);
    } else if (count == 1 && ((ch >= 0x20 && ch <= 0x7E) ||
                              (made > 0 && win::IsDBCSLeadByte(static_cast<uint8_t>(bytes[0]))))) {
        // ASCII goes through the UTF-16 entry: readers without the face draw
        // the code page CMap's space as a missing glyph and read its hyphen
        // as another character. A lead byte without its trail byte is no
        // code of the code page CMap: it goes as the character the code
        // page makes of it, as the page image shows it.
        return showCharW(x, y, &ch, 1, result);
    } else if (made <= 0) {
        return handBack(result, handedBack);
    } else if (!charFace(ch).own || codePageCid(code) == 0) {
        // Not in the face, or a code the code page CMap does not map: the
        // character goes on as the page image shows it.
        return showElsewhere(x, y, units[0], partner, type, handedBack, result);
    } else {
        std::snprintf(operand, sizeof operand, count == 1 ? "<%02x>" : "<%04x>", code);
        noteCodeShown(code, codePageCid(code, vertical_ != 0), text);
    }
    return showText(x, y, operand, type, ch);
}

int32_t PdfDocument::showCharW(int32_t x, int32_t y, const char16_t *units, int32_t count, int16_t *result) {
    if (count != 1 || !units) return -1;
    const char16_t first = units[0];
    // A surrogate pair is one character; a surrogate without its partner is
    // one the writer cannot show, and its neighbour stays a character of its
    // own.
    const char16_t partner = isHighSurrogate(first) && isLowSurrogate(units[1]) ? units[1] : u'\0';
    const bool pair = partner != 0;
    if ((isHighSurrogate(first) && !pair) || isLowSurrogate(first))
        return handBack(result, static_cast<int16_t>(first));
    useCurrentFontW();
    if (currentFont_ <= 0) return handBack(result, static_cast<int16_t>(units[0]));
    const char32_t c = pair ? 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(partner) - 0xDC00)
                            : first;
    const int32_t type = placementType(c);
    const auto handedBack = static_cast<int16_t>(first);
    if (faceEmbedded_) {
        const int32_t shown = showEmbeddedChar(x, y, first, partner, type, first, handedBack, result);
        return shown == -1 ? showElsewhere(x, y, first, partner, type, handedBack, result) : shown;
    }
    char operand[24];
    const PdfFont *font = fontByNumber(currentFont_);
    const std::u16string_view text(units, pair ? 2 : 1);
    if (font && font->standard) {
        const uint8_t byte = pair ? 0 : winAnsiByte(first, font->symbolFont);
        if (byte == 0) return showElsewhere(x, y, first, partner, type, handedBack, result);
        std::snprintf(operand, sizeof operand, "<%02x>", byte);
        noteCodeShown(byte, 0, text);
    } else if (!charFace(c).own || pair || !cidFontReaches(first)) {
        // Not in the face: the face the page image falls back on shows it; in
        // the face but not as the CID font shows it, or beyond the basic
        // plane (readers take no four-byte codes in ToUnicode maps): a subset
        // of the face.
        return showElsewhere(x, y, first, partner, type, handedBack, result);
    } else {
        std::snprintf(operand, sizeof operand, "<%04x>", first);
        noteCodeShown(first, unicodeCid(first, vertical_ != 0), text);
    }
    return showText(x, y, operand, type, first);
}

int32_t PdfDocument::drawTextRun(win::HDC__ *dc, int32_t x, int32_t y, const char *text, int32_t length) {
    textOutline_ = 0;
    fontBold_ = 0;
    fontItalic_ = 0;
    fontAngle_ = 0;
    vertical_ = 0;
    fillKind_ = kFillSolid;
    useCurrentFontA();
    if (!text) return 0;
    int64_t at = x;
    for (int32_t i = 0; i < length;) {
        const int32_t count = i + 1 < length && win::IsDBCSLeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1;
        const int32_t advance = measureCharA(dc, text + i, count);
        int16_t ignored = 0;
        showCharA(clampToInt(at), y, text + i, count, &ignored);
        at += advance;
        i += count;
    }
    return 0;
}

} // namespace pdf
