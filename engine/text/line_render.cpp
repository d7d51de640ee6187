#include "text/line_render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/char_codes.h"
#include "core/device_kind.h"
#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_context.h"
#include "core/units.h"
#include "draw/bevel.h"
#include "draw/device_layer.h"
#include "draw/draw_object.h"
#include "draw/item_pen.h"
#include "pdf/pdf_facade.h"
#include "platform/little_endian.h"
#include "platform/variation_selectors.h"
#include "platform/win.h"
#include "text/char_family.h"
#include "text/external_char.h"
#include "text/line_break.h"
#include "text/pdf_font_map.h"
#include "text/text_chars.h"
#include "text/text_pens.h"
#include "text/vertical.h"

namespace {

// The effect kind of a bevelled character.
constexpr int32_t BEVEL_EFFECT_KIND = 26;

constexpr int32_t ARRAY_SIZE = 260;

// ---- device operations by character type ----

void drawChars(int32_t handle, win::HDC dc, int x, int y, const char *t, int32_t m) {
    devTextOutA(handle, dc, x, y, t, m);
}
void drawChars(int32_t handle, win::HDC dc, int x, int y, const char16_t *t, int32_t m) {
    devTextOutW(handle, dc, x, y, t, m);
}

win::SIZE extentOn(win::HDC dc, const char *t, int32_t m) {
    win::SIZE s{0, 0};
    if (dc) win::GetTextExtentPoint32A(dc, t, m, &s);
    return s;
}
win::SIZE extentOn(win::HDC dc, const char16_t *t, int32_t m) {
    win::SIZE s{0, 0};
    if (dc) win::GetTextExtentPoint32W(dc, t, m, &s);
    return s;
}

// The cell of an external character: the extent of "あ" for m units.
template <class Char> win::SIZE externalCell(win::HDC dc, int32_t m) {
    if constexpr (sizeof(Char) == 1) {
        static const char a[] = "\x82\xA0";
        return extentOn(dc, a, m < 1 ? 1 : m);
    } else {
        static const char16_t a[] = u"\u3042\u3042";
        return extentOn(dc, a, std::clamp(m, 1, 2));
    }
}

bool isExternal(const char *t) { return isExternalCharA(t) != 0; }
bool isExternal(const char16_t *t) { return isExternalCharW(t) != 0; }

int32_t punctClass(const char *t) { return verticalPunctClassA(t); }
int32_t punctClass(const char16_t *t) { return verticalPunctClassW(t); }

// A user-defined character with a stored picture; UTF-16 ones are single
// units.
int32_t storedExternal(int32_t handle, const char *t, int32_t) {
    return isStoredExternalChar(handle, t, nullptr);
}
int32_t storedExternal(int32_t handle, const char16_t *t, int32_t m) {
    return m == 1 ? isStoredExternalChar(handle, nullptr, t) : 0;
}

// The arguments of one line renderer call, and its job.
struct LineCall {
    int32_t handle;
    JobContext *job = nullptr;
    TextContext *tc;
    win::HDC outputDc, secondDc;
    int32_t lineX, lineY, lineWidth, lineHeight, pitch;
    const TextAttributes *a;
    const TextAttributes2 *a2 = nullptr; // version-2 lines only
    const uint8_t *effects = nullptr;    // version-2 lines only
    uint8_t wrap;
    int32_t measureMode, paragraphStart, paragraphEnd;
    int16_t outlineFlag;
    LineBox *box;
    int32_t length;
    int16_t characterNumber = 0; // version-2 lines only
    int32_t alignment;
};

int32_t mm100Zoomed(const TextContext &tc, int32_t mm10) {
    return saturateToInt32(static_cast<int64_t>(tc.zoom) * mm100ToDevice(mm10 * 10, tc.outputDpi) / 100);
}

int64_t boxEdge(const TextContext &tc, int64_t v, int32_t label, int32_t origin, int32_t section) {
    const int64_t zoomed = (v + label) * tc.zoom / 100;
    return (zoomed - origin + section) * tc.outputDpi / 1440 * 1000;
}

// Visibility of a version-2 line against its item box (line modes 0 and 1).
bool outsideItemBox(const LineCall &c) {
    const TextContext &tc = *c.tc;
    const TextAttributes &a = *c.a;
    if (a.lineMode > 1) return false;
    const int64_t L = boxEdge(tc, a.x, tc.labelOffsetX, tc.originOffsetX, tc.pageOffsetX);
    const int64_t R = boxEdge(tc, int64_t{a.x} + a.width, tc.labelOffsetX, tc.originOffsetX, tc.pageOffsetX);
    const int64_t T = boxEdge(tc, a.y, tc.labelOffsetY, tc.originOffsetY, tc.pageOffsetY);
    const int64_t B = boxEdge(tc, int64_t{a.y} + a.height, tc.labelOffsetY, tc.originOffsetY, tc.pageOffsetY);
    const int64_t x = c.lineX - static_cast<int64_t>(mm100Zoomed(tc, a.marginX)) * 1000;
    const int64_t y = c.lineY - static_cast<int64_t>(mm100Zoomed(tc, a.marginY)) * 1000;
    const int64_t unit = tc.outputUnitsPerDot > 0 ? tc.outputUnitsPerDot : 1;
    const int64_t s = static_cast<int64_t>(a.size) * 200000 / unit * tc.zoom / 100;
    const int64_t h = s / 2;
    const bool vertical = isVerticalDirection(a.direction);
    if (a.lineMode == 0) {
        if (!vertical) return y > B - s * 50 / 100 || x > R;
        return h * 50 / 100 + x < L || y > B;
    }
    if (!vertical) return s * 50 / 100 + y < T || x < L;
    return x > R - h * 80 / 100 || s + y < T;
}

// Dot thousandths to the nearest whole dot.
int32_t nearestDot(double thousandths) {
    return saturateToInt32(
        static_cast<int64_t>(std::floor(std::clamp(thousandths, -9.0e15, 9.0e15) / 1000 + 0.5)));
}

double advanceToDots(const TextContext &tc, int64_t v) {
    return std::trunc(static_cast<double>(v) / 100.0 * tc.outputDpi / 23040.0 * tc.zoom);
}

double fineOffset(const TextContext &tc, int64_t v) {
    return std::trunc(static_cast<double>(v) * tc.outputDpi * tc.zoom / 23040.0 / 100.0);
}

// The face of PDF characters: its metrics, from which external characters
// drawn on the page bitmap and captured take their baseline shift.
struct PdfFace {
    int32_t embedded = 0;
    int32_t a = 880, d = 120, l = 0, t = 880;
    int32_t shift = 0; // baseline shift, dots
};

// One cell per character of a line, at the offset of its first unit.
struct Cell {
    int32_t length = 0;
    int32_t drawX = 0, drawY = 0, cellX = 0, cellY = 0;
    int32_t sideX = 0, sideY = 0;
    double fineX = 0, fineY = 0;
};

// A character's offset from its cell: dot thousandths, and in layout units
// where the fine offset is kept.
struct CharOffset {
    int64_t dx = 0, dy = 0;
    bool fine = false;
    int64_t offX = 0, offY = 0;
};

enum class EffectRow { None, Shadow, Frame, Bevel };

// The steps of one line, in the order renderLine runs them, and what they
// hand on to each other.
template <class Ops> class LineRun {
public:
    using Char = typename Ops::Char;
    static constexpr bool wide = sizeof(Char) == 2;
    static constexpr bool clusters = std::is_same_v<Ops, Clusters>;

    explicit LineRun(LineCall &call)
        : c(call), job(*call.job), tc(*call.tc), a(*call.a), v2(call.a2 != nullptr), pdf(isPdf(job)),
          printerOrPdf(isPrinterOrPdf(job)), unicode(jobUnicodeMode(call.handle)), angle(a.angle),
          vertical(isVerticalDirection(a.direction)), fx(call.effects ? call.effects : noEffects),
          effectSwitches(fx[form::FX_SHADOW_ON] != 0 || fx[form::FX_FRAME_ON] != 0),
          bevel(fx[form::FX_BEVEL_KIND] != 0 && readI16(fx, form::FX_BEVEL_DEPTH) != 0),
          widthNear100(a.widthPercent >= 90 && a.widthPercent <= 110), vLayout(tc.verticalLayout == 1) {}

    bool isVersion2() const { return v2; }

    // The face's ascent, descent, leading and ascender, and the baseline
    // shift, on PDF pages.
    void readPdfMetrics() {
        if (!pdf) return;
        face.embedded = pdfIsFontEmbedded(job.pdfDocument);
        int32_t fa = 0, fd = 0, fl = 0, ft = 0;
        pdfGetFontMetrics(job.pdfDocument, &fa, &fd, &fl, &ft);
        // A face without metrics keeps plain proportions rather than divide by 0.
        if (fa > 0 && fa + fd > 0) {
            face.a = fa;
            face.d = fd;
            face.l = fl;
            face.t = ft;
        }
        const int64_t s = a.size;
        face.shift =
            saturateToInt32((s * (face.a + face.l) / face.a - s * face.a / (face.a + face.d)) * face.t / 5000);
    }

    // The line's characters, cut to the line limit, trimmed of spaces when
    // wrapping, and reversed for directions 2 and 3.
    void takeLineText(const Char *source) {
        int32_t start = 0;
        n = std::min(c.length, MAX_LINE_UNITS);
        if (n < 0) n = 0;
        if (c.wrap) {
            while (n > 0 && Ops::isSpace(source[n - 1])) --n;
            if (c.paragraphStart != 1)
                while (start < n && Ops::isSpace(source[start])) ++start;
        }
        n -= start;
        if (n > 0) {
            if (a.direction == 2 || a.direction == 3) Ops::reverse(c.handle, line, source + start, n);
            else std::memcpy(line, source + start, sizeof(Char) * n);
        }
        line[n] = 0;
    }

    // Characters, measuring contexts, the full-width probe, whether
    // characters advance by their heights, and the line's extent.
    void countAndMeasure() {
        k = n > 0 ? Ops::countChars(c.handle, line, n) : 0;
        md = c.secondDc;
        if (printerOrPdf) {
            win::SelectObject(c.outputDc, tc.measureFont);
            md = c.outputDc;
        }
        mc = md;
        if (v2 && unicode && job.memoryDc) mc = job.memoryDc;
        Ops::measure(c.handle, md, Ops::reference(), Ops::referenceLength(), &W0, &H0, c.measureMode, a);
        heightAdvance = (steepAngle(angle) != vertical) ? 1 : 0;
        E = n > 0 ? Ops::runExtent(c.handle, md, line, n, heightAdvance, c.measureMode, a) : 0;
    }

    // The gap between characters and the offset of the line's start from
    // its alignment.
    void setAlignmentAndGaps() {
        const int32_t align = c.wrap && c.paragraphEnd == 0 ? 3 : c.alignment;
        const int64_t S = vertical ? c.lineHeight : c.lineWidth;
        int64_t total = 0;
        if (align == 3) {
            gap = k >= 2 ? (S - E) / (k - 1) : 0;
            total = S - E;
        } else {
            gap = c.pitch;
            if (vLayout && tc.pitchPerByte == 1) total = static_cast<int64_t>(c.pitch) * n / 2 - c.pitch;
            else total = static_cast<int64_t>(k - 1) * c.pitch;
            if (vLayout && tc.scriptGap == 1 && n > 0)
                total += static_cast<int64_t>(Ops::scriptChanges(line, n)) * W0 * 1000 / 4;
        }
        int64_t o = 0;
        if (align == 1) o = S - total - E;
        else if (align == 2) o = (S - total - E) / 2;
        alignX = vertical ? 0 : layoutToDots(tc, o);
        alignY = vertical ? layoutToDots(tc, o) : 0;
    }

    // Path mode draws characters as outlines; false when its pen cannot be
    // made (the output font is back in place and nothing is drawn).
    bool setPathMode() {
        if (v2) pathMode = (c.outlineFlag == 1 && a.outline != 0) || a.fillPattern != 1;
        else pathMode = tc.fontBackgrounds != 0 && a.fillPattern != 1 && c.outlineFlag == 1;
        if (!pathMode) return true;
        if (v2) {
            pen = createTextOutlinePen(c.handle, *c.a2, 0, job.outputDpi, job.zoom);
        } else {
            const win::COLORREF colour = tc.colorOutput ? a.textColor : 0;
            pen = win::CreatePen(a.outline == 1 ? 0 : 5, 0, colour);
        }
        if (!pen) {
            if (printerOrPdf) devSelectObject(c.handle, c.outputDc, tc.outputFont);
            return false;
        }
        devSelectPair(c.handle, c.outputDc, pen, &penOld1, &penOld2);
        return true;
    }

    // The offset every character of a rotated line starts from.
    void setLineRotationOffset() {
        if (angle == 0) return;
        int32_t ox = 0, oy = 0;
        rotatedCharOffset(angle, 1, W0, H0, &ox, &oy);
        baseX = layoutToDots(tc, ox);
        baseY = layoutToDots(tc, oy);
    }

    // Where every character is drawn: its cell along the line, with the
    // pitch, the script gaps and its own offset. The line box starts at the
    // first cell.
    void placeCharacters() {
        measureUprightCell();
        static_assert(ARRAY_SIZE > MAX_LINE_UNITS);
        for (int32_t b = 0, j = 0; b < n; ++j) {
            const int32_t m = Ops::charLengthIn(c.handle, line, b, n);
            Cell &cell = cells[b];
            cell.length = m;
            const Char *ch = line + b;
            int32_t W = 0, H = 0;
            Ops::measure(c.handle, v2 && unicode ? mc : md, ch, m, &W, &H, c.measureMode, a);
            const bool db = Ops::fullWidth(ch, m);
            const CharOffset offset = charOffset(cell, ch, m, db, W, H);
            if (offset.fine) {
                cell.fineX = fineOffset(tc, offset.offX);
                cell.fineY = fineOffset(tc, offset.offY);
            }
            int64_t ax = 0, ay = 0;
            const int64_t adv = advanceOf(b, j, db);
            if (vertical) ay = adv + acc;
            else ax = adv + acc;
            acc += static_cast<int64_t>(heightAdvance ? H : W) * 1000;
            const double xd = advanceToDots(tc, ax), yd = advanceToDots(tc, ay);
            setPositions(cell, xd, yd, offset);
            if (b == 0) startLineBox(cell, xd, yd);
            lastXd = xd;
            lastYd = yd;
            lastW = W;
            lastH = H;
            b += m;
        }
    }

    // The line box's end from the last character; the output font goes
    // back on printer and PDF pages.
    void endLine() {
        const int64_t scale = static_cast<int64_t>(tc.zoom) * tc.outputDpi;
        c.box->endX = saturateToInt32(static_cast<int64_t>((lastXd + alignX + c.lineX) / 1000) +
                                      lastW * scale / 23040 / 100);
        c.box->endY = saturateToInt32(static_cast<int64_t>((lastYd + alignY + c.lineY) / 1000) +
                                      lastH * scale / 23040 / 100);
        if (printerOrPdf) devSelectObject(c.handle, c.outputDc, tc.outputFont);
    }

    // Every character at its position: an effect pass, PDF text, a picture
    // handed to the PDF page, or text (or its outline) on the device.
    void drawCharacters() {
        outlineMargin =
            v2 ? saturateToInt32(static_cast<int64_t>(mm100ToDevice(c.a2->outlineWidth, job.outputDpi)) *
                                 job.zoom / 100)
               : 0;
        characterNumber = c.characterNumber;
        // The font map's substitute face shows two-unit clusters on PDF pages.
        const bool fontMap = clusters && pdf && !job.fontMapText.empty() && job.pdfFaceName[0] != 0;
        for (int32_t b = 0; b < n;) {
            const Cell &cell = cells[b];
            const int32_t m = cell.length;
            if (fontMap) choosePdfFace(m);
            const Char *ch = line + b;
            b += m;
            if (v2) drawVersion2Char(cell, ch, m, m);
            else drawVersion1Char(cell, ch, m);
        }
        if (substitute) selectOwnPdfFace();
    }

    void releaseOutlinePen() {
        if (pen) devRestorePairDelete(c.handle, c.outputDc, penOld1, penOld2);
    }

private:
    static constexpr uint8_t noEffects[ITEM_EFFECTS_SIZE] = {};

    // Unicode mode: the height of a full-width character without its
    // leading, from the upright measuring context.
    void measureUprightCell() {
        if (!v2 || !unicode) return;
        win::TEXTMETRICA tm{};
        if (win::GetTextMetricsA(mc, &tm)) {
            uprightT = tm.tmHeight;
            uprightI = tm.tmInternalLeading;
        }
    }

    CharOffset charOffset(Cell &cell, const Char *ch, int32_t m, bool db, int32_t W, int32_t H) {
        const bool horizontal = a.direction == 0 || a.direction == 2;
        if (!v2) {
            if (horizontal && angle != 0) return rotatedOffset(db, W, H, false);
            return {baseX, baseY};
        }
        // PDF pages set each character where the page image has it.
        const bool ext = isExternal(ch);
        if (!unicode && horizontal && angle != 0) return rotatedOffset(db, W, H, true);
        if (unicode) return unicodeOffset(cell, m, db, ext, W, H);
        return {baseX, baseY};
    }

    CharOffset rotatedOffset(bool db, int32_t W, int32_t H, bool fine) const {
        int32_t ox, oy;
        rotatedCharOffset(angle, db ? 1 : 0, W, H, &ox, &oy);
        return offsetOf(ox, oy, fine);
    }

    // An offset in layout units, in dot thousandths.
    CharOffset offsetOf(int64_t offX, int64_t offY, bool fine) const {
        CharOffset o;
        o.offX = offX;
        o.offY = offY;
        o.dx = layoutToDots(tc, offX);
        o.dy = layoutToDots(tc, offY);
        o.fine = fine;
        return o;
    }

    // Unicode mode: the text origin turned with the angle; full-width
    // characters by their height without leading.
    CharOffset unicodeOffset(Cell &cell, int32_t m, bool db, bool ext, int32_t W, int32_t H) {
        int32_t ox = 0, oy = 0;
        if (!db) {
            rotatedTextOrigin(c.handle, angle, 0, W, H, &ox, &oy);
        } else {
            const int32_t H2 = uprightT > 0 ? H - (uprightI * H / uprightT) * 10 / 50 : H;
            rotatedTextOrigin(c.handle, angle, 1, W, H2, &ox, &oy);
            if (clusters && !pdf && job.verticalFaceFlag) placeSideways(cell, W, H2);
        }
        return offsetOf(ox, oy, true);
    }

    // Sideways glyphs of a vertical face (clusters of two units): turned a
    // further quarter, from their own origin.
    void placeSideways(Cell &cell, int32_t W, int32_t H2) const {
        int32_t bAngle = angle + 90;
        if (bAngle >= 360) bAngle -= 360;
        const int32_t v = W * a.widthPercent / 100;
        int32_t sx = 0, sy = 0;
        rotatedTextOrigin(c.handle, bAngle, 1, H2, W, &sx, &sy);
        sx += ((v - H2) / 4) * 1000;
        sy -= ((W - H2) / 2) * 1000;
        cell.sideX = static_cast<int32_t>(layoutToDots(tc, sx));
        cell.sideY = static_cast<int32_t>(layoutToDots(tc, sy));
    }

    // The advance of character j at unit b: the pitch (per byte in a
    // vertical face with pitch per byte) and the gaps at script changes.
    int64_t advanceOf(int32_t b, int32_t j, bool db) {
        int64_t adv = vLayout && tc.pitchPerByte == 1 ? static_cast<int64_t>(b) * gap / 2
                                                      : static_cast<int64_t>(j) * gap;
        if (vLayout && tc.scriptGap == 1) {
            if (b > 0 && (db ? 2 : 1) != previousM) ++changes;
            adv += static_cast<int64_t>(changes) * W0 * 1000 / 4;
        }
        previousM = db ? 2 : 1;
        return adv;
    }

    // Positions go to the device at the nearest whole dot, so that a
    // character stands within half a dot of its place on every output.
    void setPositions(Cell &cell, double xd, double yd, const CharOffset &o) const {
        cell.drawX = nearestDot(xd + o.dx + alignX + c.lineX);
        cell.drawY = nearestDot(yd + o.dy + alignY + c.lineY);
        cell.cellX = nearestDot(xd + c.lineX + alignX);
        cell.cellY = nearestDot(yd + alignY + c.lineY);
        if (cell.sideX || cell.sideY) {
            cell.sideX = nearestDot(xd + cell.sideX + alignX + c.lineX);
            cell.sideY = nearestDot(yd + cell.sideY + alignY + c.lineY);
        } else {
            cell.sideX = cell.drawX;
            cell.sideY = cell.drawY;
        }
    }

    void startLineBox(const Cell &cell, double xd, double yd) const {
        if (v2) {
            c.box->startX = cell.cellX;
            c.box->startY = cell.cellY;
        } else {
            c.box->startX = saturateToInt32(static_cast<int64_t>((xd + c.lineX + alignX) / 1000));
            c.box->startY = saturateToInt32(static_cast<int64_t>((yd + alignY + c.lineY) / 1000));
        }
    }

    // With a font map, two-unit clusters take the substitute face and
    // single units the item's own.
    void choosePdfFace(int32_t m) {
        if (m == 2 && !substitute) substitute = mapPdfFont(c.handle) == 0;
        else if (m == 1 && substitute) selectOwnPdfFace();
    }

    void selectOwnPdfFace() {
        reselectPdfFace(c.handle);
        substitute = false;
    }

    // Version-1 lines: PDF text, then the same character on the device; an
    // external character on a PDF page goes over as a picture.
    void drawVersion1Char(const Cell &cell, const Char *ch, int32_t m) {
        const bool ext = isExternal(ch);
        if (pdf && !ext) showOnPdf(cell, ch, m);
        if (pdf && ext) {
            const win::SIZE cell0 = externalCell<Char>(c.outputDc, wide ? 1 : m);
            const GlyphPictureResult picture =
                drawUprightGlyph(c.handle, c.outputDc, codeOf(ch), turnedPlace(cell, cell0), glyphColour());
            if (picture != GlyphPictureResult::None) return;
            drawChars(c.handle, c.outputDc, cell.drawX, cell.drawY, ch, m);
            const win::SIZE e = extentOn(job.pageBitmapDc, ch, m);
            capturePdfPicture(c.handle, cell.drawX, cell.drawY - face.shift, e.cx * 6 / 5, e.cy * 6 / 5, 1);
            return;
        }
        drawOnDevice([&] { drawChars(c.handle, c.outputDc, cell.drawX, cell.drawY, ch, m); });
    }

    // Version-2 lines: in an effect pass the character goes to the effect
    // engine (stored external characters, vertical punctuation of clusters
    // and direct mode excepted; two-unit clusters of a vertical face are
    // left out); otherwise it is drawn and the raster box grows by it.
    void drawVersion2Char(const Cell &cell, const Char *ch, int32_t m, int32_t drawLen) {
        const int32_t stored = storedExternal(c.handle, ch, m);
        ++characterNumber;
        const int32_t cls = wide ? punctClass(ch) : 0;
        const bool punctExempt = clusters && cls != 0;
        if (!job.directMode && !stored && !punctExempt) {
            const EffectRow row = effectRow();
            if (row != EffectRow::None) {
                if (!(clusters && job.verticalFaceFlag && m == 2)) drawEffectPass(row, cell, ch, drawLen);
                return;
            }
        }
        const bool ext = isExternal(ch);
        bool handedOver = false;
        bool pictureFailed = false;
        if (pdf && !job.pdfCaptureActive) {
            if (ext) {
                if (clusters && unicode &&
                    (tc.shadowPass ||
                     (tc.framePass && fx[form::FX_FRAME_KIND] >= 21 && fx[form::FX_FRAME_KIND] <= 24)))
                    return;
                externalPictureForPdf(cell, ch, m);
                handedOver = true; // the picture or the capture stands for the raster box
            } else {
                showOnPdf(cell, ch, drawLen);
            }
        } else if (ext && !pathMode) {
            pictureFailed = !externalPictureOnDevice(cell, ch, m);
        } else {
            drawOnDevice([&] { drawVersion2Glyph(cell, ch, m, drawLen); });
        }
        if ((job.drawOnBoth == 0 || job.pdfCaptureActive) && !handedOver && !pictureFailed) {
            const win::SIZE e = extentOn(job.pageBitmapDc, ch, drawLen);
            growRasterBox(c.handle, cell.drawX, cell.drawY, e.cx * 6 / 5, e.cy * 6 / 5, outlineMargin);
        }
    }

    // The effect pass the text steps are running, when the item has it.
    EffectRow effectRow() const {
        if (fx[form::FX_SHADOW_KIND] != 0 && tc.shadowPass) return EffectRow::Shadow;
        if (fx[form::FX_FRAME_KIND] != 0 && tc.framePass) return EffectRow::Frame;
        if (bevel) return EffectRow::Bevel;
        return EffectRow::None;
    }

    // A fine offset (dot thousandths) in dots of the effect resolution.
    int32_t effectScale(double fine) const {
        if (job.zoom <= 0 || job.outputDpi <= 0) return 0;
        const int64_t dots = static_cast<int64_t>(fine / 1000);
        return saturateToInt32(dots * job.effectZoomPercent * job.effectResolution / job.zoom / job.outputDpi);
    }

    // The character as a text drawing object for the shadow or frame engine,
    // drawn in the item's effect font.
    void drawEffectPass(EffectRow row, const Cell &cell, const Char *ch, int32_t units) {
        DrawObject object{};
        object.dc = job.outputDc;
        object.kind = OBJECT_TEXT;
        object.left = cell.drawX;
        object.top = cell.drawY;
        if constexpr (wide) object.textW = ch;
        else object.textA = ch;
        object.textLength = units;
        object.charSize = a.size;
        object.charScale = a.widthPercent;
        object.textMarginX = effectScale(cell.fineX);
        object.textMarginY = effectScale(cell.fineY);
        object.font = tc.verticalLayout && tc.effectFontVertical ? tc.effectFontVertical : tc.effectFont;
        object.hasFont = object.font != nullptr ? 1 : 0;
        object.fillCode = a.fillPattern;
        object.penColour = static_cast<int32_t>(a.textColor);
        object.fillColour = static_cast<int32_t>(a.backColor);
        object.outlineColour = static_cast<int32_t>(c.a2->outlineColor);
        object.backgroundMode = a.textMode;
        object.penWidth = c.a2->outlineWidth;
        object.penStyle = c.a2->outlineStyle;
        object.lineCap = c.a2->outlineCap;
        object.lineJoin = c.a2->outlineJoin;
        object.penOn = a.outline;
        object.bevelStrength = fx[form::FX_BEVEL_STRENGTH];
        object.bevelKind = fx[form::FX_BEVEL_KIND];
        object.bevelDepth = readI16(fx, form::FX_BEVEL_DEPTH);
        object.bevelBand = readI16(fx, form::FX_BEVEL_BAND);
        if (row == EffectRow::Shadow) {
            object.effectKind = fx[form::FX_SHADOW_KIND];
            object.effectX = readI16(fx, form::FX_SHADOW_X);
            object.effectY = readI16(fx, form::FX_SHADOW_Y);
            object.shadowScale = fx[form::FX_SHADOW_SCALE];
            object.slantAngle = fx[form::FX_SHADOW_SCALE + 1];
            object.effectFade = fx[form::FX_SHADOW_SCALE + 2];
            object.effectWidth = readI16(fx, form::FX_SHADOW_SOFTNESS);
            object.effectColour = readI32(fx, form::FX_SHADOW_COLOUR);
            drawObjectShadow(c.handle, object, fx);
        } else if (row == EffectRow::Bevel) {
            object.effectKind = BEVEL_EFFECT_KIND;
            object.effectX = readI16(fx, form::FX_FRAME_X);
            object.effectY = readI16(fx, form::FX_FRAME_Y);
            object.effectWidth = readI16(fx, form::FX_FRAME_WIDTH);
            object.frameSingleColour = fx[form::FX_FRAME_SINGLE_COLOUR];
            object.effectColour = readI32(fx, form::FX_FRAME_COLOUR);
            object.effectEndColour = readI32(fx, form::FX_FRAME_END_COLOUR);
            drawBevelEffect(c.handle, object, fx);
        } else {
            object.effectKind = fx[form::FX_FRAME_KIND];
            object.effectX = readI16(fx, form::FX_FRAME_X);
            object.effectY = readI16(fx, form::FX_FRAME_Y);
            object.effectWidth = readI16(fx, form::FX_FRAME_WIDTH);
            object.frameSingleColour = fx[form::FX_FRAME_SINGLE_COLOUR];
            object.effectColour = fx[form::FX_FRAME_KIND] == form::FRAME_KIND_SHADED
                                      ? static_cast<int32_t>(a.textColor)
                                      : readI32(fx, form::FX_FRAME_COLOUR);
            object.effectEndColour = readI32(fx, form::FX_FRAME_END_COLOUR);
            drawObjectFrame(c.handle, object, fx);
        }
    }

    // PDF text; a cluster reaches the writer whole, its base and every
    // mark at the cell, a high surrogate with its low one. Variation
    // selectors are passed over: the base shows in the face's own form, as
    // the devices draw it.
    void showOnPdf(const Cell &cell, const Char *ch, int32_t units) {
        if constexpr (wide) {
            for (int32_t u = 0; u < units;) {
                if (const int32_t selector = win::variationSelectorUnits(ch + u, units - u); selector > 0) {
                    u += selector;
                    continue;
                }
                const int32_t step = u + 1 < units && isHighSurrogate(ch[u]) && isLowSurrogate(ch[u + 1]) ? 2
                                                                                                          : 1;
                int16_t unshown = 0;
                // The character handed back is read once the writer has set it.
                const int32_t shown =
                    pdfShowCharW(job.pdfDocument, cell.drawX, cell.drawY, ch + u, 1, &unshown);
                noteUnshown(shown, unshown);
                u += step;
            }
        } else {
            int16_t unshown = 0;
            const int32_t shown = pdfShowCharA(job.pdfDocument, cell.drawX, cell.drawY, ch, units, &unshown);
            noteUnshown(shown, unshown);
        }
    }

    void noteUnshown(int32_t result, int16_t unshown) {
        if (result != -1) return;
        job.pdfTextFailure = -1;
        job.pdfFailedChar = static_cast<uint16_t>(unshown);
    }

    // ---- external characters ----

    uint16_t codeOf(const Char *ch) const {
        if constexpr (wide) return externalCharCodeW(ch);
        else return externalCharCodeA(ch);
    }

    win::COLORREF glyphColour() const { return static_cast<win::COLORREF>(job.userCharColor); }

    // The character as one UTF-16 unit, for rendering it.
    char16_t unitOf(const Char *ch) const {
        if constexpr (wide) {
            return ch[0];
        } else {
            char16_t unit = 0;
            win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, ch, 2, &unit, 1);
            return unit;
        }
    }

