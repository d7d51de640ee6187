/*
 * Holds the pixel work behind drawing effects: 24-bit pictures, GDI surfaces to draw on, byte
 * masks made from them, the glow, darkening and edge-smoothing steps, and the final write to the
 * page. An object is drawn on a WorkSurface, read into an EffectPicture, reduced to a mask or
 * recoloured, then sent out by blendOntoPage or compositeEffectImage. Those two handle only the
 * visible part, in bands from top to bottom, so that memory stays bounded. The job carries a
 * shared work budget: costly steps ask spendEffectWork first, and a refusal sets a flag that
 * takeEffectLeftOut reads and clears. beginEffectCall and endEffectCall bracket one drawing call,
 * which has its own share of the page's budget.
 */
#include "draw/effect_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "draw/draw_object.h"

using namespace win;

namespace {

constexpr COLORREF WHITE = 0xFFFFFF;
constexpr COLORREF BLACK = 0;
// Slightly above pi, so the tangent of 45 degrees comes out just over 1 and slantMask shifts a row
// 10 dots up by 10. A closer value can give a tangent just under 1, and truncation would then make
// it 9.
constexpr double PI = 3.141593;

bool isWhite(const uint8_t *p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
bool isBlack(const uint8_t *p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// Ring positions around a pixel (x right, y down), from the top-left clockwise.
constexpr int RING_DX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// Even positions are the corners and odd ones the direct neighbours; shallowStep depends on this
// when it tests whether a run starts at an odd position.
constexpr int RING_DY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// Off is kept apart from Outside so that the picture's edge neither ends a run nor starts one.
enum class Ring : uint8_t { Outside, Inside, Off };

// The run test of smoothEdges: whether the inside neighbours number n and
// form the run the border step needs.
bool ringRun(const Ring ring[8], int n) {
    int inside = 0;
    // With position 0 inside, the run may wrap around the end: 6, 7, 0 and 1 inside are one run of
    // four, because position 7 is taken as the one before 0.
    if (ring[0] == Ring::Inside) {
        int runs = 0;
        Ring previous = Ring::Off;
        // The last positions join those at the start: count run starts
        // cyclically, skipping positions off the picture.
        for (int i = 7; i >= 0 && previous == Ring::Off; --i) previous = ring[i];
        for (int i = 0; i < 8; ++i) {
            if (ring[i] == Ring::Off) continue;
            if (ring[i] == Ring::Inside) {
                ++inside;
                if (previous != Ring::Inside) ++runs;
            }
            previous = ring[i];
        }
        // A ring that is inside all round has no start to count, yet it is one run.
        if (runs == 0 && inside > 0) runs = 1;
        return inside == n && runs == 1;
    }
    bool seen = false;
    for (int i = 0; i < 8; ++i) {
        if (ring[i] == Ring::Off) continue;
        if (ring[i] == Ring::Inside) {
            seen = true;
            ++inside;
        } else if (seen) {
            // The run ends at the first outside pixel, and the positions after it are not looked
            // at.
            return inside == n;
        }
    }
    return inside == n;
}

} // namespace

// The sides are tested before the product, so the multiplication cannot overflow for huge
// arguments. Sizes exactly at a limit pass.
bool effectSizeOk(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= EFFECT_MAX_SIDE && height <= EFFECT_MAX_SIDE &&
           width * height <= EFFECT_MAX_PIXELS;
}

// Clears the amount spent together with both call marks, because a start mark left from earlier
// would make the open call's share come out wrong.
void resetEffectBudget(int32_t handle) {
    if (JobContext *job = liveJob(handle)) job->effectWorkSpent = job->effectCallStart = job->effectCallOpen = 0;
}

// The call's spending is measured from this mark, so the amount spent keeps growing across calls
// and still counts against the page. Calls do not nest: a second begin moves the mark.
void beginEffectCall(int32_t handle) {
    if (JobContext *job = liveJob(handle)) {
        job->effectCallStart = job->effectWorkSpent;
        job->effectCallOpen = 1;
    }
}

void endEffectCall(int32_t handle) {
    if (JobContext *job = liveJob(handle)) job->effectCallOpen = 0;
}

// Clamping the pixels first keeps the product within the maximum, so it cannot overflow. An
// unknown page arrives as 0 pixels and gets the minimum budget.
int64_t callBudgetOfPage(int64_t pagePixels) {
    const int64_t pixels = std::clamp<int64_t>(pagePixels, 0, EFFECT_CALL_BUDGET_MAX / EFFECT_CALL_PASSES);
    return std::clamp(pixels * EFFECT_CALL_PASSES, EFFECT_CALL_BUDGET_MIN, EFFECT_CALL_BUDGET_MAX);
}

int64_t effectCallBudget(int32_t handle) {
    int32_t w = 0, h = 0;
    return callBudgetOfPage(drawSurfaceSize(handle, currentDrawDc(handle), &w, &h) ? int64_t{w} * h : 0);
}

int64_t effectPageBudget(int32_t handle) { return EFFECT_PAGE_CALLS * effectCallBudget(handle); }

namespace {

// The work the job may still spend: what its page, and its drawing call in
// progress, have left.
int64_t effectWorkLeft(int32_t handle, const JobContext &job) {
    const int64_t call = effectCallBudget(handle);
    int64_t left = EFFECT_PAGE_CALLS * call - job.effectWorkSpent;
    // With a call budget of 100, a start mark of 250 and 330 spent, the call has 20 left, even if
    // the page has more.
    if (job.effectCallOpen) left = std::min(left, call - (job.effectWorkSpent - job.effectCallStart));
    // The budget follows the current surface size, so a smaller surface can put the spending above
    // it; that counts as nothing left.
    return std::max<int64_t>(left, 0);
}

} // namespace

// All or nothing: a refused amount is not charged, but the job is marked as having left an effect
// out. Without a live job there is no budget to keep and the work is allowed.
bool spendEffectWork(int32_t handle, int64_t work) {
    JobContext *job = liveJob(handle);
    if (!job) return true;
    if (work < 0 || work > effectWorkLeft(handle, *job)) {
        job->effectLeftOut = 1;
        return false;
    }
    job->effectWorkSpent += work;
    return true;
}

// Never refuses. It charges at most what is left, so an oversized amount uses up the budget
// without pushing the total beyond it.
void chargeEffectWork(int32_t handle, int64_t work) {
    JobContext *job = liveJob(handle);
    if (job && work > 0) job->effectWorkSpent += std::min(work, effectWorkLeft(handle, *job));
}

void noteEffectLeftOut(int32_t handle) {
    if (JobContext *job = liveJob(handle)) job->effectLeftOut = 1;
}

// Reading clears the flag, so one omission is reported once.
bool takeEffectLeftOut(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return false;
    const bool leftOut = job->effectLeftOut != 0;
    job->effectLeftOut = 0;
    return leftOut;
}

// The result is relative to the area's own corner, not to the page. An area at x -30, 100 wide, on
// a surface 50 wide gives columns 30 to 80, or 28 to 82 with a margin of 2. When the surface size
// is unknown, the whole area counts as visible.
AreaPart visibleAreaPart(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height, int32_t margin) {
    AreaPart part{0, 0, std::max(width, 0), std::max(height, 0)};
    int32_t surfaceW = 0, surfaceH = 0;
    if (!drawSurfaceSize(handle, currentDrawDc(handle), &surfaceW, &surfaceH)) return part;
    auto clip = [margin](int32_t at, int32_t length, int32_t surface, int32_t &from, int32_t &to) {
        from = static_cast<int32_t>(std::clamp<int64_t>(-int64_t{at} - margin, 0, length));
        // The lower limit is from, so an area wholly off the surface gives an empty part and not a
        // negative width.
        to = static_cast<int32_t>(std::clamp<int64_t>(int64_t{surface} - at + margin, from, length));
    };
    // part.right serves both as the length and as the result; this works because the length is
    // passed by value before the result is written.
    clip(x, part.right, surfaceW, part.left, part.right);
    clip(y, part.bottom, surfaceH, part.top, part.bottom);
    return part;
}

bool spendPageWork(int32_t handle, const AreaPart &part, int64_t passes) {
    // An area off the page costs nothing and is no omission, so callers go on with no bands and
    // report success.
    if (part.empty()) return true;
    const int64_t pixels = int64_t{part.width()} * part.height();
    // Work past 64 bits is refused like any work past the budget.
    return spendEffectWork(handle, passes > 0 && pixels > INT64_MAX / passes ? -1 : pixels * passes);
}

// Bands span the full width and come in order from the top, which MaskedCompositeBands relies on.
// If four rows fit a band, a part 10 rows high gives bands of 4, 4 and 2. A part too wide for even
// one row still gets bands of one row.
std::vector<AreaPart> areaBands(const AreaPart &part) {
    std::vector<AreaPart> bands;
    if (part.empty()) return bands;
    const int32_t rows =
        static_cast<int32_t>(std::clamp<int64_t>(EFFECT_BAND_PIXELS / part.width(), 1, part.height()));
    for (int32_t top = part.top; top < part.bottom; top += rows)
        bands.push_back({part.left, top, part.right, std::min(part.bottom, top + rows)});
    return bands;
}

// ---- EffectPicture ----

bool EffectPicture::allocate(int32_t width, int32_t height) {
    // Emptied first, so each failure below leaves an empty picture and not the old one.
    bytes_.clear();
    width_ = height_ = 0;
    if (!effectSizeOk(width, height)) return false;
    const int32_t size = dibSize24(width, height);
    if (size <= 0) return false;
    try {
        // Filling with 255 makes all pixels white, the value the masks treat as no ink; the header
        // bytes are overwritten just after.
        bytes_.assign(static_cast<size_t>(size), 255);
    } catch (const std::bad_alloc &) {
        return false;
    }
    width_ = width;
    height_ = height;
    writeHeader();
    return true;
}

void EffectPicture::writeHeader() {
    // The negative height makes the rows run from the top down, so row y of the picture is row y
    // in memory, as the pixel loops here assume.
    const BITMAPINFOHEADER h = dibInfoHeader(width_, -height_, 24, static_cast<uint32_t>(bytes_.size()));
    std::memcpy(bytes_.data(), &h, sizeof h);
}

// Moves no pixels: it cuts the buffer and rewrites the header. The rows must already be packed at
// the stride of the new width, which is how cropDib24 leaves them. It can only make a picture
// smaller.
void EffectPicture::shrinkTo(int32_t width, int32_t height) {
    width = std::clamp(width, 0, width_);
    height = std::clamp(height, 0, height_);
    if (width == 0 || height == 0) {
        bytes_.clear();
        width_ = height_ = 0;
        return;
    }
    width_ = width;
    height_ = height;
    bytes_.resize(HEADER + stride24(width) * static_cast<size_t>(height));
    writeHeader();
}

// ---- WorkSurface ----

WorkSurface::WorkSurface(int32_t handle, int32_t width, int32_t height, bool monochrome, int64_t workPerPixel)
    : handle_(handle) {
    if (width <= 0 || height <= 0) return; // nothing to draw on
    // The size is tested first, so a surface that is too large is never charged. Helpers whose
    // caller has already paid through spendPageWork pass a workPerPixel of 0.
    if (!effectSizeOk(width, height) || !spendEffectWork(handle, int64_t{width} * height * workPerPixel)) {
        noteEffectLeftOut(handle);
        return;
    }
    dc_ = monochrome ? createMaskDc(handle, width, height, &bitmap_, &initial_)
                     : createWorkDc(handle, width, height, &bitmap_, &initial_);
    if (!dc_) {
        noteEffectLeftOut(handle);
        return;
    }
    // The size is stored only once the DC exists. A failed surface keeps a null dc_, which the
    // destructor, read and put test before doing anything.
    width_ = width;
    height_ = height;
    fillDcWhite(dc_, width, height);
}

WorkSurface::~WorkSurface() {
    if (!dc_) return;
    // The original bitmap goes back in first, because a bitmap still selected in a DC cannot be
    // properly deleted.
    SelectObject(dc_, initial_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

// On false, out may be empty or hold an incomplete read, so callers must not use it.
bool WorkSurface::read(EffectPicture &out) const {
    if (!dc_) return false;
    if (!out.allocate(width_, height_)) {
        noteEffectLeftOut(handle_);
        return false;
    }
    // A monochrome bitmap reads as its DC's text and background colours.
    const COLORREF text = SetTextColor(dc_, BLACK);
    const COLORREF back = SetBkColor(dc_, WHITE);
    BITMAPINFO info{};
    info.bmiHeader = dibInfoHeader(width_, -height_, 24);
    const int lines = GetDIBits(dc_, bitmap_, 0, static_cast<UINT>(height_), out.bits(), &info, DIB_RGB_COLORS);
    // The colours go back because a brush set up by workFillBrush depends on them for later
    // drawing on this surface.
    SetTextColor(dc_, text);
    SetBkColor(dc_, back);
    return lines == height_;
}

// Drawn dot for dot from the top-left corner; rop decides how the picture combines with what is
// already there.
void WorkSurface::put(const EffectPicture &picture, DWORD rop) const {
    if (!dc_ || picture.empty()) return;
    StretchDIBits(dc_, 0, 0, picture.width(), picture.height(), 0, 0, picture.width(), picture.height(),
                  picture.bits(), picture.info(), DIB_RGB_COLORS, rop);
}

// ---- pictures and masks ----

void dibToMask(uint8_t *mask, int32_t w, int32_t h, const uint8_t *picture, int32_t polarity) {
    // With polarity 1, white becomes 1 and ink 0; with other values it is the reverse. Only pure
    // white is background, so a pixel of 254, 255, 255 is ink. The mask has w bytes a row without
    // padding, while the picture's rows have a padded stride.
    const uint8_t background = polarity == 1 ? 1 : 0;
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = picture + stride * static_cast<size_t>(y);
        uint8_t *out = mask + static_cast<size_t>(w) * y;
        for (int32_t x = 0; x < w; ++x) out[x] = isWhite(row + 3 * x) ? background : 1 - background;
    }
}

void inkMargins(const uint8_t *picture, int32_t w, int32_t h, int32_t *left, int32_t *right, int32_t *top,
                int32_t *bottom) {
    int32_t minX = INT32_MAX, maxX = -1, minY = INT32_MAX, maxY = -1;
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = picture + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < w; ++x) {
            if (isWhite(row + 3 * x)) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Without ink both sides get nearly the full width: at w 100 each is 97, and croppedSide then
    // gives 0, so the crop comes out empty.
    if (maxX < 0) {
        *left = *right = std::max(w - 3, 0);
        *top = *bottom = std::max(h - 3, 0);
        // Otherwise a small border is kept around the ink: at w 100 with ink in columns 20 to 79,
        // left is 17 and right 18, which keeps columns 17 to 81.
        return;
    }
    *left = std::max(minX - 3, 0);
    *right = std::max(w - maxX - 3, 0);
    *top = std::max(minY - 3, 0);
    *bottom = std::max(h - maxY - 3, 0);
}

// Works in 64 bits because the two margins can add up to more than the side, as inkMargins gives
// for a blank picture.
int32_t croppedSide(int32_t side, int32_t before, int32_t after) {
    return static_cast<int32_t>(std::max<int64_t>(int64_t{side} - before - after, 0));
}

int32_t cropDib24(uint8_t *picture, int32_t w, int32_t h, int32_t left, int32_t right, int32_t top,
                  int32_t bottom) {
    // left and top are limited here; right and bottom are used as given and must not be negative,
    // or the copy would read past the row or the picture.
    left = std::clamp(left, 0, std::max(w, 0));
    top = std::clamp(top, 0, std::max(h, 0));
    const int32_t cw = croppedSide(w, left, right), ch = croppedSide(h, top, bottom);
    if (cw == 0 || ch == 0) return dibSize24(0, 0);
    // The crop happens in place. The new stride is not larger than the old one, so going down from
    // the top a row is never written over one still to be read; memmove covers the overlap within
    // a row.
    const size_t from = stride24(w), to = stride24(cw);
    for (int32_t y = 0; y < ch; ++y)
        std::memmove(picture + to * static_cast<size_t>(y),
                     picture + from * static_cast<size_t>(y + top) + 3 * static_cast<size_t>(left),
                     3 * static_cast<size_t>(cw));
    return dibSize24(cw, ch);
}

// Shears the mask about its lowest inked row, which stays where it is. Rows above move right for a
// positive angle and left for a negative one: at 30 degrees, the row 10 above it moves trunc(5.77)
// = 5 dots. It returns -1 for angle 0, with mask and margins untouched, 0 for a mask without ink,
// and otherwise the bottom margin, which is at least 1.
int32_t slantMask(int32_t angle, uint8_t *mask, int32_t w, int32_t h, int32_t *left, int32_t *right,
                  int32_t *top, int32_t *bottom) {
    if (angle == 0) return -1;
    const double t = std::tan(std::abs(angle) * PI / 180);
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The slanted mask is written over the old one, so the dots are read from a copy.
    std::vector<uint8_t> source(mask, mask + size);
    std::fill(mask, mask + size, 0);
    // These limits describe the ink before the slant; the margins handed back come from them and
    // do not follow the shifted dots.
    int32_t minX = INT32_MAX, maxX = -1, minY = INT32_MAX, bottomRow = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (source[static_cast<size_t>(y) * w + x] == 1) {
                bottomRow = y;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
    if (bottomRow < 0) {
        *left = *right = *top = *bottom = 0;
        return 0;
    }
    for (int32_t y = 0; y <= bottomRow; ++y) {
        const double shift = std::trunc((bottomRow - y) * t);
        for (int32_t x = 0; x < w; ++x) {
            if (source[static_cast<size_t>(y) * w + x] != 1) continue;
            const double nx = angle > 0 ? x + shift : x - shift;
            // Dots pushed past either side are dropped, so the caller must provide enough width
            // for the slant.
            if (nx >= 0 && nx < w) mask[static_cast<size_t>(y) * w + static_cast<size_t>(nx)] = 1;
        }
    }
    *left = minX;
    *right = w - maxX;
    *top = minY;
    *bottom = h - bottomRow;
    return *bottom;
}

// Gives each pixel the number of steps to the nearest pixel of the value, a diagonal step counting
// as one: in a single row 0 0 1, the distances to 1 are 2, 1, 0. With outsideIsValue the
// surroundings count as that value, so border pixels are at most 1 away.
std::vector<int32_t> distanceToValue(const uint8_t *mask, int32_t w, int32_t h, uint8_t value,
                                     bool outsideIsValue) {
    // Half the maximum, so that adding 1 to it cannot overflow. It remains as the distance when
    // the value occurs nowhere.
    const int32_t far = INT32_MAX / 2;
    std::vector<int32_t> d(static_cast<size_t>(w) * h);
    auto at = [&](int32_t x, int32_t y) -> int32_t {
        if (x < 0 || y < 0 || x >= w || y >= h) return outsideIsValue ? 0 : far;
        return d[static_cast<size_t>(y) * w + x];
    };
    for (size_t i = 0; i < d.size(); ++i) d[i] = mask[i] == value ? 0 : far;
    // Two passes of the eight neighbours: before and after in reading order.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t &v = d[static_cast<size_t>(y) * w + x];
            if (v == 0) continue;
            const int32_t m = std::min({at(x - 1, y), at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)});
            v = std::min(v, m + 1);
        }
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = w - 1; x >= 0; --x) {
            int32_t &v = d[static_cast<size_t>(y) * w + x];
            if (v == 0) continue;
            const int32_t m = std::min({at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), at(x - 1, y + 1)});
            v = std::min(v, m + 1);
        }
    return d;
}

