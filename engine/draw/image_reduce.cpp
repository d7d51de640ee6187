/*
 * Decides how much of a picture is kept, charges its decoding and reduces its rows into the
 * caller's buffer. keptSize comes before chargeDecoding, which reads the source size that keptSize
 * notes in the detail. RowReducer::begin maps source columns and rows to kept ones; the add
 * methods then gather sums and counts for a single kept row at a time. Moving on to another kept
 * row writes the previous one out, and finish writes the last.
 */
#include "draw/image_reduce.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "draw/effect_pictures.h"
#include "draw/image_place.h"

using namespace win;

namespace {

// With detail 2, a 1000-dot side drawn 300 dots wide, mirrored or not, keeps 600; drawn 800 wide
// it keeps its own 1000, and drawn 0 wide it keeps 1.
int32_t keptSide(int32_t source, int32_t drawn, int32_t detail) {
    const int64_t wanted = std::llabs(int64_t{drawn}) * detail;
    // The upper bound is raised to 1 for an empty source, since clamp needs its bounds in order.
    return static_cast<int32_t>(std::clamp<int64_t>(wanted, 1, std::max(source, 1)));
}

// The first source dot of kept dot i of n, as StretchDIBits' spans divide
// `source` dots among n.
int32_t spanStart(int64_t i, int32_t source, int32_t n) { return static_cast<int32_t>(i * source / n); }

// The source dot under the centre of kept dot i of n, as PlgBlt finds it.
int32_t centreSource(int64_t i, int32_t source, int32_t n) {
    // For 10 source dots and 4 kept, step is 0.4: kept dot 0 takes 0.5 / 0.4 = dot 1 and kept dot
    // 3 takes 3.5 / 0.4 = dot 8. The minimum below stops rounding from passing the last dot.
    const double step = static_cast<double>(n) / source;
    return std::min(static_cast<int32_t>((i + 0.5) / step), source - 1);
}

} // namespace

PictureSize keptSize(ImageDetail *detail, int32_t sw, int32_t sh, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t w, int32_t h, int32_t fit) {
    if (!detail) return {sw, sh};
    // Noted before the early return, because chargeDecoding and isReduced read these sides even
    // when the picture keeps its own size.
    detail->sourceWidth = sw;
    detail->sourceHeight = sh;
    if (detail->dotsPerDrawnDot <= 0) return {sw, sh};
    // The corner is left at 0, 0 because only the sides matter here.
    const PlacedImage p = placeImageRect(sw, sh, 0, 0, w, h, zoom, dpi, imageDpi, fit);
    return {keptSide(sw, p.width, detail->dotsPerDrawnDot), keptSide(sh, p.height, detail->dotsPerDrawnDot)};
}

bool chargeDecoding(ImageDetail *detail, PictureSize kept, int64_t heldDots) {
    if (!detail || detail->handle == 0) return true;
    const int64_t source = int64_t{detail->sourceWidth} * detail->sourceHeight;
    // A 1000 x 800 source kept at 500 x 400 costs 800000 + 4 x 200000 = 1600000; holding the whole
    // source first adds another 3200000.
    const int64_t work = source * IMAGE_WORK_PER_SOURCE_DOT + kept.dots() * IMAGE_WORK_PER_KEPT_DOT +
                         heldDots * IMAGE_WORK_PER_HELD_DOT;
    if (spendEffectWork(detail->handle, work)) return true;
    // Lets the caller tell a picture the budget stopped from one that could not be decoded.
    detail->refused = true;
    return false;
}

