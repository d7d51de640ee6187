#include "text/text_box.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "core/device_kind.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_context.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"
#include "text/layout_units.h"
#include "text/line_break.h"
#include "text/line_render.h"
#include "text/text_pens.h"

namespace {

constexpr int32_t DOUBLE_RULE_STYLE = 6;
constexpr int32_t DOUBLE_RULE_GAP_MM100 = 50;

enum class Family { MultiByte2, Wide2, MultiByte1, Wide1 };

struct BoxCall {
    int32_t handle;
    JobContext *job;
    TextContext *tc;
    const TextAttributes *a;
    const TextAttributes2 *a2;
    const uint8_t *effects;
    int16_t outlineFlag;
    int32_t alignment;
};

// Twips position to output dot thousandths, with the label and section
// placement; worked out whole, so that a box starts where the form puts it
// on every output whatever its resolution.
int64_t posThousandths(const TextContext &tc, int32_t v, bool xAxis) {
    const int64_t o = xAxis ? tc.labelOffsetX : tc.labelOffsetY;
    const int64_t c1 = xAxis ? tc.originOffsetX : tc.originOffsetY;
    const int64_t c2 = xAxis ? tc.pageOffsetX : tc.pageOffsetY;
    return ((v + o) * tc.zoom * 10 + (c2 - c1) * 1000) * tc.outputDpi / 1440;
}

// The nearest whole dot.
int32_t posDots(const TextContext &tc, int32_t v, bool xAxis) {
    const int64_t t = posThousandths(tc, v, xAxis);
    return saturateToInt32((t >= 0 ? t + 500 : t - 499) / 1000);
}

// Tenths of a point to dot thousandths at the zoom.
int64_t sizeDots(const TextContext &tc, int64_t tenths) {
    const int64_t unit = tc.outputUnitsPerDot > 0 ? tc.outputUnitsPerDot : 1;
    return tenths * 200000 / unit * tc.zoom / 100;
}

struct RulePens {
    win::HPEN underline = nullptr, strike = nullptr;
    win::HGDIOBJ old1 = nullptr, old2 = nullptr;
    bool selected = false;
    int32_t underlineWidth = 0, strikeWidth = 0;
    int32_t underlineStyle = 0, strikeStyle = 0;
};

win::HPEN makeRulePen(const TextContext &tc, const TextAttributes &a, int32_t code, int32_t *width,
                      int32_t *style) {
    // A code the table does not list keeps these: a one-dot solid line, so
    // that its text is still drawn, ruled.
    int32_t mm = 0, penStyle = 0;
    ruledLineStyle(code, &mm, &penStyle);
    *width = saturateToInt32((static_cast<int64_t>(mm100ToDevice(mm, tc.outputDpi)) * tc.zoom + 99) / 100);
    *style = penStyle;
    return win::CreatePen(penStyle, *width, tc.colorOutput ? a.textColor : 0);
}

void strokeRule(const BoxCall &c, int x1, int y1, int x2, int y2) {
    devMoveToEx(c.handle, c.tc->outputDc, x1, y1);
    devLineTo(c.handle, c.tc->outputDc, x2, y2);
    if (isPdf(*c.job)) pdfStrokePath(c.job->pdfDocument);
}

void preparePdfRule(const BoxCall &c, int32_t width, int32_t style) {
    if (!isPdf(*c.job)) return;
    pdfSetStrokeColor(c.job->pdfDocument, c.a->textColor);
    pdfSetLineWidth(c.job->pdfDocument, width * 100);
    pdfSetDashStyle(c.job->pdfDocument, style);
}

// The line renderers of each kind of text.
template <class Char> struct LineRenderers;
template <> struct LineRenderers<char> {
    static constexpr auto version2 = drawTextLine2A;
    static constexpr auto version1 = drawTextLineA;
};
template <> struct LineRenderers<char16_t> {
    static constexpr auto version2 = drawTextLine2W;
    static constexpr auto version1 = drawTextLineW;
};

// The steps of one text box, in the order runBox runs them, and what they
// hand on to each other. W, H, Wk, Hk, g, the pitch and the names ending in
// L are layout units; the other positions and sizes are dot thousandths.
template <class Char> class BoxRun {
public:
    BoxRun(BoxCall &call, Family kind, const Char *boxText)
        : c(call), job(*call.job), tc(*call.tc), a(*call.a), family(kind), text(boxText), pdf(isPdf(job)),
          printerOrPdf(isPrinterOrPdf(job)), wide(kind == Family::Wide2 || kind == Family::Wide1),
          v2(kind == Family::MultiByte2 || kind == Family::Wide2), vertical(isVerticalDirection(a.direction)),
          outputDc(tc.outputDc) {}

    // The barcode face prints the whole text at the box's corner as one
    // run; true when it did.
    bool drawInBarcodeFace() {
        if constexpr (sizeof(Char) == 1) {
            if (!job.barcodeFaceFlag) return false;
            // The page bitmap that a PDF page's picture is cut from takes
            // the font too.
            if (printerOrPdf) devSelectObject(c.handle, outputDc, tc.outputFont);
            const int32_t x = posDots(tc, a.x, true), y = posDots(tc, a.y, false);
            const int32_t n = static_cast<int32_t>(std::strlen(text));
            // Through the device layer, so that printer pages and page
            // bitmaps get it; a PDF page takes it as a picture, the bars
            // staying exact.
            devTextOutA(c.handle, outputDc, x, y, text, n);
            if (pdf && n > 0) {
                win::SIZE e{0, 0};
                win::GetTextExtentPoint32A(outputDc, text, n, &e);
                capturePdfPicture(c.handle, x, y, e.cx, e.cy, 1);
            }
            return true;
        } else {
            return false;
        }
    }

    // The PDF face of the text's kind, the measuring font of version-2
    // boxes, and whether the lines are UTF-16.
    void selectFaces() {
        if (pdf) {
            if (family == Family::MultiByte2) pdfUseFontA(job.pdfDocument);
            else if (wide) pdfUseFontW(job.pdfDocument);
        }
        if (printerOrPdf && v2) win::SelectObject(tc.measureDc, tc.measureFont);
        tc.utf16Text = wide ? 1 : 0;
    }

    // Pitch by byte and script gaps apply to vertical lines in a vertical
    // face that are not spread.
    void setVerticalLayout() {
        tc.verticalLayout = tc.verticalFace == 1 && a.direction == 1 && c.alignment != 3 ? 1 : 0;
    }

    // The room of a line (of a column), grown by half a character for a
    // single line off the screen; the pitch and the indent.
    void layoutSizes() {
        W = twipsToLayout(tc, a.width);
        H = twipsToLayout(tc, a.height);
        columns = a.columns >= 2 && a.columns <= 5 ? a.columns : 1;
        g = pointsToLayout(tc, a.columnGap);
        // Layout lengths saturate at the 32-bit range; sums of them are worked
        // in 64 bits.
        if (columns > 1) {
            int32_t &room = vertical ? H : W;
            room = saturateToInt32((int64_t{room} - int64_t{columns - 1} * g) / columns);
        }
        Wk = W;
        Hk = H;
        if (a.lineMode >= 2 && !isWindow(job)) {
            const int32_t half = tenthPointsToLayout(tc, a.size) / 2;
            if (vertical) H = saturateToInt32(int64_t{H} + half);
            else
                W = saturateToInt32(int64_t{W} + (a.widthPercent != 100 ? int64_t{half} * a.widthPercent / 100
                                                                        : int64_t{half}));
        }
        pitch = pointsToLayout(tc, pitchPoints(a.charPitch));
        indentL = pointsToLayout(tc, a.indent);
        indentD = static_cast<int64_t>(a.indent) * 2000000 / unitsPerDot() * tc.zoom / 100;
    }

    // The text cut into lines by the breaker of its family.
    void splitText() {
        static_assert(MAX_TEXT_LINES == 1000);
        second = currentSecondDc(c.handle);
        if constexpr (sizeof(Char) == 1) {
            count = splitLinesA(outputDc, v2 ? second : tc.measureDc, tc, W, H, pitch, indentL, a, a.wordWrap,
                                a.kinsoku, 1, text, lines);
        } else {
            if (family == Family::Wide2)
                count = splitLinesW(c.handle, outputDc, second, tc, W, H, pitch, indentL, a, a.wordWrap,
                                    a.kinsoku, 1, text, lines);
            else
                count = splitLinesW1(outputDc, tc.measureDc, tc, W, H, pitch, indentL, a, a.wordWrap, a.kinsoku,
                                     1, text, lines);
        }
        count = std::clamp(count, 0, MAX_TEXT_LINES);
    }

    // The character size, half width and the two advances: a1 half the step
    // across lines of vertical text (along horizontal lines), a2 the step
    // between horizontal lines (along vertical ones).
    void measureCharacters() {
        const int32_t wp = a.widthPercent;
        size = sizeDots(tc, a.size);
        int64_t hs = a.size / 2;
        if (wp != 100) hs = hs * wp / 100;
        hw = static_cast<int64_t>(a.size) * 200000 / unitsPerDot() / 2 * tc.zoom / 100;
        if (wp != 100) hw = hw * wp / 100;
        const int64_t cp = static_cast<int64_t>(pitchPoints(a.charPitch)) * 10;
        const int64_t lp = static_cast<int64_t>(pitchPoints(a.linePitch)) * 10;
        const int64_t a1Arg = vertical ? hs + lp : hs + cp;
        const int64_t a2Arg = vertical ? a.size + cp : a.size + lp;
        a1 = sizeDots(tc, a1Arg);
        a2 = sizeDots(tc, a2Arg);
        a1L = tenthPointsToLayout(tc, saturateToInt32(a1Arg));
        a2L = tenthPointsToLayout(tc, saturateToInt32(a2Arg));
        sizeL = tenthPointsToLayout(tc, a.size);
    }

    // The box inside its margins.
    void placeBox() {
        X0 = posThousandths(tc, a.x, true) +
             static_cast<int64_t>(mm100ToDevice(a.marginX * 10, tc.outputDpi)) * tc.zoom / 100 * 1000;
        Y0 = posThousandths(tc, a.y, false) +
             static_cast<int64_t>(mm100ToDevice(a.marginY * 10, tc.outputDpi)) * tc.zoom / 100 * 1000;
        Wd = static_cast<int64_t>(tc.zoom) * a.width / 100 * tc.outputDpi / 1440 * 1000;
        Hd = static_cast<int64_t>(tc.zoom) * a.height / 100 * tc.outputDpi / 1440 * 1000;
    }

    // The item clip rectangle, with room for the characters that stand out
    // of the box by line mode; the clip region when text is clipped.
    void clipToItem() {
        int64_t cl, ct, cr, cb;
        if (vertical) {
            ct = Y0 - 2 * a2;
            cb = Y0 + Hd + 2 * a2;
            if (a.lineMode == 1) {
                cl = X0 - a1;
                cr = X0 + Wd;
            } else {
                cl = a.lineMode == 4 ? X0 - a1 / 2 : X0;
                cr = X0 + Wd + a1;
            }
        } else {
            cl = X0 - 2 * a1;
            cr = X0 + Wd + 2 * a1;
            if (a.lineMode == 1) {
                ct = Y0;
                cb = Y0 + Hd + a2;
            } else {
                ct = Y0 - a2;
                cb = a.lineMode == 4 ? Y0 + Hd + a2 / 2 : Y0 + Hd;
            }
        }
        clip = tc.clipTextToBox == 1;
        if (!clip) return;
        win::HRGN region = win::CreateRectRgn(saturateToInt32(cl / 1000), saturateToInt32(ct / 1000),
                                              saturateToInt32(cr / 1000), saturateToInt32(cb / 1000));
        if (region) {
            devSelectClipRgn(c.handle, outputDc, region);
            win::DeleteObject(region);
        }
    }

    // Line mode 1 starts at the bottom (horizontal) or the left (vertical);
    // vertical text otherwise at the right edge.
    void placeFirstLine() {
        firstX = X0;
        firstY = Y0;
        if (!vertical) {
            if (a.lineMode == 1) firstY = Y0 + Hd - size;
        } else if (a.lineMode != 1) {
            firstX = X0 + Wd - 2 * hw;
        }
    }

    // The underline and strike-line pens; false when one cannot be made
    // (the box then draws none of its lines).
    bool makeRulePens() {
        bool made = true;
        if (a.underlineStyle != 0) {
            pens.underline = makeRulePen(tc, a, a.underlineStyle, &pens.underlineWidth, &pens.underlineStyle);
            if (pens.underline) {
                devSelectPair(c.handle, outputDc, pens.underline, &pens.old1, &pens.old2);
                pens.selected = true;
            } else {
                made = false;
            }
            underlineOffset = saturateToInt32(
                static_cast<int64_t>(mm100ToDevice(a.underlineOffset * 10 - 500, tc.outputDpi)) * tc.zoom /
                100);
        }
        if (made && a.strikeStyle != 0) {
            pens.strike = makeRulePen(tc, a, a.strikeStyle, &pens.strikeWidth, &pens.strikeStyle);
            if (!pens.strike) made = false;
        }
        twinGap = saturateToInt32(static_cast<int64_t>(mm100ToDevice(DOUBLE_RULE_GAP_MM100, tc.outputDpi)) *
                                  tc.zoom / 100);
        return made;
    }

    // Column sizes in dots; line mode 1 fills the columns from the last.
    void startColumns() {
        colW = static_cast<int64_t>(Wk) / 100 * tc.outputDpi / 23040 * tc.zoom;
        colH = static_cast<int64_t>(Hk) / 100 * tc.outputDpi / 23040 * tc.zoom;
        gapD = static_cast<int64_t>(g) / 100 * tc.outputDpi / 23040 * tc.zoom;
        if (a.lineMode == 1 && columns > 1) column = columns - 1;
        startColumn();
    }

    // Every line at its place with its ruled lines; line modes 2-4 draw the
    // first line only.
    void drawLines() {
        textLength = 0;
        while (text[textLength]) ++textLength;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t length = std::clamp(lines[i], 0, textLength - position);
            const Char after = position + length < textLength ? text[position + length] : Char(0);
            const int32_t paragraphEnd = after == Char('\r') || after == Char(0) ? 1 : 0;
            if (columns > 1 && columnIsFull()) {
                F = 0;
                column += a.lineMode == 1 ? -1 : 1;
                startColumn();
            }
            drawLine(length, paragraphEnd);
            if (a.lineMode >= 2) break;
            stepToNextLine(length);
        }
    }

