#include "text/text_box.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "platform/win.h"
#include "text/layout_units.h"
#include "text/line_break.h"
#include "text/line_render.h"
#include "pdf/pdf_facade.h"
#include "text/text_context.h"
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

// Twips position to output dots, with the label and section placement.
int32_t posDots(const TextContext &tc, int32_t v, bool xAxis) {
    const int64_t o = xAxis ? tc.labelOffsetX : tc.labelOffsetY;
    const int64_t c1 = xAxis ? tc.originOffsetX : tc.originOffsetY;
    const int64_t c2 = xAxis ? tc.pageOffsetX : tc.pageOffsetY;
    return saturateToInt32(((v + o) * tc.zoom / 100 - c1 + c2) * tc.outputDpi / 1440);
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
    int32_t mm = 0, penStyle = 0;
    if (ruledLineStyle(code, &mm, &penStyle) != 0) return nullptr;
    *width = saturateToInt32((static_cast<int64_t>(mm100ToDevice(mm, tc.outputDpi)) * tc.zoom + 99) / 100);
    *style = penStyle;
    return win::CreatePen(penStyle, *width, tc.colorOutput ? a.textColor : 0);
}

void strokeRule(const BoxCall &c, int x1, int y1, int x2, int y2) {
    devMoveToEx(c.handle, c.tc->outputDc, x1, y1);
    devLineTo(c.handle, c.tc->outputDc, x2, y2);
    if (c.job->deviceKind == DEVICE_PDF) pdfStrokePath(c.job->pdfDocument);
}

void preparePdfRule(const BoxCall &c, int32_t width, int32_t style) {
    if (c.job->deviceKind != DEVICE_PDF) return;
    pdfSetStrokeColor(c.job->pdfDocument, c.a->textColor);
    pdfSetLineWidth(c.job->pdfDocument, width * 100);
    pdfSetDashStyle(c.job->pdfDocument, style);
}