    TurnedGlyphPlace turnedPlace(const Cell &cell, win::SIZE cell0) const {
        return {angle,      a.widthPercent, a.direction, heightAdvance, job.verticalFaceFlag != 0,
                cell.cellX, cell.cellY,     cell0.cx,    cell0.cy};
    }

    // On a PDF page: outside Unicode mode the file's picture upright in its
    // cell's square (the character drawn and captured when the file has
    // none); in Unicode mode the picture, or the rendered character, turned
    // into that square.
    void externalPictureForPdf(const Cell &cell, const Char *ch, int32_t m) {
        const win::SIZE cell0 = externalCell<Char>(c.outputDc, m);
        if (unicode) {
            drawTurnedGlyph(c.handle, c.outputDc, codeOf(ch), unitOf(ch), turnedPlace(cell, cell0),
                            glyphColour());
            return;
        }
        if (drawUprightGlyph(c.handle, c.outputDc, codeOf(ch), turnedPlace(cell, cell0), glyphColour()) ==
            GlyphPictureResult::None)
            externalCharForPdf(cell, ch, m);
    }

    // On a device: outside Unicode mode the file's picture upright in its
    // cell's square, or the character itself from the system's user-defined
    // characters; in Unicode mode the turned picture. False when a picture
    // could not be drawn.
    bool externalPictureOnDevice(const Cell &cell, const Char *ch, int32_t m) {
        const win::SIZE cell0 = externalCell<Char>(c.outputDc, wide ? 1 : m);
        if (unicode)
            return drawTurnedGlyph(c.handle, c.outputDc, codeOf(ch), unitOf(ch), turnedPlace(cell, cell0),
                                   glyphColour()) == GlyphPictureResult::Drawn;
        const GlyphPictureResult picture =
            drawUprightGlyph(c.handle, c.outputDc, codeOf(ch), turnedPlace(cell, cell0), glyphColour());
        if (picture == GlyphPictureResult::None) drawChars(c.handle, c.outputDc, cell.drawX, cell.drawY, ch, m);
        return picture != GlyphPictureResult::Failed;
    }