// For n 4 the offsets run from 1 down to -2 within radius 2, which leaves 11 of the 16; an even
// disk therefore leans up and left. For n 1 no offset qualifies, so callers treat that size on its
// own.
int32_t diskOffsets(int32_t n, std::vector<POINT> &offsets) {
    offsets.clear();
    const int32_t a = n / 2 - 1, r = n / 2;
    for (int32_t dx = a; dx >= a - n + 1; --dx)
        for (int32_t dy = a; dy >= a - n + 1; --dy)
            if (int64_t{dx} * dx + int64_t{dy} * dy <= int64_t{r} * r) offsets.push_back({dx, dy});
    return static_cast<int32_t>(offsets.size());
}

// Counts mask pixels under the disk one by one; positions off the picture are misses. The unnamed
// parameter has no effect.
int32_t countDiskHits(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t *mask, int32_t n, int32_t,
                      const std::vector<POINT> &offsets) {
    auto at = [&](int32_t px, int32_t py) {
        return px >= 0 && py >= 0 && px < w && py < h && mask[static_cast<size_t>(py) * w + px] == 1;
    };
    if (n == 1) return at(x, y) ? 1 : 0;
    int32_t hits = 0;
    for (const POINT &o : offsets)
        if (at(x + o.x, y + o.y)) ++hits;
    return hits;
}