    void releaseRulePens() {
        if (pens.selected) devRestorePair(c.handle, outputDc, pens.old1, pens.old2);
        if (pens.underline) win::DeleteObject(pens.underline);
        if (pens.strike) win::DeleteObject(pens.strike);
    }

    void removeClip() {
        if (clip) devSelectClipRgn(c.handle, outputDc, nullptr);
    }

    // Printer and PDF pages measure with the measuring font again.
    void restoreMeasureFont() {
        if (!printerOrPdf) return;
        if (family == Family::MultiByte1 || family == Family::Wide1)
            win::SelectObject(outputDc, tc.measureFont);
        else devSelectObject(c.handle, outputDc, tc.measureFont);
    }

private:
    int64_t unitsPerDot() const { return tc.outputUnitsPerDot > 0 ? tc.outputUnitsPerDot : 1; }

    // The first position of the current column.
    void startColumn() {
        colX = firstX;
        colY = firstY;
        if (vertical) colY += (colH + gapD) * column;
        else colX += (colW + gapD) * column;
        x = colX;
        y = colY;
    }

    bool columnIsFull() const { return vertical ? 3 * sizeL / 2 + 2 * F * a1L > Wk : F * a2L + sizeL > Hk; }

    void drawLine(int32_t length, int32_t paragraphEnd) {
        int32_t lineW = Wk, lineH = Hk;
        int64_t lx = x, ly = y;
        indentLine(&lx, &ly, &lineW, &lineH);
        placeSingleLine(&lx, &ly);
        drawLineText(saturateToInt32(lx), saturateToInt32(ly), lineW, lineH, length, paragraphEnd);
        characterNumber += length;
        drawUnderline();
        drawStrikeLine();
    }