    // An external character on a PDF page: drawn on the page bitmap in its
    // cell and handed over as a picture.
    void externalCharForPdf(const Cell &cell, const Char *ch, int32_t m) {
        const win::SIZE cell0 = externalCell<Char>(c.outputDc, m);
        const int32_t shift = wide ? 0 : face.shift;
        drawChars(c.handle, c.outputDc, cell.drawX, cell.drawY - cell0.cy / 10 - shift, ch, wide ? 1 : m);
        const int32_t effRes = job.effectResolution, effZoom = job.effectZoomPercent;
        const int32_t fxOff = job.zoom > 0 && job.outputDpi > 0
                                  ? saturateToInt32(static_cast<int64_t>(cell.fineX / 1000) * effZoom * effRes /
                                                    job.zoom / job.outputDpi)
                                  : 0;
        capturePdfPicture(c.handle, cell.drawX - fxOff, cell.drawY - cell0.cy / 6 - shift, 6 * cell0.cx / 5,
                          7 * cell0.cy / 5, outlineMargin);
    }

    // In path mode the glyphs become a path stroked with the outline pen and
    // filled with the item's brush.
    template <class Draw> void drawOnDevice(Draw draw) {
        if (!pathMode) {
            draw();
            return;
        }
        devBeginPath(c.handle, c.outputDc);
        devSetBkMode(c.handle, c.outputDc, win::TRANSPARENT);
        draw();
        devEndPath(c.handle, c.outputDc);
        if (a.textMode == 2) {
            devSetBkMode(c.handle, c.outputDc, win::OPAQUE);
            devStrokeAndFillPath(c.handle, c.outputDc);
            devSetBkMode(c.handle, c.outputDc, win::TRANSPARENT);
        } else {
            devStrokeAndFillPath(c.handle, c.outputDc);
        }
    }