namespace {

// The disk as one run of columns per row offset: the same pixels as the
// offsets, counted from row prefix sums of the mask.
struct DiskRun {
    int32_t dy, dxFirst, dxLast;
};

// Only the first and last column of each row are kept, which works because a disk's row has no
// gaps. The disk of n 4 becomes four runs of 3, 4, 3 and 1 pixels.
std::vector<DiskRun> diskRuns(const std::vector<POINT> &offsets) {
    std::vector<DiskRun> runs;
    for (const POINT &o : offsets) {
        auto it = std::find_if(runs.begin(), runs.end(), [&](const DiskRun &r) { return r.dy == o.y; });
        if (it == runs.end()) runs.push_back({o.y, o.x, o.x});
        else it->dxFirst = std::min(it->dxFirst, o.x), it->dxLast = std::max(it->dxLast, o.x);
    }
    return runs;
}

} // namespace

// At least 1 even for a zero width, so renderGlowBitmap always has a disk to work with.
int32_t glowDiameter(int32_t width, int32_t dpi, int32_t zoom) {
    const int64_t n = int64_t{zoom} * mm100ToDevice(width, dpi) / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(n, 1, EFFECT_MAX_STEPS));
}

bool renderGlowBitmap(int32_t handle, const DrawObject &object, const uint8_t *mask, int32_t w, int32_t h,
                      uint8_t *picture, int32_t dpi, int32_t zoom) {
    int32_t channel[3] = {object.effectColour & 0xFF, (object.effectColour >> 8) & 0xFF,
                          (object.effectColour >> 16) & 0xFF}; // red, green, blue
    // Kind 25 keeps its colour as it is. For the others the fade runs from 0, unchanged, to 99,
    // white: a channel of 100 at fade 50 becomes 100 + 155 * 50 / 99 = 178.
    if (object.effectKind != 25)
        for (int32_t &v : channel) v = v + (255 - v) * object.effectFade / 99;
    const int32_t n = glowDiameter(object.effectWidth, dpi, zoom);
    std::vector<POINT> offsets;
    // The colour formula divides by count, and a disk of n 1 has no offsets, hence the minimum of
    // 1.
    const int32_t count = std::max(diskOffsets(n, offsets), 1);
    const std::vector<DiskRun> runs = diskRuns(offsets);
    int32_t reach = 0;
    for (const POINT &o : offsets) reach = std::max({reach, std::abs(o.x), std::abs(o.y)});

    // Pixels whose disk lies wholly on the mask (or wholly off it) take the
    // colour (or white) at once; only the edge band counts its disk.
    std::vector<int32_t> toOff, toOn, prefix;
    try {
        // Off-picture pixels count as off the mask in both maps, just as the disk count treats
        // them. A mask pixel near the picture's edge is therefore in the band and gets a partial
        // count.
        toOff = distanceToValue(mask, w, h, 0, true);
        toOn = distanceToValue(mask, w, h, 1, false);
        prefix.assign(static_cast<size_t>(w + 1) * h, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // A pixel farther than reach from the nearest pixel of the other kind has a uniform disk, so
    // its count is known without looking. reach is measured along the axes, which matches the
    // diagonal steps of distanceToValue.
    auto inBand = [&](size_t i) { return mask[i] == 1 ? toOff[i] <= reach : toOn[i] <= reach; };
    int64_t band = 0;
    for (size_t i = 0; i < toOff.size(); ++i) band += inBand(i) ? 1 : 0;
    const int64_t work = band * std::max<int64_t>(static_cast<int64_t>(runs.size()), 1);
    // Refused before a pixel is written, so the picture is still as the caller gave it when this
    // returns false.
    if (work > EFFECT_MAX_WORK || !spendEffectWork(handle, work)) return false;

    // prefix[y][x]: mask pixels equal to 1 in row y before column x.
    for (int32_t y = 0; y < h; ++y) {
        int32_t *p = &prefix[static_cast<size_t>(w + 1) * y];
        for (int32_t x = 0; x < w; ++x) p[x + 1] = p[x] + (mask[static_cast<size_t>(y) * w + x] == 1 ? 1 : 0);
    }
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = picture + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            int32_t hits = 0;
            if (n == 1 || !inBand(i)) {
                hits = mask[i] == 1 ? count : 0;
                if (n == 1) hits = mask[i] == 1 ? 1 : 0;
            } else {
                for (const DiskRun &r : runs) {
                    const int32_t yy = y + r.dy;
                    if (yy < 0 || yy >= h) continue;
                    const int32_t from = std::max(x + r.dxFirst, 0), to = std::min(x + r.dxLast, w - 1);
                    if (from > to) continue;
                    const int32_t *p = &prefix[static_cast<size_t>(w + 1) * yy];
                    // Two lookups count the whole run, so the cost per pixel depends on the disk's
                    // rows and not on its area.
                    hits += p[to + 1] - p[from];
                }
            }
            uint8_t *px = row + 3 * static_cast<size_t>(x);
            for (int c = 0; c < 3; ++c) {
                const double v = channel[2 - c]; // blue, green, red
                // Runs from the full colour when all of the disk hits to white when none does.
                // With v 35, count 11 and 4 hits: 220 / 11 * 7 + 35 + 0.5 = 175.5, stored as 175.
                const double value = (255 - v) / count * (count - hits) + v + 0.5;
                px[c] = static_cast<uint8_t>(std::min(255.0, std::trunc(value)));
            }
        }
    }
    return true;
}