    // A paragraph's first line (indent above 0) or its other lines (below
    // 0) start further on and are shorter.
    void indentLine(int64_t *lx, int64_t *ly, int32_t *lineW, int32_t *lineH) const {
        if (!((a.indent > 0 && paragraphStart == 1) || (a.indent < 0 && paragraphStart != 1))) return;
        const int64_t iL = std::abs(int64_t{indentL});
        const int64_t iD = std::abs(indentD);
        int32_t *shortened = a.direction == 0 || a.direction == 2 ? lineW : lineH;
        *shortened = saturateToInt32(*shortened - iL);
        if (a.direction == 0) *lx += iD;
        else if (a.direction == 1) *ly += iD;
    }

    // Line mode 3 centres the single line across the box, 4 puts it at the
    // far side.
    void placeSingleLine(int64_t *lx, int64_t *ly) const {
        if (a.lineMode == 3) {
            if (vertical) *lx += a1 - (Wd - a1) / 2;
            else *ly += (Hd - a2) / 2;
        } else if (a.lineMode == 4) {
            if (vertical) *lx += 2 * a1 - Wd;
            else *ly += Hd - a2;
        }
    }

    void drawLineText(int32_t X, int32_t Y, int32_t lineW, int32_t lineH, int32_t length,
                      int32_t paragraphEnd) {
        const Char *lineText = text + position;
        if (v2)
            LineRenderers<Char>::version2(c.handle, outputDc, second, X, Y, lineW, lineH, pitch, *c.a2,
                                          c.effects, a.wordWrap, a.kinsoku, 1, paragraphStart, paragraphEnd,
                                          c.outlineFlag, tc, box, length, lineText,
                                          static_cast<int16_t>(characterNumber), c.alignment);
        else
            LineRenderers<Char>::version1(c.handle, outputDc, second, X, Y, lineW, lineH, pitch, a, a.wordWrap,
                                          a.kinsoku, 1, paragraphStart, paragraphEnd, c.outlineFlag, tc, box,
                                          length, lineText);
    }

