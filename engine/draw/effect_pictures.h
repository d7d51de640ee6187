// Effect pictures: the 24-bit pictures and masks the effect drawers compute
// from their work bitmaps, and the two ways they reach the page: a darkening
// blend (a page pixel never gets lighter) and a masked replacement whose
// jagged border is smoothed. Both read the page back from the job's drawing
// surface and write through the device layer, so printers and PDF pages
// capture the result with the item.
#pragma once

#include <cstdint>
#include <vector>

#include "core/units.h"
#include "platform/win.h"

struct DrawObject;

// Effect pictures and masks made from form sizes stay within these limits;
// a larger one is not made and its effect is skipped.
constexpr int64_t EFFECT_MAX_SIDE = 1 << 16;
constexpr int64_t EFFECT_MAX_PIXELS = int64_t{1} << 24;
// Soft edges, extrusions and bevels cost their edge band's pixels x steps;
// beyond this the effect is skipped.
constexpr int64_t EFFECT_MAX_WORK = int64_t{1} << 29;
// Soft-edge disks and extrusion steps are held to this many dots.
constexpr int32_t EFFECT_MAX_STEPS = 256;
// Effect work is counted in passes over pixels: painting, copying,
// converting or testing one pixel once counts 1, a step of an edge band 1.
// A pixel of a work surface at the effect resolution, with what is worked
// out from it, or of a PDF page's captured picture, counts this:
constexpr int64_t EFFECT_WORK_PER_PIXEL = 16;
// What a pixel of the page costs each way an effect reaches it: blended
// onto the page, put in place inside a mask with its border smoothed, a
// bevelled figure's (painted twice, relit, put in place inside its mask;
// a plain box is written whole), its edge-lit pixels' extra, a gradient
// brush's, and a printer's copy of a raster item.
constexpr int64_t EFFECT_PASSES_BLEND = 10;
constexpr int64_t EFFECT_PASSES_COMPOSITE = 12;
constexpr int64_t EFFECT_PASSES_BEVEL_MASKED = 12;
constexpr int64_t EFFECT_PASSES_BEVEL_PLAIN = 6;
constexpr int64_t EFFECT_PASSES_EDGE_LIT = 6;
constexpr int64_t EFFECT_PASSES_GRADIENT = 6;
constexpr int64_t EFFECT_PASSES_PRINTER_COPY = 2;
// One form drawing call spends at most the work of EFFECT_CALL_PASSES
// passes over every pixel of its page, and at least EFFECT_CALL_BUDGET_MIN,
// at most EFFECT_CALL_BUDGET_MAX; all the drawing on one page (its form
// drawing calls and every other drawing export) EFFECT_PAGE_CALLS times a
// call's. An effect whose work does not fit in what is left is left out,
// so many huge effects, or many calls on one page, stay bounded in time.
constexpr int64_t EFFECT_CALL_PASSES = 64;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds run instrumented, many times slower: each input stays quick.
constexpr int64_t EFFECT_CALL_BUDGET_MIN = int64_t{1} << 22;
constexpr int64_t EFFECT_CALL_BUDGET_MAX = int64_t{1} << 24;
#else
constexpr int64_t EFFECT_CALL_BUDGET_MIN = int64_t{1} << 29;
constexpr int64_t EFFECT_CALL_BUDGET_MAX = int64_t{1} << 32;
#endif
constexpr int64_t EFFECT_PAGE_CALLS = 2;
// Areas at the output's resolution are worked in bands of at most this many
// pixels, so a page-sized effect needs no page-sized pictures.
constexpr int64_t EFFECT_BAND_PIXELS = int64_t{1} << 20;

// Gives the job a fresh page budget (each page, before it opens).
void resetEffectBudget(int32_t handle);
// A form drawing call's share of the page budget: begun before its items,
// ended after them. Drawing outside such a call spends the page's budget.
void beginEffectCall(int32_t handle);
void endEffectCall(int32_t handle);
// The budget of one form drawing call of a page of that many pixels, of
// one of the job's page, and of the job's page.
int64_t callBudgetOfPage(int64_t pagePixels);
int64_t effectCallBudget(int32_t handle);
int64_t effectPageBudget(int32_t handle);
// Takes `work` from the job's effect budget; false, taking nothing, when
// the rest does not cover it (the effect is then left out and the job
// notes it). Calls without a job are not counted.
bool spendEffectWork(int32_t handle, int64_t work);
// Takes `work` that is done already (as far as the budget goes): the
// effects after it find less left.
void chargeEffectWork(int32_t handle, int64_t work);
// Notes that an effect of the job's drawing call was left out; the form
// drawing call reports it. takeEffectLeftOut tells and clears the note.
void noteEffectLeftOut(int32_t handle);
bool takeEffectLeftOut(int32_t handle);