void blendDarken(int32_t percent, int32_t w, int32_t h, const uint8_t *source, uint8_t *target) {
    // At percent 0 the darker channel wins. Above that, the target's own darkness is partly
    // subtracted from the source: at 50 percent k is 127, and source 200 on target 200 gives 200 -
    // 27 = 173. The result is never lighter than the target and never below 0.
    const int32_t k = percent * 255 / 100;
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *s = source + stride * static_cast<size_t>(y);
        uint8_t *t = target + stride * static_cast<size_t>(y);
        if (k == 0) {
            // The darker of each channel; white leaves the target as it is.
            const size_t n = 3 * static_cast<size_t>(w);
            for (size_t i = 0; i < n; ++i) t[i] = s[i] < t[i] ? s[i] : t[i];
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            if (isWhite(s + 3 * x)) continue;
            for (int c = 0; c < 3; ++c) {
                const int32_t tv = t[3 * x + c];
                const int32_t v = std::min(s[3 * x + c] - (255 - tv) * k / 255, tv);
                t[3 * x + c] = static_cast<uint8_t>(std::max(v, 0));
            }
        }
    }
}

void copyMaskedPixels(uint8_t *target, const uint8_t *source, const uint8_t *maskPicture, int32_t w,
                      int32_t h) {
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y) {
        const size_t row = stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = row + 3 * static_cast<size_t>(x);
            // Any mask pixel that is not pure white lets the colour through, whereas smoothEdges
            // counts only pure black as inside; grey mask pixels are copied but form no
            // silhouette.
            if (!isWhite(maskPicture + at)) std::memcpy(target + at, source + at, 3);
        }
    }
}

