// Text output: each character is its own text object with a matrix carrying
// position, rotation, italic slant and width scale, filled by the fill kind
// and stroked again for bold or outlined text.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "pdf/pdf_char_classes.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_number_format.h"
#include "platform/win_kernel.h"
#include "text/text_chars.h"

namespace pdf {
namespace {

struct Point {
    double x, y;
};

// (px cos a + py sin a, -px sin a + py cos a)
Point turn(double px, double py, double degrees) {
    const double a = degreesToRadians(degrees);
    return {px * std::cos(a) + py * std::sin(a), -px * std::sin(a) + py * std::cos(a)};
}

struct IntPoint {
    int64_t x, y;
};
int64_t truncated(double v) { return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18)); }
IntPoint turnTruncated(double px, double py, double degrees) {
    Point p = turn(px, py, degrees);
    return {truncated(p.x), truncated(p.y)};
}

// Numbers written by the formatters read back without the locale.
double parseNumber(const char *text) {
    double value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

struct Matrix {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    // this := t x this
    void apply(const double t[3][3]) {
        double r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = t[i][0] * m[0][j] + t[i][1] * m[1][j] + t[i][2] * m[2][j];
        std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
    }
};

int32_t clampToInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Placement products of extreme sizes and widths outgrow 64 bits; they are
// worked wide and brought back to a position the page can hold.
using Wide = __int128;
int64_t narrow(Wide v) { return static_cast<int64_t>(std::clamp<Wide>(v, INT32_MIN, INT32_MAX)); }

} // namespace