    void drawVersion2Glyph(const Cell &cell, const Char *ch, int32_t m, int32_t drawLen) {
        if constexpr (clusters) {
            if (m == 2 && unicode && job.verticalFaceFlag && !pdf && drawSideways(cell, ch)) return;
        }
        drawChars(c.handle, c.outputDc, cell.drawX, cell.drawY, ch, drawLen);
    }

    // A two-unit cluster of a vertical face: the font turned a further
    // quarter, on every context the character is drawn on. False when that
    // font cannot be made.
    bool drawSideways(const Cell &cell, const char16_t *ch) {
        win::LOGFONTA lf;
        std::memcpy(&lf, job.lastLogFont,
                    sizeof lf < sizeof job.lastLogFont ? sizeof lf : sizeof job.lastLogFont);
        lf.lfEscapement += 900;
        if (lf.lfEscapement >= 3600) lf.lfEscapement -= 3600;
        if (!pathMode && job.rotatedGlyphHeight) {
            lf.lfHeight = job.rotatedGlyphHeight;
            lf.lfWidth = job.rotatedGlyphWidth;
        }
        win::HFONT sideways = win::CreateFontIndirectA(&lf);
        if (!sideways) return false;
        win::HGDIOBJ old1 = nullptr, old2 = nullptr;
        devSelectPair(c.handle, c.outputDc, sideways, &old1, &old2);
        devTextOutW(c.handle, c.outputDc, cell.sideX, cell.sideY, ch, 2);
        devRestorePair(c.handle, c.outputDc, old1, old2);
        win::DeleteObject(sideways);
        return true;
    }