    // Under a horizontal line, left of a vertical one; style 6 doubles it.
    void drawUnderline() {
        if (!pens.underline) return;
        if (pens.strike) devSelectObject(c.handle, outputDc, pens.underline);
        preparePdfRule(c, pens.underlineWidth, pens.underlineStyle);
        const int32_t d = twinGap;
        if (vertical) {
            strokeRule(c, box.startX - underlineOffset, box.startY, box.startX - underlineOffset, box.endY);
            if (a.underlineStyle == DOUBLE_RULE_STYLE)
                strokeRule(c, box.startX - 2 * d - underlineOffset, box.startY,
                           box.startX - 2 * d - underlineOffset, box.endY);
        } else {
            strokeRule(c, box.startX, box.endY + underlineOffset, box.endX, box.endY + underlineOffset);
            if (a.underlineStyle == DOUBLE_RULE_STYLE)
                strokeRule(c, box.startX, box.endY + 2 * d + underlineOffset, box.endX,
                           box.endY + 2 * d + underlineOffset);
        }
    }

    // Through the middle of the line box; style 6 draws two lines around it.
    void drawStrikeLine() {
        if (!pens.strike) return;
        if (!pens.selected) {
            devSelectPair(c.handle, outputDc, pens.strike, &pens.old1, &pens.old2);
            pens.selected = true;
        } else {
            devSelectObject(c.handle, outputDc, pens.strike);
        }
        preparePdfRule(c, pens.strikeWidth, pens.strikeStyle);
        const bool twin = a.strikeStyle == DOUBLE_RULE_STYLE;
        const int32_t d = twinGap;
        if (vertical) {
            const int mid = (box.startX + box.endX) / 2;
            if (twin) {
                strokeRule(c, mid - d, box.startY, mid - d, box.endY);
                strokeRule(c, mid + d, box.startY, mid + d, box.endY);
            } else {
                strokeRule(c, mid, box.startY, mid, box.endY);
            }
        } else {
            const int mid = (box.startY + box.endY) / 2;
            if (twin) {
                strokeRule(c, box.startX, mid - d, box.endX, mid - d);
                strokeRule(c, box.startX, mid + d, box.endX, mid + d);
            } else {
                strokeRule(c, box.startX, mid, box.endX, mid);
            }
        }
    }

