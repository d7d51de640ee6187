/*
 * Draws one string into a rectangle given in 0.01 mm, in one of two ways. kbExtDrawText searches
 * for a font whose line fills the box and puts it straight on the output DC. kbDrawText and
 * kbDrawTextW lay the text out in the job's font through drawFreeText, which either records the
 * call or hands a built attribute record to the text box code. Byte text in UTF-8 mode is
 * converted and joins the wide path. Both ways look up the live job first, then check the
 * arguments, and only then begin the page if needed.
 */
#include "text/text_export.h"

#include <cstring>
#include <vector>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"
#include "text/font_export.h"
#include "text/free_text.h"
#include "text/recorded_glyphs.h"
#include "text/text_box.h"

namespace {

// A form position (0.01 mm) on the page, as every immediate drawing places it.
int32_t placeX(const JobContext &job, int32_t v) {
    // The zoom scales the label cell but not the section and origin offsets. With zoom 50, t +
    // labelCellX = 2880 and no offsets, 1440 twips remain, which is 600 dots at 600 dpi. The
    // 64-bit t keeps the products from overflowing.
    const int64_t t = hundredthMmToTwips(v);
    return static_cast<int32_t>(
        (job.zoom * (t + job.labelCellX) / 100 + job.sectionOffsetX - job.originOffsetX) * job.outputDpi /
        1440);
}
int32_t placeY(const JobContext &job, int32_t v) {
    const int64_t t = hundredthMmToTwips(v);
    return static_cast<int32_t>(
        (job.zoom * (t + job.labelCellY) / 100 + job.sectionOffsetY - job.originOffsetY) * job.outputDpi /
        1440);
}
// Leaves out zoom and offsets: fitTextFont zooms the box itself, so scaling here as well would
// count the zoom twice, and offsets cancel out in a width or height.
int32_t boxDots(const JobContext &job, int32_t v) {
    return static_cast<int32_t>(static_cast<int64_t>(hundredthMmToTwips(v)) * job.outputDpi / 1440);
}

// The limits are symmetric, so the result can be negated without overflow.
int clampInt(int64_t v) {
    return static_cast<int>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : v);
}

// Fonts of the fit, selected in turn into the output DC; the first font
// replaced there is kept for the caller, later ones are deleted.
struct FitFonts {
    const JobContext &job;
    // The font found in the DC at the first replacement. It is not owned here and must outlive the
    // search, because it has to be selected again afterwards.
    win::HGDIOBJ original = nullptr;
    // True while the DC holds a font made here, so undo() knows whether there is something to put
    // back.
    bool replacedOnce = false;
    win::SIZE size{};

    bool makeAndMeasure(int64_t height, int64_t width, const char *text, int32_t length) {
        // Before any kbSetFont the line is fitted in the default face.
        const char *face = job.fontSize != 0 ? job.fontFace : DEFAULT_FONT_FACE;
        // A positive height asks GDI for a cell height, so the measured cy follows it closely; the
        // width is the average character width.
        win::HFONT f = win::CreateFontA(clampInt(height), clampInt(width), 0, 0, job.fontBold ? 700 : 400,
                                        static_cast<win::DWORD>(job.fontItalic), 0, 0, win::DEFAULT_CHARSET, 0,
                                        0, 0, 0, face);
        if (!f) return false;
        // The new font goes in before the old one is deleted, since a font must not be deleted
        // while a DC has it selected.
        win::HGDIOBJ old = win::SelectObject(job.outputDc, f);
        if (!old) {
            win::DeleteObject(f);
            return false;
        }
        if (!replacedOnce) {
            original = old;
            replacedOnce = true;
        } else {
            win::DeleteObject(old);
        }
        size = win::SIZE{0, 0};
        // When measuring fails, the new font is already selected; the caller has to run undo() to
        // take it out.
        return win::GetTextExtentPoint32A(job.outputDc, text, length, &size) != 0;
    }

    // Puts the original font back and deletes the last one made. It does nothing if no font was
    // ever replaced, so it can follow a failure in the very first round.
    void undo() {
        if (!replacedOnce) return;
        win::HGDIOBJ fitted = win::SelectObject(job.outputDc, original);
        if (fitted) win::DeleteObject(fitted);
        replacedOnce = false;
    }
};

} // namespace