// A part of a width x height area, in the area's own coordinates (right
// and bottom exclusive).
struct AreaPart {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};
// The part of the area at (x, y) of the job's page that lies on its drawing
// surface (the page bitmap or page image) grown by `margin` on every side;
// the whole area when the surface's size is not known.
AreaPart visibleAreaPart(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t margin = 0);
// Takes `passes` over the pixels of `part` from the effect budget, as
// spendEffectWork does (an empty part costs nothing).
bool spendPageWork(int32_t handle, const AreaPart &part, int64_t passes);
// The rows of `part` split into bands of at most EFFECT_BAND_PIXELS.
std::vector<AreaPart> areaBands(const AreaPart &part);

// Whether a w x h effect picture may be made.
bool effectSizeOk(int64_t width, int64_t height);

// Bytes of one top-down row of 24-bit pixels, padded to 4.
inline size_t stride24(int32_t width) { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }

// A 24-bit top-down picture with its 40-byte header in one buffer of
// dibSize24 bytes, blue, green, red a pixel. White is background, every
// other pixel ink.
class EffectPicture {
public:
    // False (and empty) when the size is refused or memory runs out.
    bool allocate(int32_t width, int32_t height);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    size_t stride() const { return stride24(width_); }
    bool empty() const { return bytes_.empty(); }
    uint8_t *bits() { return bytes_.data() + HEADER; }
    const uint8_t *bits() const { return bytes_.data() + HEADER; }
    const win::BITMAPINFO *info() const { return reinterpret_cast<const win::BITMAPINFO *>(bytes_.data()); }
    // Keeps the top-left width x height of the pixels (after cropDib24).
    void shrinkTo(int32_t width, int32_t height);

private:
    static constexpr size_t HEADER = 40;
    void writeHeader();
    int32_t width_ = 0, height_ = 0;
    std::vector<uint8_t> bytes_;
};