bool RowReducer::begin(int32_t sourceWidth, int32_t sourceHeight, PictureSize kept, int channelsIn,
                       int channelsOut, bool nearest, uint8_t *out, size_t stride, bool bottomUp) {
    // No kept side may exceed its source side: otherwise some kept dots would have an empty span
    // and get no source dot.
    if (sourceWidth <= 0 || sourceHeight <= 0 || kept.width <= 0 || kept.height <= 0 ||
        kept.width > sourceWidth || kept.height > sourceHeight || !out)
        return false;
    if ((channelsIn != 1 && channelsIn != 3 && channelsIn != 4) ||
        (channelsOut != channelsIn && !(channelsIn == 1 && channelsOut == 3)))
        return false;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    kept_ = kept;
    channelsIn_ = channelsIn;
    channelsOut_ = channelsOut;
    nearest_ = nearest;
    out_ = out;
    stride_ = stride;
    bottomUp_ = bottomUp;
    anyUnset_ = false;
    current_ = -1;
    try {
        // The extra entry closes the last span: 10 columns kept as 4 start at 0, 2, 5, 7, and end
        // at 10.
        columnStart_.resize(static_cast<size_t>(kept.width) + 1);
        for (int32_t i = 0; i <= kept.width; ++i)
            columnStart_[i] = nearest
                                  ? (i < kept.width ? centreSource(i, sourceWidth, kept.width) : sourceWidth)
                                  : spanStart(i, sourceWidth, kept.width);
        // Averaging overwrites every -1, as its spans cover the source without gaps; nearest
        // leaves -1 on the rows it skips.
        keptRowOf_.assign(static_cast<size_t>(sourceHeight), -1);
        for (int32_t j = 0; j < kept.height; ++j) {
            if (nearest) {
                keptRowOf_[static_cast<size_t>(centreSource(j, sourceHeight, kept.height))] = j;
                continue;
            }
            const int32_t end = spanStart(int64_t{j} + 1, sourceHeight, kept.height);
            for (int32_t y = spanStart(j, sourceHeight, kept.height); y < end; ++y) keptRowOf_[y] = j;
        }
        sums_.assign(static_cast<size_t>(kept.width) * channelsIn, 0);
        counts_.assign(static_cast<size_t>(kept.width), 0);
        // Every kept dot starts as set; flush clears those that received nothing.
        set_.assign(static_cast<size_t>(kept.dots()), 255);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// A change of kept row means the previous one is complete, which holds only while source rows come
// in order. Returning to an earlier kept row would overwrite its mean with one made from the later
// rows alone.
void RowReducer::note(int32_t keptRow) {
    if (keptRow == current_) return;
    // Must come before current_ changes, since flush takes its destination row from it.
    flush();
    current_ = keptRow;
}

namespace {

// Adds the dots of source columns [first, end) of `row` (C bytes a dot) to
// `sum`, leaving out those `set` marks unset; how many were added.
template <int C>
uint32_t addDots(const uint8_t *row, const uint8_t *set, int32_t first, int32_t end, uint64_t *sum) {
    uint64_t s[C] = {};
    uint32_t n = 0;
    const uint8_t *dot = row + static_cast<size_t>(first) * C;
    for (int32_t x = first; x < end; ++x, dot += C) {
        // A skipped dot enters neither the sum nor the count, so it does not darken or lighten the
        // mean.
        if (set && !set[x]) continue;
        for (int k = 0; k < C; ++k) s[k] += dot[k];
        ++n;
    }
    for (int k = 0; k < C; ++k) sum[k] += s[k];
    return n;
}

// The 1 bits among bits [first, end) of a row, most significant bit first.
uint32_t onesIn(const uint8_t *bits, int32_t first, int32_t end) {
    // Single bits are tested up to a byte boundary, then whole bytes, then the remainder: for [3,
    // 21) that is bits 3 to 7, the byte of 8 to 15, and bits 16 to 20.
    uint32_t ones = 0;
    int32_t x = first;
    for (; x < end && (x & 7); ++x) ones += (bits[x >> 3] >> (7 - (x & 7))) & 1;
    for (; x + 8 <= end; x += 8) ones += static_cast<uint32_t>(std::popcount(bits[x >> 3]));
    for (; x < end; ++x) ones += (bits[x >> 3] >> (7 - (x & 7))) & 1;
    return ones;
}

} // namespace

template <int C> void RowReducer::addRow(int32_t j, const uint8_t *row, const uint8_t *set) {
    note(j);
    for (int32_t i = 0; i < kept_.width; ++i) {
        const int32_t first = columnStart_[i];
        // In nearest mode the next entry is another chosen dot and not the end of a span, so
        // exactly one column is taken.
        const int32_t end = nearest_ ? first + 1 : columnStart_[static_cast<size_t>(i) + 1];
        counts_[i] += addDots<C>(row, set, first, end, sums_.data() + static_cast<size_t>(i) * C);
    }
}

void RowReducer::add(int32_t y, const uint8_t *row, const uint8_t *set) {
    if (y < 0 || y >= sourceHeight_) return;
    const int32_t j = keptRowOf_[y];
    if (j < 0) return; // a row the nearest dots do not take
    switch (channelsIn_) {
    case 1: addRow<1>(j, row, set); break;
    case 3: addRow<3>(j, row, set); break;
    default: addRow<4>(j, row, set); break;
    }
}

void RowReducer::addBilevel(int32_t y, const uint8_t *bits, uint8_t zero, uint8_t one) {
    // With more channels the sums are laid out several to a kept dot, so indexing them by column
    // alone would mix them up.
    if (y < 0 || y >= sourceHeight_ || channelsIn_ != 1) return;
    const int32_t j = keptRowOf_[y];
    if (j < 0) return;
    note(j);
    for (int32_t i = 0; i < kept_.width; ++i) {
        const int32_t first = columnStart_[i];
        const int32_t end = nearest_ ? first + 1 : columnStart_[static_cast<size_t>(i) + 1];
        const uint32_t ones = onesIn(bits, first, end), n = static_cast<uint32_t>(end - first);
        // Eight bits with three ones, `zero` 255 and `one` 0, add 5 x 255 = 1275 and a count of 8,
        // which flush turns into grey 159.
        sums_[i] += uint64_t{ones} * one + uint64_t{n - ones} * zero;
        counts_[i] += n;
    }
}

void RowReducer::addUnset(int32_t y) {
    if (y < 0 || y >= sourceHeight_ || keptRowOf_[y] < 0) return;
    // Only selects the kept row and adds no counts. A kept row whose source rows are all unset is
    // thus still written, white and marked 0.
    note(keptRowOf_[y]);
}

void RowReducer::flush() {
    if (current_ < 0) return;
    // Only the picture rows are turned over: of 4 kept rows, row 0 lands in output row 3, while
    // the set bytes stay top first.
    const int32_t row = bottomUp_ ? kept_.height - 1 - current_ : current_;
    uint8_t *out = out_ + static_cast<size_t>(row) * stride_;
    uint8_t *set = set_.data() + static_cast<size_t>(current_) * kept_.width;
    const int c = channelsIn_;
    for (int32_t i = 0; i < kept_.width; ++i, out += channelsOut_) {
        const uint32_t n = counts_[i];
        uint64_t *sum = sums_.data() + static_cast<size_t>(i) * c;
        // White for a dot without set sources, which also avoids dividing by zero.
        if (n == 0) {
            std::memset(out, 255, static_cast<size_t>(channelsOut_));
            set[i] = 0;
            anyUnset_ = true;
        } else if (c == 1 && channelsOut_ == 3) {
            std::memset(out, static_cast<int>((sum[0] + n / 2) / n), 3);
        } else {
            // Adding half the count rounds to nearest: a sum of 7 over 2 dots gives 4. A mean of
            // bytes always fits a byte.
            for (int k = 0; k < c; ++k) out[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
        }
        // The same sums and counts serve the next kept row, so they must start again from zero.
        std::fill(sum, sum + c, 0);
        counts_[i] = 0;
    }
    // Without this a second flush would find zero counts and paint the finished row white.
    current_ = -1;
}

std::vector<uint8_t> RowReducer::finish() {
    flush();
    std::vector<uint8_t> set;
    // Hands over the storage itself, leaving set_ empty, so begin must run again before more rows
    // are added.
    if (anyUnset_) set.swap(set_);
    return set;
}

void indexedRowToDots(const uint8_t *row, uint32_t bits, int32_t width, const RGBQUAD *table, uint32_t entries,
                      int channels, uint8_t *out) {
    for (int32_t x = 0; x < width; ++x, out += channels) {
        uint32_t index;
        switch (bits) {
        case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        // The even dot sits in the high half of the byte: dot 4 is the high half of row[2], dot 5
        // the low half.
        case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F; break;
        default: index = row[x]; break;
        }
        const RGBQUAD q = index < entries ? table[index] : RGBQUAD{0, 0, 0, 0};
        if (channels == 1) {
            // Green stands for the grey level, which is exact for a table that passes tableIsGrey.
            out[0] = q.rgbGreen;
        } else {
            out[0] = q.rgbBlue;
            out[1] = q.rgbGreen;
            out[2] = q.rgbRed;
        }
    }
}

bool tableIsGrey(const RGBQUAD *table, uint32_t entries) {
    for (uint32_t i = 0; i < entries; ++i)
        if (table[i].rgbRed != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbBlue) return false;
    return true;
}

void greyTable(RGBQUAD table[256]) {
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<BYTE>(i);
        table[i] = RGBQUAD{v, v, v, 0};
    }
}