namespace {

// The 3 x 3 average of smoothPixel; false when no pixel lies around (x, y).
bool smoothedValue(int32_t weight, const uint8_t *source, int32_t x, int32_t y, int32_t w, int32_t h,
                   size_t stride, uint8_t out[3]) {
    int32_t sum[3] = {0, 0, 0};
    int32_t total = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t px = x + dx, py = y + dy;
            // Neighbours off the picture count neither in the sum nor in the total, so edges are
            // not darkened. With weight 2, an inner pixel divides by 10 and a corner pixel by 5.
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            const int32_t wt = dx == 0 && dy == 0 ? weight : 1;
            const uint8_t *p = source + stride * static_cast<size_t>(py) + 3 * static_cast<size_t>(px);
            for (int c = 0; c < 3; ++c) sum[c] += p[c] * wt;
            total += wt;
        }
    if (total <= 0) return false;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] / total);
    return true;
}

} // namespace

// When target and source are the same picture, later pixels average ones already smoothed;
// smoothEdges avoids this by working out all its values before writing.
void smoothPixel(int32_t weight, uint8_t *target, const uint8_t *source, int32_t x, int32_t y, int32_t w,
                 int32_t h, size_t stride) {
    uint8_t value[3];
    if (smoothedValue(weight, source, x, y, w, h, stride, value))
        std::memcpy(target + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x), value, 3);
}