// A work bitmap of the job, painted white: colour (createWorkDc) or
// monochrome (createMaskDc); released with the holder.
class WorkSurface {
public:
    // Each pixel counts `workPerPixel` of the job's effect work.
    WorkSurface(int32_t handle, int32_t width, int32_t height, bool monochrome,
                int64_t workPerPixel = EFFECT_WORK_PER_PIXEL);
    ~WorkSurface();
    WorkSurface(const WorkSurface &) = delete;
    WorkSurface &operator=(const WorkSurface &) = delete;
    bool ok() const { return dc_ != nullptr; }
    win::HDC dc() const { return dc_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The pixels as a 24-bit picture of the surface's size (a monochrome
    // surface reads black ink on white); false when it cannot be made.
    bool read(EffectPicture &out) const;
    // The picture copied 1:1 to the top-left with the raster operation.
    void put(const EffectPicture &picture, win::DWORD rop) const;

private:
    int32_t handle_ = 0;
    win::HDC dc_ = nullptr;
    win::HBITMAP bitmap_ = nullptr;
    win::HGDIOBJ initial_ = nullptr;
    int32_t width_ = 0, height_ = 0;
};

// ---- pictures and masks (pixels top-down, stride24 bytes a row) ----

// One byte a pixel, 0 or 1: polarity 0 marks ink with 1, polarity 1 marks
// the white background with 1.
void dibToMask(uint8_t *mask, int32_t w, int32_t h, const uint8_t *picture, int32_t polarity);
// Blank margins around the ink, each 3 smaller and at least 0; no ink gives
// w - 3 and h - 3 (at least 0) on both sides.
void inkMargins(const uint8_t *picture, int32_t w, int32_t h, int32_t *left, int32_t *right, int32_t *top,
                int32_t *bottom);
// Keeps columns left .. w - right - 1 and rows top .. h - bottom - 1, packed
// in place; dibSize24 of the new size. Margins that leave nothing (an
// empty picture) give an empty crop of size 0 x 0.
int32_t cropDib24(uint8_t *picture, int32_t w, int32_t h, int32_t left, int32_t right, int32_t top,
                  int32_t bottom);
// The size cropDib24 leaves (each side at least 0).
int32_t croppedSide(int32_t side, int32_t before, int32_t after);
// Shears a mask: each row moves sideways by its height above the bottom ink
// row times tan(angle); positive angles lean right. Gives the unsheared
// ink's margins and returns the bottom one; -1 for angle 0 (nothing changed).
int32_t slantMask(int32_t angle, uint8_t *mask, int32_t w, int32_t h, int32_t *left, int32_t *right,
                  int32_t *top, int32_t *bottom);
// For each pixel the chessboard distance to the nearest pixel of the mask
// equal to `value` (0 on such a pixel); beyond the picture counts as
// `value` when `outsideIsValue`. The effects skip the pixels whose whole
// neighbourhood is alike with it.
std::vector<int32_t> distanceToValue(const uint8_t *mask, int32_t w, int32_t h, uint8_t value,
                                     bool outsideIsValue);
// The offsets of a disk of diameter n; their number.
int32_t diskOffsets(int32_t n, std::vector<win::POINT> &offsets);
// Mask pixels equal to 1 under the disk at (x, y).
int32_t countDiskHits(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t *mask, int32_t n, int32_t count,
                      const std::vector<win::POINT> &offsets);
// The soft-edge picture of a mask in the object's effect colour (faded
// toward white by its fade, except for shaded frames): the colour where the
// whole disk lies on the mask, white where none of it does, a linear ramp
// between. False when the work would be too large (picture untouched).
bool renderGlowBitmap(int32_t handle, const DrawObject &object, const uint8_t *mask, int32_t w, int32_t h,
                      uint8_t *picture, int32_t dpi, int32_t zoom);
// The diameter of the soft edge of `width` (0.01 mm) at dpi and zoom, 1 to
// EFFECT_MAX_STEPS.
int32_t glowDiameter(int32_t width, int32_t dpi, int32_t zoom);
// Where source is not white, each target channel becomes
// min(source - (255 - target) * k / 255, target), at least 0; k = percent x 255 / 100.
void blendDarken(int32_t percent, int32_t w, int32_t h, const uint8_t *source, uint8_t *target);
// Target pixels become source pixels where the mask picture has ink.
void copyMaskedPixels(uint8_t *target, const uint8_t *source, const uint8_t *maskPicture, int32_t w, int32_t h);
// 3 x 3 average of source around (x, y), the centre weighted, into target.
void smoothPixel(int32_t weight, uint8_t *target, const uint8_t *source, int32_t x, int32_t y, int32_t w,
                 int32_t h, size_t stride);
// Smooths the pixels just outside the silhouette (pure black in the mask
// picture) where its border steps.
void smoothEdges(uint8_t *picture, const uint8_t *maskPicture, int32_t w, int32_t h);
// The same with the buffers it needs kept in `scratch` for the next call.
struct SmoothingScratch {
    struct Step {
        int32_t x, y, weight;
        uint8_t value[3];
    };
    std::vector<uint8_t> inside;
    std::vector<Step> steps;
};
void smoothEdges(uint8_t *picture, const uint8_t *maskPicture, int32_t w, int32_t h, SmoothingScratch &scratch);

// ---- onto the page ----

// corners: top-left, top-right and bottom-left of the destination in dots.
// Darkening composite of sourceDc's picture onto the page at corners[0],
// width x height, band by band over the part on the page. 1 when drawn;
// 0 when memory runs out or the page cannot be read back (nothing more
// drawn).
int32_t blendOntoPage(int32_t handle, win::HDC pageDc, int32_t percent, const win::POINT corners[3],
                      win::HDC sourceDc, int32_t sourceWidth, int32_t sourceHeight, int32_t width,
                      int32_t height);
// Resamples a picture to width x height through a work bitmap with the
// stretch mode; false when it cannot.
bool stretchDib(int32_t handle, const EffectPicture &source, int32_t width, int32_t height,
                EffectPicture &target, int32_t stretchMode);
// Inside the mask picture's ink the page takes the picture (both resampled
// to width x height when they differ), its border smoothed; band by band
// over the part on the page. 1 when drawn; 0 when memory runs out or the
// page cannot be read back (nothing more drawn).
int32_t compositeEffectImage(int32_t handle, win::HDC pageDc, const win::POINT corners[3],
                             const EffectPicture &picture, const EffectPicture &maskPicture, int32_t width,
                             int32_t height);

// A band of a width x height area grown by the dots the edge smoothing
// looks at around each dot (within the area).
AreaPart smoothingPart(const AreaPart &band, int32_t width, int32_t height);
// A masked composite of an area at (x, y) put on the page band by band,
// top down: for each band `colour` and `maskPicture` hold the `worked` part
// of the area (smoothingPart of the band); the page takes them as
// compositeEffectImage says and only the band is written. The page rows
// the smoothing looks at above a band are kept as they were before the
// band above them was written, so the bands join as the whole would.
class MaskedCompositeBands {
public:
    MaskedCompositeBands(int32_t handle, win::HDC pageDc, int32_t x, int32_t y);
    // False when memory runs out or the page cannot be read back.
    bool put(const EffectPicture &colour, const EffectPicture &maskPicture, const AreaPart &worked,
             const AreaPart &band);

private:
    int32_t handle_;
    win::HDC pageDc_;
    int32_t x_, y_;
    AreaPart kept_;
    EffectPicture keptRows_;
    // Reused from band to band.
    EffectPicture background_, written_;
    SmoothingScratch smoothing_;
};

// The corners of a width x height box at (x, y).
inline void boxCorners(int32_t x, int32_t y, int32_t width, int32_t height, win::POINT corners[3]) {
    corners[0] = {x, y};
    corners[1] = {saturateToInt32(int64_t{x} + width), y};
    corners[2] = {x, saturateToInt32(int64_t{y} + height)};
}
