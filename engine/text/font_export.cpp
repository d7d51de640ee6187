/*
 * Keeps the free-text font's face, size, style, width and angle in the job and turns them into GDI
 * fonts. Setting a font checks the arguments, writes the job fields, and then records the command,
 * applies the font to an open page, or leaves it stored. Applying takes its settings from the job
 * alone: it registers the face on PDF jobs, puts back the page-start fonts, deletes the previous
 * ones, and only then makes and selects new ones. The order matters because GDI does not free a
 * font that a device context still has selected.
 */
#include "text/font_export.h"

#include <cstring>
#include <string>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_table.h"
#include "core/string_modes.h"
#include "draw/device_layer.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"
#include "text/pdf_font_map.h"

namespace {

win::HFONT makeFont(int64_t height, int64_t width, int32_t escapement, const JobContext &job) {
    // Callers compute sizes in 64 bits, and a plain cast could wrap a huge height or width round
    // to the other sign. The sign must survive, because GDI reads a positive height as cell height
    // and a negative one as character height.
    auto clamp = [](int64_t v) {
        return static_cast<int>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : v);
    };
    return win::CreateFontA(clamp(height), clamp(width), escapement, 0, job.fontBold ? 700 : 400,
                            static_cast<win::DWORD>(job.fontItalic), 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0,
                            job.fontFace);
}

void select(win::HDC dc, win::HGDIOBJ object) {
    if (dc && object) win::SelectObject(dc, object);
}

// Puts back what the page start replaced and deletes the previous fonts.
void dropFreeTextFonts(int32_t handle, JobContext &job) {
    TextContext &tc = job.textContext;
    // Printer and PDF jobs restore both saved fonts through the device layer on the output
    // context; other jobs hold one font in each of two contexts.
    if (isPrinterOrPdf(job)) {
        if (tc.savedOutputFont || tc.savedMeasureFont)
            devRestorePair(handle, job.outputDc, tc.savedOutputFont, tc.savedMeasureFont);
    } else {
        select(job.referenceDc, tc.savedMeasureFont);
        select(job.outputDc, tc.savedOutputFont);
    }
    if (tc.measureFont) win::DeleteObject(tc.measureFont);
    // Both fields may hold the same handle, which must be deleted once only.
    if (tc.outputFont && tc.outputFont != tc.measureFont) win::DeleteObject(tc.outputFont);
    tc.measureFont = nullptr;
    tc.outputFont = nullptr;
}

} // namespace

int32_t fontWidthRatio(win::HDC dc, const char *face) {
    win::HDC own = nullptr;
    // Only a context created here is deleted at the end; the caller's context gets its old font
    // back and stays open.
    if (!dc) dc = own = win::CreateCompatibleDC(nullptr);
    // Both widths are measured on the same probe: the letter W, full-width
    // on Japanese faces.
    bool shiftJis = false;
    win::SIZE forced{}, natural{};
    int32_t result = -1;
    // The two fonts differ only in width: 1500 is forced to half the height, while 0 lets GDI
    // choose the face's natural width. Comparing them gives the natural width relative to half the
    // height.
    win::HFONT f1 = win::CreateFontA(-3000, 1500, 0, 0, 400, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0, face);
    win::HFONT f2 = win::CreateFontA(-3000, 0, 0, 0, 400, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0, face);
    if (f1 && f2) {
        win::HGDIOBJ old = win::SelectObject(dc, f1);
        if (old) {
            win::TEXTMETRICA tm{};
            shiftJis = win::GetTextMetricsA(dc, &tm) && tm.tmCharSet == win::SHIFTJIS_CHARSET;
            const char *probe = shiftJis ? "\x82\x76" : "W";
            const int length = shiftJis ? 2 : 1;
            const bool a = win::GetTextExtentPoint32A(dc, probe, length, &forced);
            win::SelectObject(dc, f2);
            const bool b = win::GetTextExtentPoint32A(dc, probe, length, &natural);
            // The old font goes back first so that neither probe font is selected when it is
            // deleted.
            win::SelectObject(dc, old);
            // A natural extent of 1650 against a forced one of 1500 gives 1650 * 1000 / 1500 =
            // 1100. A zero forced extent leaves the result at -1 and avoids the division.
            if (a && b && forced.cx > 0)
                result = static_cast<int32_t>(static_cast<int64_t>(natural.cx) * 1000 / forced.cx);
        }
    }
    if (f1) win::DeleteObject(f1);
    if (f2) win::DeleteObject(f2);
    if (own) win::DeleteDC(own);
    return result;
}

