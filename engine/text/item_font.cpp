/*
 * Makes the GDI fonts for text items from a font table entry and the item's attributes.
 * planItemFont fills the shared LOGFONT, the two makers add the escapement and the barcode
 * adjustments, and makeItemFontSet builds the measuring, upright and output fonts and selects them
 * where needed. The makers also write face flags into the job, so the last font made decides what
 * those flags say. Outside printer and PDF jobs the set is reused while the item's font attributes
 * stay the same.
 */
#include "text/item_font.h"

#include <cmath>
#include <cstring>

#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_context.h"
#include "draw/device_layer.h"
#include "platform/win.h"
#include "text/font_export.h"

namespace {

// "@ＭＳ 明朝" and "@ＭＳ ゴシック" in code page 932, and the same two faces as
// callers also spell them, in Latin letters.
constexpr const char *VERTICAL_FACES[] = {
    "@\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9",
    "@\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e",
    "@MS Mincho",
    "@MS Gothic",
};

constexpr int32_t SHIFTJIS = 128;

// Truncated toward zero and kept in the 32-bit range.
int32_t truncToI32(double v) {
    // A NaN is the one value unequal to itself and becomes 0. The range tests come before the
    // cast, which is undefined for values that do not fit.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// What both item font makers share: the face, the sizes in double precision
// and the LOGFONT up to its escapement.
struct FontPlan {
    win::LOGFONTA lf{};
    double m = 0; // the size in target dots at 100 %
};

// Fills everything but the escapement, which each maker sets itself. The sizes stay in double
// precision until the final truncation, unlike the stepwise integer arithmetic of the free-text
// font.
FontPlan planItemFont(JobContext &job, const TextAttributes &a, int32_t unit, int32_t factor,
                      const ItemFontEntry &entry, int32_t *outVertical) {
    FontPlan plan;
    win::LOGFONTA &lf = plan.lf;
    // The face is cut to the LOGFONT field, terminator included.
    int32_t n = entry.faceLength;
    // The face in the table carries a length and need not be terminated, so the copy goes by the
    // length and adds its own terminator.
    if (n < 0 || !entry.face) n = 0;
    if (n > win::LF_FACESIZE - 1) n = win::LF_FACESIZE - 1;
    if (n > 0) std::memcpy(lf.lfFaceName, entry.face, static_cast<size_t>(n));
    lf.lfFaceName[n] = 0;

    // Any face starting with @ sets the job flag, while outVertical reports only the names listed
    // in VERTICAL_FACES; a face can set the first and not the second.
    job.verticalFaceFlag = lf.lfFaceName[0] == '@' ? 1 : 0;
    if (outVertical) *outVertical = isVerticalItemFace(lf.lfFaceName) ? 1 : 0;

    // Size 105 at 240 units per dot gives m = 105 * 200 / 240 = 87.5. With factor 100 and width
    // 100 percent the height is 87 and the width 43.75, cut to 43. A unit of 0 or less gives size
    // 0 and avoids the division.
    plan.m = unit > 0 ? a.size * 2.0 * 100.0 / unit : 0.0;
    const double height = std::trunc(factor * plan.m / 100);
    const double w = plan.m * 0.5 * factor / 100 * a.widthPercent / 100;
    if (job.multibyteFontMode == 0) {
        // Unicode mode: character heights, widths from the face's natural width.
        const int32_t ratio = fontWidthRatio(job.outputDc, lf.lfFaceName);
        lf.lfHeight = truncToI32(-height);
        lf.lfWidth = truncToI32(ratio * w / 1000);
    } else {
        lf.lfHeight = truncToI32(height);
        lf.lfWidth = truncToI32(w);
        // A width of 0 lets GDI choose the face's own proportions.
        if (itemNaturalWidth(entry, a)) lf.lfWidth = 0;
    }
    lf.lfOrientation = 0;
    lf.lfWeight = a.bold == 1 ? 700 : 400;
    lf.lfItalic = a.italic == 1 ? 1 : 0;
    lf.lfCharSet = ITEM_FONT_CHARSET;
    lf.lfPitchAndFamily = itemPitchAndFamily(entry);
    return plan;
}

// The barcode face is drawn in stroke precision with a height of the other sign.
void applyBarcodeFace(JobContext &job, win::LOGFONTA &lf) {
    // Cleared first so that an ordinary font does not inherit the flag from an earlier barcode
    // font. This must run after planning, because it overrides the charset, weight and pitch set
    // there and flips the sign of the height.
    job.barcodeFaceFlag = 0;
    if (std::strcmp(lf.lfFaceName, BARCODE_FACE) != 0) return;
    job.barcodeFaceFlag = 1;
    lf.lfHeight = -lf.lfHeight;
    lf.lfCharSet = 0;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 7;
    lf.lfWeight = 0;
}

void select(win::HDC dc, win::HGDIOBJ object) {
    if (dc && object) win::SelectObject(dc, object);
}

void deleteFont(win::HFONT &font) {
    if (font) win::DeleteObject(font);
    font = nullptr;
}

} // namespace

uint8_t itemPitchAndFamily(const ItemFontEntry &entry) {
    return static_cast<uint8_t>(entry.pitchAndFamily | (entry.outlineFlag ? 4 : 0));
}

bool itemNaturalWidth(const ItemFontEntry &entry, const TextAttributes &a) {
    return entry.charset != SHIFTJIS && a.widthPercent == 100;
}

bool isVerticalItemFace(const char *face) {
    for (const char *vertical : VERTICAL_FACES)
        if (std::strcmp(face, vertical) == 0) return true;
    return false;
}

ItemFontEntry itemFontEntry(const JobContext &job, int32_t fontIndex) {
    ItemFontEntry e;
    // A missing table or an index out of range yields a default entry. Otherwise face points into
    // the job's table and is valid only as long as that table is.
    if (!job.fontTable || fontIndex < 0 || fontIndex >= job.fontTableEntries) return e;
    const uint8_t *p = job.fontTable + static_cast<size_t>(fontIndex) * form::FONT_ENTRY_SIZE;
    const int16_t length = form::readI16(p, form::FONT_FACE_LENGTH);
    const int16_t flag = form::readI16(p, form::FONT_FLAG);
    e.face = reinterpret_cast<const char *>(p + form::FONT_FACE);
    // Clamping the stored length keeps later copies inside the face field of this entry.
    e.faceLength = length < 0 ? 0 : (length > form::FONT_FACE_SIZE ? form::FONT_FACE_SIZE : length);
    e.outlineFlag = flag;
    e.pitchAndFamily = p[form::FONT_PITCH_FAMILY];
    e.charset = p[form::FONT_CHARSET];
    return e;
}

int32_t createItemFont(int32_t handle, win::HFONT *outFont, const TextAttributes &a, int32_t unit,
                       int32_t factor, const ItemFontEntry &entry, int32_t *outVertical, int32_t upright) {
    *outFont = nullptr;
    // The return value is 0 here too, so success shows only in a non-null *outFont.
    JobContext *job = lookupJobContext(handle);
    if (!job) return 0;
    FontPlan plan = planItemFont(*job, a, unit, factor, entry, outVertical);
    plan.lf.lfEscapement = upright == 1 ? 0 : a.angle * 10;
    applyBarcodeFace(*job, plan.lf);
    *outFont = win::CreateFontIndirectA(&plan.lf);
    return 0;
}

int32_t createItemFont2(int32_t handle, win::HFONT *outFont, const TextAttributes &a, int32_t unit,
                        int32_t factor, const ItemFontEntry &entry, int32_t *outVertical, int32_t upright,
                        int32_t vertical) {
    *outFont = nullptr;
    JobContext *job = lookupJobContext(handle);
    if (!job) return 0;
    FontPlan plan = planItemFont(*job, a, unit, factor, entry, outVertical);
    if (job->multibyteFontMode == 0) {
        // The width percentage applies to the height here because the glyph lies on its side. With
        // m = 87.5, factor 100 and 80 percent, the height is 70 and the width -43.
        job->rotatedGlyphHeight = truncToI32(a.widthPercent * (factor * plan.m / 100) / 100);
        job->rotatedGlyphWidth = truncToI32(-(plan.m * 0.5 * factor / 100));
    }
    int32_t escapement = 0;
    if (upright != 1) {
        // Escapement is in tenths of a degree. A vertical face adds a quarter turn and wraps: 300
        // degrees gives 3000 + 900 - 3600 = 300.
        escapement = a.angle * 10;
        if (vertical) {
            escapement += 900;
            if (escapement >= 3600) escapement -= 3600;
        }
    }
    plan.lf.lfEscapement = escapement;
    applyBarcodeFace(*job, plan.lf);
    static_assert(sizeof job->lastLogFont == sizeof plan.lf);
    // Taken after the barcode changes, so the copy matches the font that is created.
    std::memcpy(job->lastLogFont, &plan.lf, sizeof plan.lf);
    *outFont = win::CreateFontIndirectA(&plan.lf);
    return 0;
}

int32_t measuringFactor(int32_t size, int32_t measureDpi) {
    // A factor of 0 makes planItemFont ask for height and width 0, which leaves the size to GDI.
    // At 600 dpi, size 500 gives 3840 and size 501 gives 1920.
    if (measureDpi <= 0) return 0;
    const int32_t k = size <= 500 ? 2304000 : (size <= 1000 ? 1152000 : 576000);
    return k / measureDpi;
}

int32_t makeItemFontSet(int32_t handle, const TextAttributes &a, bool version2) {
    JobContext *job = liveJob(handle);
    if (!job) return -3;
    TextContext &tc = job->textContext;
    ItemDrawState &key = job->itemDrawState;
    const bool onOutput = isPrinterOrPdf(*job);
    // Printer and PDF jobs rebuild the set on every call. The key holds only item attributes, so a
    // change of zoom, units per dot or table contents does not by itself cause a rebuild.
    if (!onOutput && key.fontIndex == a.fontIndex && key.fontSize == a.size &&
        key.fontWidth == a.widthPercent && key.fontAngle == a.angle && key.fontBold == a.bold &&
        key.fontItalic == a.italic)
        return 0;

    // Put back the fonts of the page start before the old item fonts go.
    if (onOutput) {
        devRestorePair(handle, job->outputDc, tc.savedOutputFont, tc.savedMeasureFont);
    } else {
        select(job->referenceDc, tc.savedMeasureFont);
        select(job->outputDc, tc.savedOutputFont);
    }
    deleteFont(tc.measureFont);
    deleteFont(tc.outputFont);

    const ItemFontEntry entry = itemFontEntry(*job, a.fontIndex);
    auto make = [&](win::HFONT *font, int32_t unit, int32_t factor, int32_t *vertical, int32_t upright) {
        if (version2) createItemFont2(handle, font, a, unit, factor, entry, vertical, upright, 0);
        else createItemFont(handle, font, a, unit, factor, entry, vertical, upright);
    };
    const int32_t factor = measuringFactor(a.size, tc.measureDpi);
    int32_t vertical = 0;
    // Only this call reports the vertical face; the two later ones use the same entry and pass
    // null.
    make(&tc.measureFont, tc.measureUnitsPerDot, factor, &vertical, 0);

    if (job->memoryDc) {
        if (job->memoryDcFont) {
            select(job->memoryDc, job->memoryDcOldFont);
            win::DeleteObject(job->memoryDcFont);
            job->memoryDcFont = nullptr;
        }
        win::HFONT upright = nullptr;
        make(&upright, tc.measureUnitsPerDot, factor, nullptr, 1);
        // If the upright font cannot be made, the memory context keeps its old font and
        // memoryDcFont stays null, so there is nothing to swap out next time.
        if (upright) {
            job->memoryDcOldFont = win::SelectObject(job->memoryDc, upright);
            job->memoryDcFont = upright;
        }
    }

    // Made last, so in version 2 the job's lastLogFont and, in mode 0, its rotated glyph sizes
    // describe the output font.
    make(&tc.outputFont, tc.outputUnitsPerDot, tc.zoom, nullptr, 0);
    // On printer and PDF jobs the new fonts are only stored in the text context and not selected
    // here.
    if (!onOutput) {
        select(job->referenceDc, tc.measureFont);
        select(job->outputDc, tc.outputFont);
    }

    key.fontIndex = a.fontIndex;
    key.fontSize = a.size;
    key.fontWidth = a.widthPercent;
    key.fontAngle = a.angle;
    key.fontBold = a.bold;
    key.fontItalic = a.italic;
    tc.verticalFace = vertical;
    return 0;
}