// Works in output dots and returns the font that was selected before. On success the fitted font
// stays selected in the output DC, and the caller must select the returned one again and delete
// the fitted one. On null the DC has its own font back.
win::HGDIOBJ fitTextFont(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t *overflowX,
                         int32_t *overflowY, int32_t maxPercent, int32_t minPercent, const char *text) {
    JobContext *job = liveJob(handle);
    if (!job || !text || !job->outputDc) return nullptr;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (length <= 0) return nullptr;
    const int64_t W = static_cast<int64_t>(x2 - static_cast<int64_t>(x1)) * job->zoom / 100;
    const int64_t Hb = static_cast<int64_t>(y2 - static_cast<int64_t>(y1)) * job->zoom / 100;
    // Every byte gets an equal share of the width, and the starting height is twice that: 1000
    // dots for 10 bytes give c = 100 and m = 200. A box with less than one dot per byte is
    // refused.
    int64_t c = W / length;
    const int64_t m = 2 * c;
    if (c < 1 || m < 1) return nullptr;
    FitFonts fonts{*job};
    int64_t h = m, p = 100;
    // 0 before the first step, 1 while growing, 2 while shrinking. A change of direction ends the
    // search, which keeps it from swinging between two sizes.
    int phase = 0;

    // Height first: grow or shrink the percentage of twice the character width.
    for (int round = 0; round < 1000; ++round) {
        if (!fonts.makeAndMeasure(h, c, text, length)) {
            fonts.undo();
            return nullptr;
        }
        const int64_t cy = fonts.size.cy;
        if (cy == Hb) break;
        if (cy < Hb) {
            if (phase == 2 || p >= maxPercent) break;
            // The further the text is from the box height, the bigger the step. With m = 200 and
            // Hb = 500, a measured 200 takes p from 100 to 150 and h to 300; a measured 300 then
            // takes p to 195 and h to 390, if maxPercent allows it.
            if (3 * cy < Hb) p = std::min<int64_t>(p * 2, maxPercent);
            else if (2 * cy < Hb) p = std::min<int64_t>(p * 150 / 100, maxPercent);
            else if (150 * cy < 100 * Hb) p = std::min<int64_t>(p * 130 / 100, maxPercent);
            else p += 10;
            h = p * m / 100;
            phase = 1;
            continue;
        }
        bool stop = false;
        // Far too tall: drop to the minimum percentage at once instead of going down by tens. If
        // that was already reached, only a narrower character can lower the height further.
        if (cy >= Hb * maxPercent / 100) {
            if (p > minPercent) {
                p = minPercent;
                h = 2 * c * minPercent / 100;
            } else {
                // Three quarters of the whole-number ratio: cy = 800 and Hb = 100 give k = 6, so c
                // is divided by 6. Text less than twice as tall as the box gives k = 0, which
                // would be a division by zero and ends the search instead.
                const int64_t k = (Hb > 0 ? cy / Hb : 0) * 3 / 4;
                if (k == 0) {
                    h = 2 * p * c / 100;
                    stop = true;
                } else {
                    c = c / k;
                    h = 2 * p * c / 100;
                }
            }
        } else {
            // Moderately too tall. At the minimum percentage c shrinks by a third, a tenth or one
            // dot, depending on the excess, and h is worked out again from the new c; above the
            // minimum, p goes down and c stays.
            if (cy >= 2 * Hb && p == minPercent) {
                c = 2 * c / 3;
                h = 2 * p * c / 100;
            } else if (10 * cy >= 13 * Hb && h >= 8 && p == minPercent) {
                c = c * 9 / 10;
                h = 2 * p * c / 100;
            } else if (p > minPercent) {
                p -= 10;
                h = p * m / 100;
            } else if (c <= 1) {
                stop = true;
            } else {
                c -= 1;
                h = 2 * p * c / 100;
            }
        }
        // Growth that overshot gets this one step back and no further round. The new size has not
        // been measured yet; the width loop does that first.
        if (stop || phase == 1) break;
        phase = 2;
    }

    // Then the width, one unit at a time.
    int lastStep = 0; // 1 grew, -1 shrank
    // The height stays fixed from here on; only c moves.
    for (int round = 0; round < 1000; ++round) {
        if (!fonts.makeAndMeasure(h, c, text, length)) {
            fonts.undo();
            return nullptr;
        }
        const int64_t cx = fonts.size.cx;
        if (cx == W) break;
        if (cx < W) {
            // Widening stops once a wider font has been found too wide, and a font at the minimum
            // percentage is not widened at all.
            if (lastStep == -1 || p == minPercent) break;
            c += 1;
            lastStep = 1;
        } else {
            if (c <= 1) break;
            // The step back comes before the test, so a search that grew ends on the last width
            // that was not too wide: if 10 is too narrow and 11 too wide, c ends at 10.
            c -= 1;
            if (lastStep == 1) break;
            lastStep = -1;
        }
    }

    // The loops can leave h or c changed after their last measurement, so the final pair is made,
    // selected and measured once more.
    if (!fonts.makeAndMeasure(h, c, text, length)) {
        fonts.undo();
        return nullptr;
    }
    // Positive when the text is larger than the box, negative when it is smaller.
    if (overflowX) *overflowX = clampInt(fonts.size.cx - W);
    if (overflowY) *overflowY = clampInt(fonts.size.cy - Hb);
    return fonts.original;
}