void smoothEdges(uint8_t *picture, const uint8_t *maskPicture, int32_t w, int32_t h) {
    // A fresh scratch for a single use; callers smoothing many bands pass their own, so its
    // buffers are reused.
    SmoothingScratch scratch;
    smoothEdges(picture, maskPicture, w, h, scratch);
}

void smoothEdges(uint8_t *picture, const uint8_t *maskPicture, int32_t w, int32_t h, SmoothingScratch &scratch) {
    if (w <= 0 || h <= 0) return;
    const size_t stride = stride24(w);
    // 1 inside the silhouette, with a border of 0 around the picture.
    std::vector<uint8_t> &in = scratch.inside;
    const size_t padded = static_cast<size_t>(w) + 2;
    // assign also zeroes what an earlier picture left in a reused scratch. The border lets
    // candidate read all eight neighbours without range tests.
    in.assign(padded * (static_cast<size_t>(h) + 2), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *m = maskPicture + stride * static_cast<size_t>(y);
        uint8_t *row = in.data() + padded * (static_cast<size_t>(y) + 1) + 1;
        for (int32_t x = 0; x < w; ++x) row[x] = isBlack(m + 3 * static_cast<size_t>(x)) ? 1 : 0;
    }
    auto inAt = [&](int32_t x, int32_t y) { return in.data() + padded * (static_cast<size_t>(y) + 1) + 1 + x; };
    auto ringOf = [&](int32_t x, int32_t y, Ring ring[8]) {
        for (int i = 0; i < 8; ++i) {
            const int32_t px = x + RING_DX[i], py = y + RING_DY[i];
            // The padded array holds 0 here, which would read as Outside; the range test keeps the
            // picture's edge from breaking a run.
            if (px < 0 || py < 0 || px >= w || py >= h) ring[i] = Ring::Off;
            else ring[i] = *inAt(px, py) ? Ring::Inside : Ring::Outside;
        }
    };
    // Only an outside pixel with three or more inside neighbours can be a
    // border step.
    auto candidate = [&](int32_t x, int32_t y) {
        const uint8_t *p = inAt(x, y);
        if (*p) return false;
        const uint8_t *a = p - padded, *b = p + padded;
        return a[-1] + a[0] + a[1] + p[-1] + p[1] + b[-1] + b[0] + b[1] >= 3;
    };
    // A step of four inside neighbours in one run: smoothed with weight 2.
    auto deepStep = [&](int32_t x, int32_t y) {
        // shallowStep asks about neighbours that may lie off the picture, so the range comes
        // before candidate. Looking at a neighbour and then at its ring reaches two dots out,
        // which is the distance in SMOOTH_REACH.
        if (x < 0 || y < 0 || x >= w || y >= h || !candidate(x, y)) return false;
        Ring ring[8];
        ringOf(x, y, ring);
        return ringRun(ring, 4);
    };
    // A step of three beside a deep step, or on a diagonal, is smoothed
    // with weight 4.
    auto shallowStep = [&](int32_t x, int32_t y, const Ring ring[8]) {
        int first = -1, last = -1;
        for (int i = 0; i < 8; ++i)
            if (ring[i] == Ring::Inside && ring[(i + 7) % 8] != Ring::Inside) first = i;
        for (int i = 0; i < 8; ++i)
            if (ring[i] == Ring::Inside && ring[(i + 1) % 8] != Ring::Inside) last = i;
        if (first < 0 || last < 0) return false;
        const int smallest = ring[0] == Ring::Inside ? 0 : first;
        if (smallest % 2 == 1) return true;
        for (int side : {(first + 7) % 8, (last + 1) % 8})
            if (deepStep(x + RING_DX[side], y + RING_DY[side])) return true;
        return false;
    };
    // Every smoothed pixel is worked out from the picture as it was, then
    // written.
    std::vector<SmoothingScratch::Step> &steps = scratch.steps;
    steps.clear();
    Ring ring[8];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (!candidate(x, y)) continue;
            ringOf(x, y, ring);
            // Four is tested before three, so each pixel is listed once; the larger weight 4 keeps
            // more of the pixel's own colour than 2 does.
            if (ringRun(ring, 4)) steps.push_back({x, y, 2, {0, 0, 0}});
            else if (ringRun(ring, 3) && shallowStep(x, y, ring)) steps.push_back({x, y, 4, {0, 0, 0}});
        }
    // The averages are all taken before the first write below; merged into one loop, they would
    // pick up neighbours already smoothed.
    for (SmoothingScratch::Step &s : steps) smoothedValue(s.weight, picture, s.x, s.y, w, h, stride, s.value);
    for (const SmoothingScratch::Step &s : steps)
        std::memcpy(picture + stride * static_cast<size_t>(s.y) + 3 * static_cast<size_t>(s.x), s.value, 3);
}