int32_t selectFreeTextPdfFace(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job || !isPdf(*job) || !job->pdfDocument) return 0;
    // The face becomes the job's current PDF face, which the font map
    // (string setting 55) substitutes when text is drawn.
    return selectPdfFace(handle, job->fontFace, job->fontSize, job->fontItalic, job->fontBold, job->fontWidth,
                         job->fontAngle);
}

int32_t applyFreeTextFont(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    // These three are divisors below. Refusing them here also leaves the previous fonts in place,
    // since nothing has been dropped yet.
    if (job->referenceDpi <= 0 || job->referenceUnitsPerDot <= 0 || job->outputUnitsPerDot <= 0)
        return ERR_FONT;
    // In mode 0 the percentage is scaled by the face's natural width: 100 percent at a ratio of
    // 1100 becomes 110. A ratio of -1 truncates to 0 for widths under 1000 percent, and GDI then
    // picks the width itself.
    int64_t n = job->fontWidth;
    if (job->multibyteFontMode == 0)
        n = static_cast<int64_t>(job->fontWidth) * fontWidthRatio(job->outputDc, job->fontFace) / 1000;
    int32_t result = 0;
    if (selectFreeTextPdfFace(handle) != 0) {
        // The writer could not register the face; the font is set all the same.
        static_assert(sizeof(JobContext::pdfFontWarningFace) >= sizeof(JobContext::fontFace));
        std::memcpy(job->pdfFontWarningFace, job->fontFace, sizeof job->fontFace);
        result = WARN_PDF_FONT;
    }
    // From here on a failure returns ERR_FONT with the old fonts already gone; a font made before
    // the failure stays in the text context and is deleted by the next call.
    dropFreeTextFonts(handle, *job);

    const int64_t size = job->fontSize;
    // The measuring scale halves above size 500 and again above 1000, which holds down the logical
    // heights of large text. measuringFactor uses the same steps for item fonts, so the two must
    // change together.
    const int64_t k = size <= 500 ? 2304000 : size <= 1000 ? 1152000 : 576000;
    const int64_t r = k / job->referenceDpi;
    // Each division truncates. Size 100 at 240 units per dot and 600 dpi gives r = 3840, t = 20000
    // / 240 = 83, h = 83 * 3840 / 100 = 3187 and halfW = 41 * 3840 / 100 = 1574.
    const int64_t t = size * 200 / job->referenceUnitsPerDot;
    int64_t h = t * r / 100;
    const int64_t halfW = (t / 2) * r / 100;
    const int64_t v = size * 200 / job->outputUnitsPerDot;
    int64_t ho = v * job->zoom / 100;
    const int64_t halfWo = (v / 2) * job->zoom / 100;
    int64_t w, wo;
    if (job->multibyteFontMode == 1) {
        w = halfW * job->fontWidth / 100;
        wo = halfWo * job->fontWidth / 100;
    } else {
        // A negative height asks GDI for character height instead of cell height.
        h = -h;
        ho = -ho;
        w = halfW * n / 100;
        wo = halfWo * n / 100;
    }
    const int32_t escapement = job->fontAngle * 10;
    TextContext &tc = job->textContext;
    tc.measureFont = makeFont(h, w, escapement, *job);
    if (!tc.measureFont) return ERR_FONT;
    if (job->memoryDc) {
        // The memory context's previous font is swapped out before it is deleted, and its
        // replacement has no escapement.
        if (job->memoryDcFont) {
            select(job->memoryDc, job->memoryDcOldFont);
            win::DeleteObject(job->memoryDcFont);
            job->memoryDcFont = nullptr;
        }
        win::HFONT upright = makeFont(h, w, 0, *job);
        if (!upright) return ERR_FONT;
        job->memoryDcOldFont = win::SelectObject(job->memoryDc, upright);
        job->memoryDcFont = upright;
    }
    tc.outputFont = makeFont(ho, wo, escapement, *job);
    if (!tc.outputFont) return ERR_FONT;
    // Printer and PDF output gets the measuring font selected, not the output font, which is made
    // and kept all the same.
    if (isPrinterOrPdf(*job)) {
        devSelectObject(handle, job->outputDc, tc.measureFont);
    } else {
        select(job->referenceDc, tc.measureFont);
        select(job->outputDc, tc.outputFont);
    }
    return result;
}