static int32_t drawFittedText(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t align,
                              int32_t maxPercent, int32_t minPercent, const char *text) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    if (!text || !text[0] || static_cast<int64_t>(x2) - x1 <= 0 || align < 0 || align > 2) return -2;
    if (const int32_t rc = beginPageIfNeeded(handle); rc < 0) return rc;
    beginPlainItem(handle);
    int32_t overflowX = 0, overflowY = 0;
    // Null covers a box too narrow for the text as well as a font that could not be made; both are
    // reported as ERR_FONT.
    win::HGDIOBJ before = fitTextFont(handle, boxDots(*job, x1), boxDots(*job, y1), boxDots(*job, x2),
                                      boxDots(*job, y2), &overflowX, &overflowY, maxPercent, minPercent, text);
    if (!before) return ERR_FONT;
    const int32_t x = placeX(*job, x1), y = placeY(*job, y1);
    // For a box 100 dots wide and a line of 110, align 1 moves the start 10 to the left so the
    // right edges meet, and align 2 moves it 5 to centre the line. A line of 90 gives -10 and
    // moves right instead.
    const int32_t shift = align == 1 ? overflowX : align == 2 ? overflowX / 2 : 0;
    // Straight onto the output device: this text never reaches the page
    // bitmap or a PDF writer.
    const int oldMode = win::SetBkMode(job->outputDc, win::TRANSPARENT);
    win::TextOutA(job->outputDc, clampInt(static_cast<int64_t>(x) - shift), y, text,
                  static_cast<int>(std::strlen(text)));
    if (oldMode) win::SetBkMode(job->outputDc, oldMode);
    // The fitted font is known only as the DC's current one, so it must be fetched before the
    // earlier font is selected; after that it can be deleted.
    win::HGDIOBJ fitted = win::GetCurrentObject(job->outputDc, win::OBJ_FONT);
    win::SelectObject(job->outputDc, before);
    if (fitted && fitted != before) win::DeleteObject(fitted);
    return 0;
}

namespace {

// Exactly one of text and textW is set, and textW decides which path is taken.
int32_t drawFreeText(int32_t handle, JobContext &job, const FreeTextRequest &request, const char *text,
                     const char16_t *textW) {
    // Checked before the page begins, so a refused call does not start one.
    if (checkFreeTextArguments(request) != 0) return -2;
    if (const int32_t rc = beginPageIfNeeded(handle); rc < 0) return rc;
    beginPlainItem(handle);
    if (const int32_t rc = takeDefaultFreeTextFont(handle); rc != 0) return rc;
    // Recording jobs draw nothing; they record the call.
    if (isRecording(job)) {
        // The box keeps the caller's own coordinates and layout values; no layout has been done at
        // this point.
        const RecordedTextBox box{request.left,
                                  request.top,
                                  request.right,
                                  request.bottom,
                                  {request.charPitch, request.linePitch, request.alignment, request.direction,
                                   request.lineMode, request.kinsoku, request.wordWrap}};
        setFreeTextGlyphAttributes(handle, textW ? 1 : 0);
        if (textW) embedUserCharsW(handle, textW);
        else embedUserCharsA(handle, text);
        return textW ? recordDrawTextW(handle, box, textW) : recordDrawText(handle, box, text);
    }
    static const uint8_t noEffects[56] = {};
    beginRasterItem(handle, 19, 0, 0, noEffects);
    if (isPdf(job)) {
        // Form items and charts drawn since kbSetFont select faces of
        // their own in the writer.
        selectFreeTextPdfFace(handle);
        // Cleared before drawing so that the test at the end sees only a failure of this call.
        job.pdfTextFailure = 0;
        job.pdfFailedChar = 0;
        pdfSetDashStyle(job.pdfDocument, 5);
        pdfSetFillKind(job.pdfDocument, 1);
        pdfSetBackgroundMode(job.pdfDocument, 1);
        pdfSetTextColor(job.pdfDocument, static_cast<uint32_t>(job.textColor));
        pdfSetTextOutline(job.pdfDocument, 0);
    }
    FreeTextFont font;
    font.size = job.fontSize;
    font.widthPercent = job.fontWidth;
    font.angle = job.fontAngle;
    font.bold = job.fontBold;
    font.italic = job.fontItalic;
    TextAttributes2 record{};
    // Built before the background mode changes, so this early return has nothing to restore.
    if (buildFreeTextRecord(request, font, record) != 0) return -2;
    const int oldMode = devSetBkMode(handle, job.outputDc, win::TRANSPARENT);
    static const uint8_t freeEffects[ITEM_EFFECTS_SIZE] = {};
    // The layout's own result is not the caller's: only the PDF writer's
    // warning below is reported.
    if (textW) drawTextBox2W(handle, job.textContext, record, freeEffects, 1, textW, record.base.alignment);
    else drawTextBox2A(handle, job.textContext, record, freeEffects, 1, text, record.base.alignment);
    if (oldMode) devSetBkMode(handle, job.outputDc, oldMode);
    if (isPdf(job) && job.pdfTextFailure == -1) return ERR_PDF_TEXT;
    return 0;
}

FreeTextRequest requestOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t charPitch, int32_t linePitch,
                          int32_t align, int32_t direction, int32_t lineMode, int32_t kinsoku, int32_t wordWrap,
                          int32_t length) {
    FreeTextRequest r;
    r.left = x1;
    r.top = y1;
    r.right = x2;
    r.bottom = y2;
    r.charPitch = charPitch;
    r.linePitch = linePitch;
    r.alignment = align;
    r.direction = direction;
    r.lineMode = lineMode;
    r.kinsoku = kinsoku;
    r.wordWrap = wordWrap;
    r.textLength = length;
    return r;
}