    // Past the line and a hard break after it (a CR with its LF); the next
    // line one step on in the column.
    void stepToNextLine(int32_t length) {
        position += length;
        if (position < textLength && text[position] == Char('\r')) {
            paragraphStart = 1;
            ++position;
            if (position < textLength && text[position] == Char('\n')) ++position;
        } else {
            paragraphStart = 0;
        }
        ++F;
        const bool forward = a.lineMode != 1;
        if (vertical) x = forward ? colX - 2 * F * a1 : colX + 2 * F * a1;
        else y = forward ? colY + F * a2 : colY - F * a2;
    }

    BoxCall &c;
    JobContext &job;
    TextContext &tc;
    const TextAttributes &a;
    const Family family;
    const Char *const text;
    const bool pdf, printerOrPdf, wide, v2, vertical;
    const win::HDC outputDc;

    int32_t W = 0, H = 0, Wk = 0, Hk = 0; // room of a line; Wk, Hk without the single-line growth
    int32_t columns = 1, g = 0;           // columns and their gap
    int32_t pitch = 0, indentL = 0;
    int64_t indentD = 0;
    win::HDC second = nullptr;
    int32_t lines[MAX_TEXT_LINES] = {};
    int32_t count = 0;
    int64_t size = 0, hw = 0, a1 = 0, a2 = 0, a1L = 0, a2L = 0, sizeL = 0;
    int64_t X0 = 0, Y0 = 0, Wd = 0, Hd = 0;
    bool clip = false;
    int64_t firstX = 0, firstY = 0;
    RulePens pens;
    int32_t underlineOffset = 0, twinGap = 0;
    int64_t colW = 0, colH = 0, gapD = 0;
    int32_t column = 0;
    int64_t colX = 0, colY = 0, x = 0, y = 0;
    LineBox box;
    int32_t textLength = 0, position = 0, F = 0, paragraphStart = 1, characterNumber = 0;
};