// ---- onto the page ----

namespace {

// The bitmap selected in a DC as a top-down 24-bit picture of its size.
bool readDcBitmap(HDC dc, int32_t width, int32_t height, EffectPicture &picture) {
    if (!picture.allocate(width, height)) return false;
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    BITMAPINFO info{};
    info.bmiHeader = dibInfoHeader(width, -height, 24);
    return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), picture.bits(), &info, DIB_RGB_COLORS) > 0;
}

// The page area at (x, y) read back into a work surface; false when there
// is no page to read (the device cannot be read back) or no memory.
bool readPageArea(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height, EffectPicture &out) {
    // No work is charged for the surface, since the callers pay for the page area through
    // spendPageWork before their bands begin.
    WorkSurface page(handle, width, height, false, 0);
    if (!page.ok()) return false;
    if (!blitFromDrawDc(handle, page.dc(), 0, 0, width, height, nullptr, x, y, SRCCOPY)) return false;
    return page.read(out);
}

void writePageArea(int32_t handle, HDC pageDc, int32_t x, int32_t y, const EffectPicture &picture) {
    // Source and target sizes are equal, so the pixels go out one for one; the mode is set because
    // preparePage may have left HALFTONE on the page.
    devSetStretchBltMode(handle, pageDc, BLACKONWHITE);
    devStretchDIBits(handle, pageDc, x, y, picture.width(), picture.height(), 0, 0, picture.width(),
                     picture.height(), picture.bits(), picture.info(), DIB_RGB_COLORS, SRCCOPY);
}

// The pixels of `band` of `source` stretched to width x height (HALFTONE or
// BLACKONWHITE, onto white), without stretching the rest: each dot comes
// out as the whole stretch would make it. A source of that size is cut.
bool stretchedBand(int32_t handle, const EffectPicture &source, int32_t width, int32_t height,
                   const AreaPart &band, int32_t stretchMode, EffectPicture &out) {
    // Copying rows gives the exact pixels and needs no GDI surface.
    if (source.width() == width && source.height() == height) {
        if (!out.allocate(band.width(), band.height())) {
            noteEffectLeftOut(handle);
            return false;
        }
        for (int32_t y = 0; y < band.height(); ++y)
            std::memcpy(out.bits() + out.stride() * static_cast<size_t>(y),
                        source.bits() + source.stride() * static_cast<size_t>(band.top + y) +
                            3 * static_cast<size_t>(band.left),
                        3 * static_cast<size_t>(band.width()));
        return true;
    }
    WorkSurface work(handle, band.width(), band.height(), false, 0);
    if (!work.ok()) return false;
    SetStretchBltMode(work.dc(), stretchMode);
    // The whole stretch is placed so that the band's corner lands at 0, 0, and the surface clips
    // the rest: a band starting at row 400 puts the picture's top at -400.
    StretchDIBits(work.dc(), -band.left, -band.top, width, height, 0, 0, source.width(), source.height(),
                  source.bits(), source.info(), DIB_RGB_COLORS, SRCCOPY);
    return work.read(out);
}

// The rows and columns [inner] of a picture of `outer`.
bool innerPart(int32_t handle, const EffectPicture &picture, const AreaPart &outer, const AreaPart &inner,
               EffectPicture &out) {
    // inner must lie within outer, since the difference of their corners is the starting point:
    // outer from row 98 and inner from row 100 begin at row 2 of the picture.
    if (!out.allocate(inner.width(), inner.height())) {
        noteEffectLeftOut(handle);
        return false;
    }
    for (int32_t y = 0; y < inner.height(); ++y)
        std::memcpy(out.bits() + out.stride() * static_cast<size_t>(y),
                    picture.bits() + picture.stride() * static_cast<size_t>(inner.top - outer.top + y) +
                        3 * static_cast<size_t>(inner.left - outer.left),
                    3 * static_cast<size_t>(inner.width()));
    return true;
}

// The edge smoothing of a dot looks this many dots around it.
constexpr int32_t SMOOTH_REACH = 2;

} // namespace

AreaPart smoothingPart(const AreaPart &band, int32_t width, int32_t height) {
    // A band of rows 100 to 200 is worked as 98 to 202. At the picture's own edge the part stops,
    // so smoothEdges meets that edge exactly as it would with the whole picture.
    return {std::max(band.left - SMOOTH_REACH, 0), std::max(band.top - SMOOTH_REACH, 0),
            std::min(band.right + SMOOTH_REACH, width), std::min(band.bottom + SMOOTH_REACH, height)};
}

// One object serves one picture on the page. put must be called for its bands from top to bottom,
// with the same left and right, because rows are carried from each band to the next.
MaskedCompositeBands::MaskedCompositeBands(int32_t handle, HDC pageDc, int32_t x, int32_t y)
    : handle_(handle), pageDc_(pageDc), x_(x), y_(y) {}