// The free-text font the job keeps: the face (`length` bytes, shorter
// than the stored face) and its attributes.
static void storeFreeTextFont(JobContext &job, const char *face, size_t length, int32_t size, int32_t italic,
                              int32_t bold, int32_t width, int32_t angle) {
    // The caller guarantees that length is below the size of the stored face, which leaves room
    // for the terminator.
    std::memcpy(job.fontFace, face, length);
    job.fontFace[length] = '\0';
    job.verticalFaceFlag = face[0] == '@' ? 1 : 0;
    job.fontSize = size;
    job.fontItalic = italic;
    job.fontBold = bold;
    job.fontWidth = width;
    job.fontAngle = angle;
}

int32_t takeDefaultFreeTextFont(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    // A size of 0 means that no font was chosen yet; setFreeTextFont refuses sizes below 1, so a
    // chosen font is never replaced here.
    if (job->fontSize != 0) return 0;
    storeFreeTextFont(*job, DEFAULT_FONT_FACE, std::strlen(DEFAULT_FONT_FACE), DEFAULT_FONT_SIZE, 0, 0,
                      FONT_NATURAL_WIDTH, 0);
    if (!job->pageOpen || isRecording(*job)) return 0;
    // Registering the face with the PDF writer cannot fail for the default
    // face; only a font that cannot be made is the caller's to hear of.
    return applyFreeTextFont(handle) == ERR_FONT ? ERR_FONT : 0;
}

static int32_t setFreeTextFont(int32_t handle, const char *face, int32_t size, int32_t italic, int32_t bold,
                               int32_t width, int32_t angle) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    // The warning belongs to the latest call, so it is cleared even when the arguments are then
    // refused.
    job->pdfFontWarningFace[0] = '\0';
    if (italic < 0 || italic > 1 || bold < 0 || bold > 1 || width < 1 || width > FONT_WIDTH_MAX || angle < 0 ||
        angle > 359 || size < 1 || size > FONT_SIZE_MAX || !face)
        return -2;
    // The converted bytes are copied into the job before this object goes out of scope.
    const AnsiArgument converted(face, job->stringMode);
    const char *ansi = converted.get();
    const size_t length = ansi ? std::strlen(ansi) : 0;
    if (length > static_cast<size_t>(FONT_FACE_ARGUMENT_MAX)) return -2;
    // The stored face holds 33 bytes; a longer one is refused rather than cut.
    if (length >= sizeof job->fontFace) return -2;
    job->drawOnBoth = 1;
    int32_t result = 0;
    // Recording jobs keep the font without selecting it.
    const bool recording = isRecording(*job);
    // Storing comes first because applyFreeTextFont reads the job fields, not these arguments.
    storeFreeTextFont(*job, ansi, length, size, italic, bold, width, angle);
    if (job->pageOpen && !recording) result = applyFreeTextFont(handle);
    if (recording) result = recordSetFont(handle, job->fontFace, size, italic, bold, width, angle);
    return result;
}

extern "C" KB_API int32_t kbSetFont(int32_t handle, const char *face, int32_t size, int32_t italic,
                                    int32_t bold, int32_t width, int32_t angle) {
    return guardExport(ERR_FONT,
                       [&] { return setFreeTextFont(handle, face, size, italic, bold, width, angle); });
}