    LineCall &c;
    JobContext &job;
    TextContext &tc;
    const TextAttributes &a;
    const bool v2, pdf, printerOrPdf, unicode;
    const int32_t angle;
    const bool vertical;
    const uint8_t *fx;
    const bool effectSwitches, bevel, widthNear100;
    const bool vLayout; // a vertical face laid out by the box

    PdfFace face;
    Char line[REVERSE_LIMIT + 1] = {}; // the line in drawing order
    int32_t n = 0;                     // its units
    int32_t k = 0;                     // its characters
    win::HDC md = nullptr, mc = nullptr;
    int32_t W0 = 0, H0 = 0, heightAdvance = 0;
    int64_t E = 0;
    int64_t gap = 0, alignX = 0, alignY = 0;
    bool pathMode = false;
    win::HPEN pen = nullptr;
    win::HGDIOBJ penOld1 = nullptr, penOld2 = nullptr;
    int64_t baseX = 0, baseY = 0;
    int32_t uprightT = 0, uprightI = 0;
    Cell cells[ARRAY_SIZE];
    int64_t acc = 0;
    int32_t changes = 0, previousM = 0, lastW = 0, lastH = 0;
    double lastXd = 0, lastYd = 0;
    int32_t outlineMargin = 0;
    int16_t characterNumber = 0; // characters of the item up to this one
    bool substitute = false;     // the font map's face is selected
};