template <class Char>
int32_t runBox(BoxCall &c, Family family, const Char *text) {
    JobContext &job = *c.job;
    TextContext &tc = *c.tc;
    const TextAttributes &a = *c.a;
    const bool pdf = job.deviceKind == DEVICE_PDF;
    const bool printerOrPdf = pdf || job.deviceKind == DEVICE_PRINTER;
    const bool wide = family == Family::Wide2 || family == Family::Wide1;
    const bool v2 = family == Family::MultiByte2 || family == Family::Wide2;
    const win::HDC outputDc = tc.outputDc;

    // 1. The barcode face: the whole text at the box's corner, as one run.
    if constexpr (sizeof(Char) == 1) {
        if (job.barcodeFaceFlag) {
            if (printerOrPdf) win::SelectObject(outputDc, tc.outputFont);
            const int32_t x = posDots(tc, a.x, true), y = posDots(tc, a.y, false);
            const int32_t n = static_cast<int32_t>(std::strlen(text));
            // Through the device layer, so that printer pages and page
            // bitmaps get it; a PDF page takes it as a picture, the bars
            // staying exact.
            devTextOutA(c.handle, outputDc, x, y, text, n);
            if (pdf && n > 0) {
                win::SIZE e{0, 0};
                win::GetTextExtentPoint32A(outputDc, text, n, &e);
                job.rasterBox = RASTER_BOX_EMPTY;
                job.pdfCaptureActive = 1;
                growRasterBox(c.handle, x, y, e.cx, e.cy, 1);
                endRasterItem(c.handle);
                job.pdfCaptureActive = 0;
                job.rasterBox = RASTER_BOX_EMPTY;
            }
            return 0;
        }
    }

    // 2. Faces and measuring fonts.
    if (pdf) {
        if (family == Family::MultiByte2) pdfUseFontA(job.pdfDocument);
        else if (wide) pdfUseFontW(job.pdfDocument);
    }
    if (printerOrPdf && v2) win::SelectObject(tc.measureDc, tc.measureFont);
    tc.utf16Text = wide ? 1 : 0;

    // 3.
    tc.verticalLayout = tc.verticalFace == 1 && a.direction == 1 && c.alignment != 3 ? 1 : 0;
    const bool vertical = isVerticalDirection(a.direction);

    // 4-6. Layout sizes.
    int32_t W = twipsToLayout(tc, a.width), H = twipsToLayout(tc, a.height);
    const int32_t columns = a.columns >= 2 && a.columns <= 5 ? a.columns : 1;
    const int32_t g = pointsToLayout(tc, a.columnGap);
    if (columns > 1) {
        if (vertical) H = (H - (columns - 1) * g) / columns;
        else W = (W - (columns - 1) * g) / columns;
    }
    const int32_t Wk = W, Hk = H;
    if (a.lineMode >= 2 && job.deviceKind != DEVICE_WINDOW) {
        const int32_t half = tenthPointsToLayout(tc, a.size) / 2;
        if (vertical) H += half;
        else W += a.widthPercent != 100 ? saturateToInt32(static_cast<int64_t>(half) * a.widthPercent / 100) : half;
    }
    const int32_t pitch = pointsToLayout(tc, pitchPoints(a.charPitch));
    const int32_t indentL = pointsToLayout(tc, a.indent);
    const int64_t unit = tc.outputUnitsPerDot > 0 ? tc.outputUnitsPerDot : 1;
    const int64_t indentD = static_cast<int64_t>(a.indent) * 2000000 / unit * tc.zoom / 100;

    // 7. Lines.
    static_assert(MAX_TEXT_LINES == 1000);
    int32_t lines[MAX_TEXT_LINES] = {};
    int32_t count = 0;
    const win::HDC second = currentSecondDc(c.handle);
    if constexpr (sizeof(Char) == 1) {
        count = splitLinesA(outputDc, v2 ? second : tc.measureDc, tc, W, H, pitch, indentL, a, a.wordWrap,
                            a.kinsoku, 1, text, lines);
    } else {
        if (family == Family::Wide2)
            count = splitLinesW(c.handle, outputDc, second, tc, W, H, pitch, indentL, a, a.wordWrap, a.kinsoku,
                                1, text, lines);
        else
            count = splitLinesW1(outputDc, tc.measureDc, tc, W, H, pitch, indentL, a, a.wordWrap, a.kinsoku, 1,
                                 text, lines);
    }
    count = std::clamp(count, 0, MAX_TEXT_LINES);

    // 8. Character metrics, dot thousandths and layout units.
    const int32_t wp = a.widthPercent;
    const int64_t size = sizeDots(tc, a.size);
    int64_t hs = a.size / 2;
    if (wp != 100) hs = hs * wp / 100;
    int64_t hw = static_cast<int64_t>(a.size) * 200000 / unit / 2 * tc.zoom / 100;
    if (wp != 100) hw = hw * wp / 100;
    const int64_t cp = static_cast<int64_t>(pitchPoints(a.charPitch)) * 10;
    const int64_t lp = static_cast<int64_t>(pitchPoints(a.linePitch)) * 10;
    const int64_t a1Arg = vertical ? hs + lp : hs + cp;
    const int64_t a2Arg = vertical ? a.size + cp : a.size + lp;
    const int64_t a1 = sizeDots(tc, a1Arg), a2 = sizeDots(tc, a2Arg);
    const int64_t a1L = tenthPointsToLayout(tc, saturateToInt32(a1Arg)), a2L = tenthPointsToLayout(tc, saturateToInt32(a2Arg));
    const int64_t sizeL = tenthPointsToLayout(tc, a.size);

    // 9. The box.
    const int64_t dpi = tc.outputDpi;
    const int64_t X0 = static_cast<int64_t>(posDots(tc, a.x, true)) * 1000 +
                       static_cast<int64_t>(mm100ToDevice(a.marginX * 10, tc.outputDpi)) * tc.zoom / 100 * 1000;
    const int64_t Y0 = static_cast<int64_t>(posDots(tc, a.y, false)) * 1000 +
                       static_cast<int64_t>(mm100ToDevice(a.marginY * 10, tc.outputDpi)) * tc.zoom / 100 * 1000;
    const int64_t Wd = static_cast<int64_t>(tc.zoom) * a.width / 100 * dpi / 1440 * 1000;
    const int64_t Hd = static_cast<int64_t>(tc.zoom) * a.height / 100 * dpi / 1440 * 1000;

    // 10. The item clip rectangle.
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
    const bool clip = tc.clipTextToBox == 1;
    if (clip) {
        win::HRGN region = win::CreateRectRgn(saturateToInt32(cl / 1000), saturateToInt32(ct / 1000), saturateToInt32(cr / 1000),
                                              saturateToInt32(cb / 1000));
        if (region) {
            devSelectClipRgn(c.handle, outputDc, region);
            win::DeleteObject(region);
        }
    }

    // 11. First line.
    int64_t firstX = X0, firstY = Y0;
    if (!vertical) {
        if (a.lineMode == 1) firstY = Y0 + Hd - size;
    } else if (a.lineMode != 1) {
        firstX = X0 + Wd - 2 * hw;
    }

    // 12. Ruled-line pens; a pen that cannot be made skips every line.
    RulePens pens;
    bool pensOk = true;
    int32_t underlineOffset = 0;
    if (a.underlineStyle != 0) {
        pens.underline = makeRulePen(tc, a, a.underlineStyle, &pens.underlineWidth, &pens.underlineStyle);
        if (pens.underline) {
            devSelectPair(c.handle, outputDc, pens.underline, &pens.old1, &pens.old2);
            pens.selected = true;
        } else {
            pensOk = false;
        }
        underlineOffset = saturateToInt32(static_cast<int64_t>(mm100ToDevice(a.underlineOffset * 10 - 500, tc.outputDpi)) *
                                  tc.zoom / 100);
    }
    if (pensOk && a.strikeStyle != 0) {
        pens.strike = makeRulePen(tc, a, a.strikeStyle, &pens.strikeWidth, &pens.strikeStyle);
        if (!pens.strike) pensOk = false;
    }
    const int32_t d = saturateToInt32(static_cast<int64_t>(mm100ToDevice(DOUBLE_RULE_GAP_MM100, tc.outputDpi)) * tc.zoom / 100);

    if (pensOk) {
        // 13. Columns.
        const int64_t colW = static_cast<int64_t>(Wk) / 100 * dpi / 23040 * tc.zoom;
        const int64_t colH = static_cast<int64_t>(Hk) / 100 * dpi / 23040 * tc.zoom;
        const int64_t gapD = static_cast<int64_t>(g) / 100 * dpi / 23040 * tc.zoom;
        int32_t column = 0;
        const int64_t baseX = firstX, baseY = firstY;
        auto columnStart = [&](int32_t index, int64_t *x, int64_t *y) {
            *x = baseX;
            *y = baseY;
            if (vertical) *y += (colH + gapD) * index;
            else *x += (colW + gapD) * index;
        };
        if (a.lineMode == 1 && columns > 1) column = columns - 1;
        int64_t colX = 0, colY = 0;
        columnStart(column, &colX, &colY);
        int64_t x = colX, y = colY;

        // 14. The lines.
        LineBox box;
        int32_t position = 0, F = 0, paragraphStart = 1, characterNumber = 0;
        const int32_t textLength = [&] {
            int32_t n = 0;
            while (text[n]) ++n;
            return n;
        }();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t length = std::clamp(lines[i], 0, textLength - position);
            const Char *lineText = text + position;
            const Char after = position + length < textLength ? text[position + length] : Char(0);
            const int32_t paragraphEnd = after == Char('\r') || after == Char(0) ? 1 : 0;
            if (columns > 1) {
                const bool change = vertical ? 3 * sizeL / 2 + 2 * F * a1L > Wk : F * a2L + sizeL > Hk;
                if (change) {
                    F = 0;
                    column += a.lineMode == 1 ? -1 : 1;
                    columnStart(column, &colX, &colY);
                    x = colX;
                    y = colY;
                }
            }
            int32_t lineW = Wk, lineH = Hk;
            int64_t lx = x, ly = y;
            if ((a.indent > 0 && paragraphStart == 1) || (a.indent < 0 && paragraphStart != 1)) {
                const int32_t iL = std::abs(indentL);
                const int64_t iD = std::abs(indentD);
                if (a.direction == 0) {
                    lx += iD;
                    lineW -= iL;
                } else if (a.direction == 1) {
                    ly += iD;
                    lineH -= iL;
                } else if (a.direction == 2) {
                    lineW -= iL;
                } else {
                    lineH -= iL;
                }
            }
            if (a.lineMode == 3) {
                if (vertical) lx += a1 - (Wd - a1) / 2;
                else ly += (Hd - a2) / 2;
            } else if (a.lineMode == 4) {
                if (vertical) lx += 2 * a1 - Wd;
                else ly += Hd - a2;
            }
            const int32_t X = saturateToInt32(lx), Y = saturateToInt32(ly);
            switch (family) {
            case Family::MultiByte2:
                drawTextLine2A(c.handle, outputDc, second, X, Y, lineW, lineH, pitch, *c.a2, c.effects,
                               a.wordWrap, a.kinsoku, 1, paragraphStart, paragraphEnd, c.outlineFlag, tc, box,
                               length, reinterpret_cast<const char *>(lineText),
                               static_cast<int16_t>(characterNumber), c.alignment);
                break;
            case Family::Wide2:
                drawTextLine2W(c.handle, outputDc, second, X, Y, lineW, lineH, pitch, *c.a2, c.effects,
                               a.wordWrap, a.kinsoku, 1, paragraphStart, paragraphEnd, c.outlineFlag, tc, box,
                               length, reinterpret_cast<const char16_t *>(lineText),
                               static_cast<int16_t>(characterNumber), c.alignment);
                break;
            case Family::MultiByte1:
                drawTextLineA(c.handle, outputDc, second, X, Y, lineW, lineH, pitch, a, a.wordWrap, a.kinsoku,
                              1, paragraphStart, paragraphEnd, c.outlineFlag, tc, box, length,
                              reinterpret_cast<const char *>(lineText));
                break;
            case Family::Wide1:
                drawTextLineW(c.handle, outputDc, second, X, Y, lineW, lineH, pitch, a, a.wordWrap, a.kinsoku,
                              1, paragraphStart, paragraphEnd, c.outlineFlag, tc, box, length,
                              reinterpret_cast<const char16_t *>(lineText));
                break;
            }
            characterNumber += length;

            // Underline and strike line of the line.
            if (pens.underline) {
                if (pens.strike) devSelectObject(c.handle, outputDc, pens.underline);
                preparePdfRule(c, pens.underlineWidth, pens.underlineStyle);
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
            if (pens.strike) {
                if (!pens.selected) {
                    devSelectPair(c.handle, outputDc, pens.strike, &pens.old1, &pens.old2);
                    pens.selected = true;
                } else {
                    devSelectObject(c.handle, outputDc, pens.strike);
                }
                preparePdfRule(c, pens.strikeWidth, pens.strikeStyle);
                const bool twin = a.strikeStyle == DOUBLE_RULE_STYLE;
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
            if (a.lineMode >= 2) break;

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
    }

    // 15-17.
    if (pens.selected) devRestorePair(c.handle, outputDc, pens.old1, pens.old2);
    if (pens.underline) win::DeleteObject(pens.underline);
    if (pens.strike) win::DeleteObject(pens.strike);
    if (clip) devSelectClipRgn(c.handle, outputDc, nullptr);
    if (printerOrPdf) {
        if (family == Family::MultiByte1 || family == Family::Wide1) win::SelectObject(outputDc, tc.measureFont);
        else devSelectObject(c.handle, outputDc, tc.measureFont);
    }
    return 0;
}

template <class Char>
int32_t guardedBox(int32_t handle, TextContext &context, const TextAttributes &a, const TextAttributes2 *a2,
                   const uint8_t *effects, int16_t outlineFlag, const Char *text, int32_t alignment,
                   Family family) {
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

int32_t drawTextBoxA(int32_t handle, TextContext &context, const TextAttributes &attributes, int16_t outlineFlag,
                     const char *text) {
    return guardedBox(handle, context, attributes, nullptr, nullptr, outlineFlag, text, attributes.alignment,
                      Family::MultiByte1);
}

int32_t drawTextBoxW(int32_t handle, TextContext &context, const TextAttributes &attributes, int16_t outlineFlag,
                     const char16_t *text) {
    return guardedBox(handle, context, attributes, nullptr, nullptr, outlineFlag, text, attributes.alignment,
                      Family::Wide1);
}