template <class Char> int32_t runBox(BoxCall &c, Family family, const Char *text) {
    BoxRun<Char> box(c, family, text);
    if (box.drawInBarcodeFace()) return 0;
    box.selectFaces();
    box.setVerticalLayout();
    box.layoutSizes();
    box.splitText();
    box.measureCharacters();
    box.placeBox();
    box.clipToItem();
    box.placeFirstLine();
    if (box.makeRulePens()) {
        box.startColumns();
        box.drawLines();
    }
    box.releaseRulePens();
    box.removeClip();
    box.restoreMeasureFont();
    return 0;
}

template <class Char> int32_t guardedBox(int32_t handle, TextContext &context, const TextAttributes &a,
                                         const TextAttributes2 *a2, const uint8_t *effects, int16_t outlineFlag,
                                         const Char *text, int32_t alignment, Family family) {
    JobContext *job = lookupJobContext(handle);
    if (!job || !text) return -2;
    BoxCall c{handle, job, &context, &a, a2, effects, outlineFlag, alignment};
    try {
        return runBox(c, family, text);
    } catch (const std::exception &) {
        return -2;
    }
}

} // namespace

int32_t drawTextBox2A(int32_t handle, TextContext &context, const TextAttributes2 &attributes,
                      const uint8_t *effects, int16_t outlineFlag, const char *text, int32_t alignment) {
    return guardedBox(handle, context, attributes.base, &attributes, effects, outlineFlag, text, alignment,
                      Family::MultiByte2);
}

int32_t drawTextBox2W(int32_t handle, TextContext &context, const TextAttributes2 &attributes,
                      const uint8_t *effects, int16_t outlineFlag, const char16_t *text, int32_t alignment) {
    return guardedBox(handle, context, attributes.base, &attributes, effects, outlineFlag, text, alignment,
                      Family::Wide2);
}

int32_t drawTextBoxA(int32_t handle, TextContext &context, const TextAttributes &attributes,
                     int16_t outlineFlag, const char *text) {
    return guardedBox(handle, context, attributes, nullptr, nullptr, outlineFlag, text, attributes.alignment,
                      Family::MultiByte1);
}

int32_t drawTextBoxW(int32_t handle, TextContext &context, const TextAttributes &attributes,
                     int16_t outlineFlag, const char16_t *text) {
    return guardedBox(handle, context, attributes, nullptr, nullptr, outlineFlag, text, attributes.alignment,
                      Family::Wide1);
}