// 0 drawn; 1 a version-2 line outside its item box; -1 no outline pen.
template <class Ops> int32_t renderLine(LineCall &c, const typename Ops::Char *source) {
    LineRun<Ops> run(c);
    if (run.isVersion2() && outsideItemBox(c)) return 1;
    run.readPdfMetrics();
    run.takeLineText(source);
    run.countAndMeasure();
    run.setAlignmentAndGaps();
    if (!run.setPathMode()) return -1;
    run.setLineRotationOffset();
    run.placeCharacters();
    run.endLine();
    run.drawCharacters();
    run.releaseOutlinePen();
    return 0;
}

// The line of a call whose job is live.
template <class Ops> int32_t renderLineOf(LineCall c, const typename Ops::Char *text) {
    c.job = lookupJobContext(c.handle);
    if (!c.job || !text) return 0;
    return renderLine<Ops>(c, text);
}

} // namespace

int32_t layoutToDots(const TextContext &tc, int64_t v) {
    return saturateToInt32(v / 100 * tc.outputDpi / 23040 * tc.zoom);
}

bool jobUnicodeMode(int32_t handle) {
    const JobContext *job = lookupJobContext(handle);
    if (!job) return false;
    return job->multibyteFontMode == 0;
}

int32_t drawTextLine2A(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                       int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes2 &attributes,
                       const uint8_t *effects, uint8_t wrap, uint8_t, int32_t measureMode,
                       int32_t paragraphStart, int32_t paragraphEnd, int16_t outlineFlag, TextContext &context,
                       LineBox &lineBox, int32_t length, const char *text, int16_t characterNumber,
                       int32_t lineAlignment) {
    return renderLineOf<MultiByte>({.handle = handle,
                                    .tc = &context,
                                    .outputDc = outputDc,
                                    .secondDc = secondDc,
                                    .lineX = lineX,
                                    .lineY = lineY,
                                    .lineWidth = lineWidth,
                                    .lineHeight = lineHeight,
                                    .pitch = pitch,
                                    .a = &attributes.base,
                                    .a2 = &attributes,
                                    .effects = effects,
                                    .wrap = wrap,
                                    .measureMode = measureMode,
                                    .paragraphStart = paragraphStart,
                                    .paragraphEnd = paragraphEnd,
                                    .outlineFlag = outlineFlag,
                                    .box = &lineBox,
                                    .length = length,
                                    .characterNumber = characterNumber,
                                    .alignment = lineAlignment},
                                   text);
}