int32_t PdfDocument::showText(int32_t x, int32_t y, std::string_view operand, int32_t charType, char16_t ch) {
    const int64_t L = fontAngle_, s = fontSize_, w = fontWidth_;
    const bool V = vertical_ != 0;
    const int32_t t = charType;
    const bool external = t == 2 && isExternalCharW(ch);

    int64_t A = L;
    if (V) {
        if (t == 2) {
            A = L - 270;
            if (A < 0) A += 360;
            if (A >= 360) A -= 360;
        }
        if (isVerticalRotatedChar(ch)) {
            A += 270;
            if (A >= 360) A -= 360;
        }
    }
    const int32_t N = verticalPunctClassW(ch);

    bool upright;
    if (external) upright = false;
    else if (fontSizeMode_ == 1 || N != 0) upright = true;
    else if (V) upright = false;
    else upright = L == 0 && w >= 90 && w <= 110;

    int64_t X = x, Y = y;
    if (upright) {
        const Wide sum = Wide(metrics_.ascent) + metrics_.descent;
        const Wide B = sum != 0 ? (Wide(s) * metrics_.ascent / sum) * metrics_.typoAscender / 1000 : 0;
        Y = narrow((5 * Wide(y) + B) / 5);
    } else if (t == 2 && V) {
        const Wide R = ((Wide(s) * w / 100) * 100) / 120;
        const double px = double(s * 120 / 100), py = double(-R);
        int64_t S = L + 90 + (N != 0 ? 90 : 0);
        if (S >= 360) S -= 360;
        const IntPoint p270 = turnTruncated(px, py, 270), pS = turnTruncated(px, py, double(S));
        const Wide dx = ((Wide(p270.x) - pS.x) * 1000) / 2, dy = ((Wide(pS.y) - p270.y) * 1000) / 2;
        X = narrow(x + (dx / 5) / 1000);
        Y = narrow(y - (dy / 5) / 1000);
    } else if (t == 2) {
        const IntPoint p = turnTruncated(0, double(-(s * 80 / 90)), double(L));
        X = narrow(x + ((-1000 * Wide(p.x)) / 5) / 1000);
        Y = narrow(y - ((1000 * Wide(p.y)) / 5) / 1000);
    } else {
        int64_t turnAngle = L;
        if (turnAngle >= 360) turnAngle -= 360;
        const double d = double(s * 90 / 100);
        const Point first = turn(0, d, double(turnAngle)), second = turn(0, 0, double(turnAngle));
        const int64_t ox = truncated((second.x - first.x) * 1000);
        const int64_t oy = truncated((second.y - first.y) * 1000);
        X = x - (ox / 5) / 1000;
        Y = y - (oy / 5) / 1000;
    }

    char xs[kNumber3Size], ys[kNumber3Size];
    formatDeviceX(clampToInt(X), xs);
    formatDeviceY(clampToInt(Y), ys);
    Matrix M;
    M.m[2][0] = parseNumber(xs);
    M.m[2][1] = parseNumber(ys);
    const bool simple = fontSizeMode_ == 1 || (!V && L == 0 && w >= 95 && w <= 105);
    if (simple) M.m[0][0] = double(w) / 100;
    if (fontItalic_) {
        const double shear[3][3] = {{1, 0, 0}, {0.33, 1, 0}, {0, 0, 1}};
        M.apply(shear);
    }
    if (A != 0) {
        const double a = degreesToRadians(double(A));
        const double rotation[3][3] = {
            {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
        M.apply(rotation);
    }
    if (!simple && w != 100) {
        const double k = double(w) / 100;
        const double scaleV[3][3] = {{1, 0, 0}, {0, k, 0}, {0, 0, 1}};
        const double scaleH[3][3] = {{k, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        M.apply(t == 2 && V ? scaleV : scaleH);
    }
    const double numbers[6] = {M.m[0][0], M.m[0][1], M.m[1][0], M.m[1][1], M.m[2][0], M.m[2][1]};
    std::string piece;
    for (double n : numbers) {
        char text[kNumber3Size];
        formatNumber3(n, text);
        piece += text;
        piece += ' ';
    }
    piece += "Tm\r\n";
    piece += operand;
    piece += "Tj\r\n";

    const int32_t kind = fillKind_;
    const bool hatch = kind >= kFirstHatchKind && kind <= kLastHatchKind;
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
            appendContent("BT\r\n");
            if (kind == kFillSolid) {
                writeFillColor(text_.r, text_.g, text_.b, true);
            } else if (kind >= 2 && kind <= 5) {
                static constexpr int32_t kGreys[] = {64, 128, 192, 255};
                const int32_t grey = kGreys[kind - 2];
                writeFillColor(grey, grey, grey, true);
            } else {
                writeFillColor(0, 0, 0, true);
            }
            appendContent(piece);
            appendContent("ET\r\n");
        }
    }
    if (textOutline_ || fontBold_) {
        const bool outline = textOutline_ != 0;
        const PdfColor colour = outline ? stroke_ : text_;
        const double W = outline ? std::max(lineWidthCache_, 0) : 0;
        char width[kNumber3Size];
        if (outline && fontBold_) formatNumber3((double(s) / 1.5 + W) / 400, width);
        else if (outline) formatNumber3(W / 300, width);
        else if (boldStrokeRule_ == 0) formatNumber3((double(s) / 1.5) / 500, width);
        else formatDeviceX100(clampToInt(s + int64_t(W) + 1), width);
        char r[kNumber3Size], g[kNumber3Size], b[kNumber3Size], text[128];
        formatColorComponent(colour.r, r);
        formatColorComponent(colour.g, g);
        formatColorComponent(colour.b, b);
        appendContent("q\r\nBT\r\n");
        if (!outline) appendContent("[] 0 d\r\n");
        std::snprintf(text, sizeof text, "%s w\r\n1 Tr\r\n%s %s %s RG\r\n", width, r, g, b);
        appendContent(text);
        appendContent(piece);
        appendContent("ET\r\nQ\r\n");
    }
    return 0;
}

int32_t PdfDocument::showCharA(int32_t x, int32_t y, const char *bytes, int32_t count, int16_t *result) {
    if ((count != 1 && count != 2) || !bytes) return -1;
    useCurrentFontA();
    // Without a font on this page a "Tj" would break the content stream; the
    // character goes back to the caller instead.
    if (currentFont_ <= 0) {
        if (result) *result = static_cast<int16_t>(static_cast<int8_t>(bytes[0]));
        return -1;
    }
    char16_t units[4] = {};
    const int made = win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, bytes, count, units, 4);
    const char16_t ch = made > 0 ? units[0] : static_cast<uint8_t>(bytes[0]);
    if (faceEmbedded_) {
        const auto handedBack = static_cast<int16_t>(static_cast<int8_t>(bytes[0]));
        if (made <= 0) {
            if (result) *result = handedBack;
            return -1;
        }
        return showEmbeddedChar(x, y, units[0], made > 1 ? units[1] : u'\0', count, ch, handedBack, result);
    }
    char operand[16];
    if (count == 1) std::snprintf(operand, sizeof operand, "<%02x>", static_cast<uint8_t>(bytes[0]));
    else
        std::snprintf(operand, sizeof operand, "<%02x%02x>", static_cast<uint8_t>(bytes[0]),
                      static_cast<uint8_t>(bytes[1]));
    return showText(x, y, operand, count, ch);
}

int32_t PdfDocument::showCharW(int32_t x, int32_t y, const char16_t *units, int32_t count, int16_t *result) {
    if (count != 1 || !units) return -1;
    useCurrentFontW();
    if (currentFont_ <= 0) {
        if (result) *result = static_cast<int16_t>(units[0]);
        return -1;
    }
    // The backslash of the Japanese code page is the yen sign; the caller's
    // text is left as it is.
    char16_t first = units[0] == 0x005C ? char16_t(0x00A5) : units[0];
    const int32_t type = isFullWidthW(first) ? 2 : 1;
    if (faceEmbedded_)
        return showEmbeddedChar(x, y, first, isHighSurrogate(first) ? units[1] : u'\0', type, first,
                                static_cast<int16_t>(first), result);
    char operand[24];
    const PdfFont *font = fontByNumber(currentFont_);
    if (font && font->standard) {
        const uint8_t code = winAnsiByte(first, font->symbolFont);
        if (code == 0) {
            if (result) *result = static_cast<int16_t>(first);
            return -1;
        }
        std::snprintf(operand, sizeof operand, "<%02x>", code);
    } else if (isHighSurrogate(first)) {
        std::snprintf(operand, sizeof operand, "<%04x%04x>", first, units[1]);
    } else {
        std::snprintf(operand, sizeof operand, "<%04x>", first);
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