// Reads the page under the worked part, lays the masked colour over it, smooths the edges and
// writes back only the band, so that the seams look as if the picture had been done in one piece.
// After a false, bands put earlier remain on the page.
bool MaskedCompositeBands::put(const EffectPicture &colour, const EffectPicture &maskPicture,
                               const AreaPart &worked, const AreaPart &band) {
    EffectPicture &background = background_, &written = written_;
    const int32_t wx = saturateToInt32(int64_t{x_} + worked.left);
    const int32_t wy = saturateToInt32(int64_t{y_} + worked.top);
    if (!readPageArea(handle_, wx, wy, worked.width(), worked.height(), background)) return false;
    // The rows above the band were written by the band before: they take
    // back what the page held, which the smoothing looks at.
    const size_t rowBytes = 3 * static_cast<size_t>(worked.width());
    // With bands 0 to 100 and 100 to 200, the first keeps rows 98 and 99 and the second takes them
    // back. The column test rules out rows kept for a part of another width.
    if (kept_.left == worked.left && kept_.right == worked.right)
        for (int32_t y = std::max(worked.top, kept_.top); y < std::min(band.top, kept_.bottom); ++y)
            std::memcpy(background.bits() + background.stride() * static_cast<size_t>(y - worked.top),
                        keptRows_.bits() + keptRows_.stride() * static_cast<size_t>(y - kept_.top), rowBytes);
    // And this band's last rows, as the page holds them, for the next band.
    kept_ = AreaPart{worked.left, std::max(band.bottom - SMOOTH_REACH, worked.top), worked.right, band.bottom};
    // Must come before copyMaskedPixels, while background still holds the page without the effect.
    // Coming after the restore above, it also works for one-row bands, whose kept rows include one
    // from the band before.
    if (!innerPart(handle_, background, worked, kept_, keptRows_)) return false;
    copyMaskedPixels(background.bits(), colour.bits(), maskPicture.bits(), worked.width(), worked.height());
    smoothEdges(background.bits(), maskPicture.bits(), worked.width(), worked.height(), smoothing_);
    // The extra rows and columns served only as neighbours for the smoothing and are cut off here.
    if (!innerPart(handle_, background, worked, band, written)) return false;
    writePageArea(handle_, pageDc_, saturateToInt32(int64_t{x_} + band.left),
                  saturateToInt32(int64_t{y_} + band.top), written);
    return true;
}

// Darkens the page with the stretched source and uses only the first corner, as the top-left. It
// returns 1 also when nothing is visible; on 0, bands already written stay on the page.
int32_t blendOntoPage(int32_t handle, HDC pageDc, int32_t percent, const POINT corners[3], HDC sourceDc,
                      int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height) {
    EffectPicture source;
    if (width <= 0 || height <= 0 || !readDcBitmap(sourceDc, sourceWidth, sourceHeight, source)) return 0;
    const int32_t x = corners[0].x, y = corners[0].y;
    const AreaPart visible = visibleAreaPart(handle, x, y, width, height);
    // Paid once for the whole visible part, before any band is written, so the budget cannot run
    // out halfway down the picture.
    if (!spendPageWork(handle, visible, EFFECT_PASSES_BLEND)) return 0;
    for (const AreaPart &band : areaBands(visible)) {
        EffectPicture stretched, background;
        if (!stretchedBand(handle, source, width, height, band, HALFTONE, stretched)) return 0;
        const int32_t bx = saturateToInt32(int64_t{x} + band.left), by = saturateToInt32(int64_t{y} + band.top);
        if (!readPageArea(handle, bx, by, band.width(), band.height(), background)) return 0;
        blendDarken(percent, band.width(), band.height(), stretched.bits(), background.bits());
        writePageArea(handle, pageDc, bx, by, background);
    }
    return 1;
}

// Stretches the whole picture at once, unlike stretchedBand, so the full target size has to pass
// the limits of a work surface.
bool stretchDib(int32_t handle, const EffectPicture &source, int32_t width, int32_t height,
                EffectPicture &target, int32_t stretchMode) {
    WorkSurface work(handle, width, height, false);
    if (!work.ok() || source.empty()) return false;
    SetStretchBltMode(work.dc(), stretchMode);
    StretchDIBits(work.dc(), 0, 0, width, height, 0, 0, source.width(), source.height(), source.bits(),
                  source.info(), DIB_RGB_COLORS, SRCCOPY);
    return work.read(target);
}

int32_t compositeEffectImage(int32_t handle, HDC pageDc, const POINT corners[3], const EffectPicture &picture,
                             const EffectPicture &maskPicture, int32_t width, int32_t height) {
    if (picture.empty() || maskPicture.empty() || width <= 0 || height <= 0) return 0;
    const bool resampled = picture.width() != width || picture.height() != height;
    // Without resampling the mask must match the picture dot for dot. With it, the two may differ
    // in size, as each is stretched to width x height on its own.
    if (!resampled && (maskPicture.width() != width || maskPicture.height() != height)) return 0;
    const int32_t x = corners[0].x, y = corners[0].y;
    const AreaPart visible = visibleAreaPart(handle, x, y, width, height);
    if (!spendPageWork(handle, visible, EFFECT_PASSES_COMPOSITE)) return 0;
    MaskedCompositeBands bands(handle, pageDc, x, y);
    for (const AreaPart &band : areaBands(visible)) {
        const AreaPart worked = smoothingPart(band, width, height);
        EffectPicture colour, mask;
        // BLACKONWHITE keeps the mask pure black and white; HALFTONE would average its edges to
        // grey, which smoothEdges does not count as inside. The colour picture can take the softer
        // stretch.
        if (!stretchedBand(handle, maskPicture, width, height, worked, BLACKONWHITE, mask)) return 0;
        if (!stretchedBand(handle, picture, width, height, worked, HALFTONE, colour)) return 0;
        if (!bands.put(colour, mask, worked, band)) return 0;
    }
    return 1;
}