int32_t drawTextLine2W(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                       int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes2 &attributes,
                       const uint8_t *effects, uint8_t wrap, uint8_t, int32_t measureMode,
                       int32_t paragraphStart, int32_t paragraphEnd, int16_t outlineFlag, TextContext &context,
                       LineBox &lineBox, int32_t length, const char16_t *text, int16_t characterNumber,
                       int32_t lineAlignment) {
    return renderLineOf<Clusters>({.handle = handle,
                                   .tc = &context,
                                   .outputDc = outputDc,
                                   .secondDc = secondDc,
                                   .lineX = lineX,
                                   .lineY = lineY,
                                   .lineWidth = lineWidth,
                                   .lineHeight = lineHeight,
                                   .pitch = pitch,
                                   .a = &attributes.base,
                                   .a2 = &attributes,
                                   .effects = effects,
                                   .wrap = wrap,
                                   .measureMode = measureMode,
                                   .paragraphStart = paragraphStart,
                                   .paragraphEnd = paragraphEnd,
                                   .outlineFlag = outlineFlag,
                                   .box = &lineBox,
                                   .length = length,
                                   .characterNumber = characterNumber,
                                   .alignment = lineAlignment},
                                  text);
}

int32_t drawTextLineA(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                      int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes &attributes,
                      uint8_t wrap, uint8_t, int32_t measureMode, int32_t paragraphStart, int32_t paragraphEnd,
                      int16_t outlineFlag, TextContext &context, LineBox &lineBox, int32_t length,
                      const char *text) {
    return renderLineOf<MultiByte>({.handle = handle,
                                    .tc = &context,
                                    .outputDc = outputDc,
                                    .secondDc = secondDc,
                                    .lineX = lineX,
                                    .lineY = lineY,
                                    .lineWidth = lineWidth,
                                    .lineHeight = lineHeight,
                                    .pitch = pitch,
                                    .a = &attributes,
                                    .wrap = wrap,
                                    .measureMode = measureMode,
                                    .paragraphStart = paragraphStart,
                                    .paragraphEnd = paragraphEnd,
                                    .outlineFlag = outlineFlag,
                                    .box = &lineBox,
                                    .length = length,
                                    .alignment = attributes.alignment},
                                   text);
}

int32_t drawTextLineW(int32_t handle, win::HDC outputDc, win::HDC secondDc, int32_t lineX, int32_t lineY,
                      int32_t lineWidth, int32_t lineHeight, int32_t pitch, const TextAttributes &attributes,
                      uint8_t wrap, uint8_t, int32_t measureMode, int32_t paragraphStart, int32_t paragraphEnd,
                      int16_t outlineFlag, TextContext &context, LineBox &lineBox, int32_t length,
                      const char16_t *text) {
    return renderLineOf<CodeUnits>({.handle = handle,
                                    .tc = &context,
                                    .outputDc = outputDc,
                                    .secondDc = secondDc,
                                    .lineX = lineX,
                                    .lineY = lineY,
                                    .lineWidth = lineWidth,
                                    .lineHeight = lineHeight,
                                    .pitch = pitch,
                                    .a = &attributes,
                                    .wrap = wrap,
                                    .measureMode = measureMode,
                                    .paragraphStart = paragraphStart,
                                    .paragraphEnd = paragraphEnd,
                                    .outlineFlag = outlineFlag,
                                    .box = &lineBox,
                                    .length = length,
                                    .alignment = attributes.alignment},
                                   text);
}