size_t unitsOf(const char16_t *text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

} // namespace

static int32_t drawFreeTextWide(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t charPitch, int32_t linePitch, int32_t align, int32_t direction,
                                int32_t lineMode, int32_t kinsoku, int32_t wordWrap, const uint16_t *text) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    if (!text) return -2;
    // The length is counted up to the zero unit, so the text must be terminated. The count is
    // capped to fit the request's 32-bit field.
    const size_t units = unitsOf(reinterpret_cast<const char16_t *>(text));
    return drawFreeText(handle, *job,
                        requestOf(x1, y1, x2, y2, charPitch, linePitch, align, direction, lineMode, kinsoku,
                                  wordWrap, static_cast<int32_t>(std::min<size_t>(units, 0x7FFFFFFF))),
                        nullptr, reinterpret_cast<const char16_t *>(text));
}

static int32_t drawFreeTextAnsi(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t charPitch, int32_t linePitch, int32_t align, int32_t direction,
                                int32_t lineMode, int32_t kinsoku, int32_t wordWrap, const char *text) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    if (!text) return -2;
    if (job->stringMode == STRING_MODE_UTF8) {
        const int32_t bytes = static_cast<int32_t>(std::min<size_t>(std::strlen(text), 0x7FFFFFFE));
        // One unit per byte is enough, since UTF-8 never needs fewer bytes than UTF-16 needs
        // units: three bytes make one unit, four make two. The extra zeroed unit terminates the
        // text.
        std::vector<char16_t> wide(static_cast<size_t>(bytes) + 1, u'\0');
        if (bytes > 0) utf8ToUtf16(text, bytes, wide.data(), bytes);
        return kbDrawTextW(handle, x1, y1, x2, y2, charPitch, linePitch, align, direction, lineMode, kinsoku,
                           wordWrap, reinterpret_cast<const uint16_t *>(wide.data()));
    }
    const size_t bytes = std::strlen(text);
    return drawFreeText(handle, *job,
                        requestOf(x1, y1, x2, y2, charPitch, linePitch, align, direction, lineMode, kinsoku,
                                  wordWrap, static_cast<int32_t>(std::min<size_t>(bytes, 0x7FFFFFFF))),
                        text, nullptr);
}

// Returns 0, -3 without a live job, -2 for empty text, a box without width or an align outside 0
// to 2, ERR_FONT when no font fits, or the negative code of the page start.
extern "C" KB_API int32_t kbExtDrawText(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                        int32_t align, int32_t maxPercent, int32_t minPercent,
                                        const char *text) {
    return guardExport(
        ERR_FONT, [&] { return drawFittedText(handle, x1, y1, x2, y2, align, maxPercent, minPercent, text); });
}

extern "C" KB_API int32_t kbDrawTextW(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      int32_t charPitch, int32_t linePitch, int32_t align, int32_t direction,
                                      int32_t lineMode, int32_t kinsoku, int32_t wordWrap,
                                      const uint16_t *text) {
    return guardExport(ERR_FONT, [&] {
        return drawFreeTextWide(handle, x1, y1, x2, y2, charPitch, linePitch, align, direction, lineMode,
                                kinsoku, wordWrap, text);
    });
}

// The job's string mode decides how the bytes are read. Converted text enters through kbDrawTextW,
// so it meets the same checks and results as wide text from the caller.
extern "C" KB_API int32_t kbDrawText(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     int32_t charPitch, int32_t linePitch, int32_t align, int32_t direction,
                                     int32_t lineMode, int32_t kinsoku, int32_t wordWrap, const char *text) {
    return guardExport(ERR_FONT, [&] {
        return drawFreeTextAnsi(handle, x1, y1, x2, y2, charPitch, linePitch, align, direction, lineMode,
                                kinsoku, wordWrap, text);
    });
}
