/*
 * Re-lights the ink of a rendered text picture by the direction its nearest edge faces, then
 * composites the result on the page. A drawing function renders the text twice, as a mask and in
 * its colours, crops both alike and hands them to bevelBitmap, which builds one BevelRings and
 * asks edgeDirection for an angle at ink pixels near an edge. edgeDirection in turn reads runs of
 * outside samples from sampleRing, ring by ring, until its sum settles. The search radius comes
 * from the job's strokeWeight, so probeStrokeWeight has to run first for the font's own weight to
 * count.
 */
#include "draw/bevel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_attributes.h"
#include "core/units.h"
#include "draw/brush_item.h"
#include "draw/colour_models.h"
#include "draw/device_layer.h"
#include "draw/effect_frame.h"
#include "draw/effect_pictures.h"
#include "draw/object_shadows.h"
#include "draw/texture_colours.h"
#include "platform/win.h"

using namespace win;

namespace {

// The rings of radius 1 to 10 (dy upward), in angular order from (r, 0).
constexpr POINT RING1[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr POINT RING2[] = {{2, 0},  {2, 1},   {1, 2},   {0, 2},  {-1, 2}, {-2, 1},
                           {-2, 0}, {-2, -1}, {-1, -2}, {0, -2}, {1, -2}, {2, -1}};
constexpr POINT RING3[] = {{3, 0},   {3, 1},   {3, 2},  {2, 2},  {2, 3},  {1, 3},   {0, 3},   {-1, 3},
                           {-2, 3},  {-2, 2},  {-3, 2}, {-3, 1}, {-3, 0}, {-3, -1}, {-3, -2}, {-2, -2},
                           {-2, -3}, {-1, -3}, {0, -3}, {1, -3}, {2, -3}, {2, -2},  {3, -2},  {3, -1}};
constexpr POINT RING4[] = {{4, 0},   {4, 1},   {4, 2},  {3, 3},  {2, 4},  {1, 4},   {0, 4},   {-1, 4},
                           {-2, 4},  {-3, 3},  {-4, 2}, {-4, 1}, {-4, 0}, {-4, -1}, {-4, -2}, {-3, -3},
                           {-2, -4}, {-1, -4}, {0, -4}, {1, -4}, {2, -4}, {3, -3},  {4, -2},  {4, -1}};
constexpr POINT RING5[] = {{5, 0},  {5, 1},   {5, 2},   {4, 3},   {3, 4},   {2, 5},   {1, 5},
                           {0, 5},  {-1, 5},  {-2, 5},  {-3, 4},  {-4, 3},  {-5, 2},  {-5, 1},
                           {-5, 0}, {-5, -1}, {-5, -2}, {-4, -3}, {-3, -4}, {-2, -5}, {-1, -5},
                           {0, -5}, {1, -5},  {2, -5},  {3, -4},  {4, -3},  {5, -2},  {5, -1}};
constexpr POINT RING6[] = {{6, 0},   {6, 1},   {6, 2},   {5, 3},   {5, 4},   {4, 4},   {4, 5},   {3, 5},
                           {2, 6},   {1, 6},   {0, 6},   {-1, 6},  {-2, 6},  {-3, 5},  {-4, 5},  {-4, 4},
                           {-5, 4},  {-5, 3},  {-6, 2},  {-6, 1},  {-6, 0},  {-6, -1}, {-6, -2}, {-5, -3},
                           {-5, -4}, {-4, -4}, {-4, -5}, {-3, -5}, {-2, -6}, {-1, -6}, {0, -6},  {1, -6},
                           {2, -6},  {3, -5},  {4, -5},  {4, -4},  {5, -4},  {5, -3},  {6, -2},  {6, -1}};
constexpr POINT RING7[] = {{7, 0},   {7, 1},   {7, 2},   {6, 3},   {6, 4},   {5, 5},   {4, 6},   {3, 6},
                           {2, 7},   {1, 7},   {0, 7},   {-1, 7},  {-2, 7},  {-3, 6},  {-4, 6},  {-5, 5},
                           {-6, 4},  {-6, 3},  {-7, 2},  {-7, 1},  {-7, 0},  {-7, -1}, {-7, -2}, {-6, -3},
                           {-6, -4}, {-5, -5}, {-4, -6}, {-3, -6}, {-2, -7}, {-1, -7}, {0, -7},  {1, -7},
                           {2, -7},  {3, -6},  {4, -6},  {5, -5},  {6, -4},  {6, -3},  {7, -2},  {7, -1}};
constexpr POINT RING8[] = {
    {8, 0},  {8, 1},   {8, 2},   {7, 3},   {7, 4},   {6, 5},   {5, 6},   {4, 7},   {3, 7},   {2, 8},   {1, 8},
    {0, 8},  {-1, 8},  {-2, 8},  {-3, 7},  {-4, 7},  {-5, 6},  {-6, 5},  {-7, 4},  {-7, 3},  {-8, 2},  {-8, 1},
    {-8, 0}, {-8, -1}, {-8, -2}, {-7, -3}, {-7, -4}, {-6, -5}, {-5, -6}, {-4, -7}, {-3, -7}, {-2, -8}, {-1, -8},
    {0, -8}, {1, -8},  {2, -8},  {3, -7},  {4, -7},  {5, -6},  {6, -5},  {7, -4},  {7, -3},  {8, -2},  {8, -1}};
constexpr POINT RING9[] = {{9, 0},   {9, 1},   {9, 2},   {9, 3},   {8, 3},   {8, 4},   {8, 5},   {7, 5},
                           {7, 6},   {6, 6},   {6, 7},   {5, 7},   {5, 8},   {4, 8},   {3, 8},   {3, 9},
                           {2, 9},   {1, 9},   {0, 9},   {-1, 9},  {-2, 9},  {-3, 9},  {-3, 8},  {-4, 8},
                           {-5, 8},  {-5, 7},  {-6, 7},  {-6, 6},  {-7, 6},  {-7, 5},  {-8, 5},  {-8, 4},
                           {-8, 3},  {-9, 3},  {-9, 2},  {-9, 1},  {-9, 0},  {-9, -1}, {-9, -2}, {-9, -3},
                           {-8, -3}, {-8, -4}, {-8, -5}, {-7, -5}, {-7, -6}, {-6, -6}, {-6, -7}, {-5, -7},
                           {-5, -8}, {-4, -8}, {-3, -8}, {-3, -9}, {-2, -9}, {-1, -9}, {0, -9},  {1, -9},
                           {2, -9},  {3, -9},  {3, -8},  {4, -8},  {5, -8},  {5, -7},  {6, -7},  {6, -6},
                           {7, -6},  {7, -5},  {8, -5},  {8, -4},  {8, -3},  {9, -3},  {9, -2},  {9, -1}};
constexpr POINT RING10[] = {{10, 0},   {10, 1},   {10, 2},  {10, 3},  {9, 4},   {9, 5},    {8, 6},    {7, 7},
                            {6, 8},    {5, 9},    {4, 9},   {3, 10},  {2, 10},  {1, 10},   {0, 10},   {-1, 10},
                            {-2, 10},  {-3, 10},  {-4, 9},  {-5, 9},  {-6, 8},  {-7, 7},   {-8, 6},   {-9, 5},
                            {-9, 4},   {-10, 3},  {-10, 2}, {-10, 1}, {-10, 0}, {-10, -1}, {-10, -2}, {-10, -3},
                            {-9, -4},  {-9, -5},  {-8, -6}, {-7, -7}, {-6, -8}, {-5, -9},  {-4, -9},  {-3, -10},
                            {-2, -10}, {-1, -10}, {0, -10}, {1, -10}, {2, -10}, {3, -10},  {4, -9},   {5, -9},
                            {6, -8},   {7, -7},   {8, -6},  {9, -5},  {9, -4},  {10, -3},  {10, -2},  {10, -1}};
struct RingTable {
    const POINT *points;
    int32_t count;
};
// Indexed by radius - 1. The counts do not grow steadily (ring 9 has 72 points, ring 10 only 56)
// and are written by hand: ringSamples copies exactly that many points, so a changed table needs
// its count changed here too. The angular order matters as well, because sampleRing finds runs by
// comparing neighbours.
constexpr RingTable RINGS_BY_RADIUS[RING_TABLE_RADII] = {{RING1, 8},  {RING2, 12}, {RING3, 24}, {RING4, 24},
                                                         {RING5, 28}, {RING6, 40}, {RING7, 40}, {RING8, 44},
                                                         {RING9, 72}, {RING10, 56}};

// Slightly below pi, so angles come out a trace large before they are cut to whole degrees: (1, 1)
// gives 45.00004 and stays 45, while (-1, 1) gives 180 - 45.00004 and is cut to 134.
constexpr double PI_BEVEL = 3.14159;

// Halves move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3; this keeps computed
// rings symmetric about their centre.
int32_t roundAway(double v) {
    return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Direction sums of the edge estimate.
struct Direction {
    // The direction is the angle of (x, y), whose length is never normalised. The count is kept
    // apart as the measure of confidence: the limits in edgeDirection tighten as it grows.
    double x = 0, y = 0;
    int32_t count = 0;
    void add(const RingRuns &r, int32_t i) {
        x += r.sumX[i];
        y += r.sumY[i];
        count += r.samples[i];
    }
    void addAll(const RingRuns &r) {
        for (int32_t i = 0; i < r.count; ++i) add(r, i);
    }
};

// The unsigned angle between two directions, 0 to 180, whichever way round it is measured: 300
// degrees one way folds to 60.
int32_t foldedAngle(double x1, double y1, double x2, double y2) {
    const int32_t a = angleBetween(x1, y1, x2, y2);
    return a > 180 ? 360 - a : a;
}

} // namespace

// Both results agree on a bad radius: a count of 0 and a null pointer. The caller may pass null
// for offsets to ask for the count alone.
int32_t ringOffsets(int32_t r, const POINT **offsets) {
    if (r < 1 || r > RING_TABLE_RADII) {
        if (offsets) *offsets = nullptr;
        return 0;
    }
    if (offsets) *offsets = RINGS_BY_RADIUS[r - 1].points;
    return RINGS_BY_RADIUS[r - 1].count;
}

// Radii with a table need no job. Larger ones read the job's angle tables, so without a live job
// they stay empty, and sampleRing then reports no runs for them.
void ringSamples(int32_t handle, int32_t r, std::vector<POINT> &samples) {
    samples.clear();
    const POINT *table = nullptr;
    const int32_t n = ringOffsets(r, &table);
    if (n > 0) {
        samples.assign(table, table + n);
        return;
    }
    const JobContext *job = liveJob(handle);
    if (!job || r < 1) return;
    // From radius 60 on this is one sample per degree, the finest step the whole-degree index
    // below can give. Radius 11 takes 66 samples, at degrees 0, 5, 10, 16 and so on.
    const int32_t count = std::min(6 * r, 360);
    for (int32_t t = 0; t < count; ++t) {
        const int32_t i = t * 360 / count;
        const POINT p{roundAway(r * job->cosTable[i]), roundAway(r * job->sinTable[i])};
        // Neighbouring angles can round to the same dot; a repeat would count that dot twice in a
        // run's samples and sums. Only the previous sample is compared, which is enough because
        // equal dots follow each other.
        if (!samples.empty() && samples.back().x == p.x && samples.back().y == p.y) continue;
        samples.push_back(p);
    }
}

// Works out each sample's weighted terms once, so that the search at a pixel only has to add them
// up.
BevelRings::BevelRings(int32_t handle, int32_t maxRadius) : maxRadius_(maxRadius > 0 ? maxRadius : 1000) {
    rings_.resize(static_cast<size_t>(maxRadius_));
    reach_.assign(static_cast<size_t>(maxRadius_), 0);
    std::vector<POINT> points;
    for (int32_t r = 1; r <= maxRadius_; ++r) {
        ringSamples(handle, r, points);
        for (const POINT &p : points)
            reach_[static_cast<size_t>(r - 1)] =
                std::max({reach_[static_cast<size_t>(r - 1)], std::abs(p.x), std::abs(p.y)});
        // Near rings dominate the sums, since the weight falls with the square of the radius. With
        // a largest radius of 10, ring 3 weighs 100 / 25 = 4, so an offset of 2 adds (2 + 3) * 4 =
        // 20 and an offset of -1 adds -16. An offset of 0 stays 0, so a sample straight above adds
        // nothing sideways.
        const double weight = double(maxRadius_) * maxRadius_ / (double(r + 2) * (r + 2));
        auto term = [&](int32_t d) { return d > 0 ? (d + 3) * weight : d < 0 ? (d - 3) * weight : 0.0; };
        std::vector<Sample> &ring = rings_[static_cast<size_t>(r - 1)];
        ring.reserve(points.size());
        for (const POINT &p : points) ring.push_back(Sample{p, term(p.x), term(p.y)});
    }
}

// The shared empty vector lets a reference be returned for a radius out of range without it
// dangling.
const std::vector<BevelRings::Sample> &BevelRings::ring(int32_t r) const {
    static const std::vector<Sample> none;
    return r >= 1 && r <= maxRadius_ ? rings_[static_cast<size_t>(r - 1)] : none;
}

// Stops short of the last ring because the loop in edgeDirection does too; a largest radius of 1
// gives 0. bevelBitmap uses the number as the price of one search.
int64_t BevelRings::searchedSamples() const {
    int64_t n = 0;
    for (int32_t r = 1; r < maxRadius_; ++r) n += static_cast<int64_t>(ring(r).size());
    return n;
}

int32_t BevelRings::firstRingReaching(int32_t distance) const {
    for (int32_t r = 1; r <= maxRadius_; ++r)
        if (reach_[static_cast<size_t>(r - 1)] >= distance) return r;
    // One past the last ring, so the loop in edgeDirection does not start at all and the pixel
    // gets no edge.
    return maxRadius_ + 1;
}

// Walks the ring once in angular order, gathering each stretch of samples outside the mask into
// the slot numbered by the runs closed so far. A ring wholly outside gives 0 runs just like one
// wholly inside: neither shows where an edge lies.
int32_t sampleRing(const BevelRings &rings, int32_t r, int32_t x, int32_t y, int32_t w, int32_t h,
                   const uint8_t *mask, RingRuns &runs) {
    runs = RingRuns{};
    const std::vector<BevelRings::Sample> &samples = rings.ring(r);
    if (samples.empty()) return 0;
    // A ring wholly on the mask needs no test of the mask's edges.
    const bool within = x >= r && y >= r && x + r < w && y + r < h;
    // Rows run downward while the samples count dy upward, hence y - s.y. Dots beyond the picture
    // count as outside, so ink touching the border has an edge there. The bounds test can be
    // skipped for an inner ring because its samples lie at most r dots away on either axis.
    auto outside = [&](const POINT &s) {
        const int32_t px = x + s.x, py = y - s.y;
        if (!within && (px < 0 || py < 0 || px >= w || py >= h)) return true;
        return mask[static_cast<size_t>(py) * w + px] == 0;
    };
    bool open = false, insideSeen = false, previousOutside = false, firstOutside = false, lastOutside = false;
    int32_t closed = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const BevelRings::Sample &s = samples[i];
        const bool out = outside(s.at);
        if (i == 0) firstOutside = out;
        lastOutside = out;
        if (out) {
            if (!previousOutside) open = true;
            runs.samples[closed] += 1;
            runs.sumX[closed] += s.termX;
            runs.sumY[closed] += s.termY;
        } else {
            insideSeen = true;
            if (open) {
                open = false;
                ++closed;
                // Ten runs fill the arrays. Stopping here keeps the next outside sample from being
                // written past their end.
                if (closed == RING_MAX_RUNS) break;
            }
        }
        previousOutside = out;
    }
    // A run still open at the last sample has not been counted yet. It counts only if some sample
    // was inside; otherwise the entire ring is outside.
    if (open && insideSeen) ++closed;
    // The ring is a circle but the walk starts at (r, 0), so a run across that point is found in
    // two pieces. On ring 1 with samples 0, 1 and 7 outside, the walk gives runs of 2 and 1, which
    // become a single run of 3. Without this, a straight edge on the right would look like two
    // separate edges.
    if (closed >= 2 && firstOutside && lastOutside && closed < RING_MAX_RUNS) {
        const int32_t last = closed - 1;
        runs.samples[0] += runs.samples[last];
        runs.sumX[0] += runs.sumX[last];
        runs.sumY[0] += runs.sumY[last];
        runs.samples[last] = 0, runs.sumX[last] = runs.sumY[last] = 0;
        --closed;
    }
    runs.count = closed;
    return closed;
}

double vectorAngle(double x, double y) {
    // A zero x is answered before the division below; the zero vector gets angle 0.
    if (x == 0) return y > 0 ? 90 : y < 0 ? 270 : 0;
    if (y == 0) return x > 0 ? 0 : 180;
    const double a = std::atan(y / x) * 180 / PI_BEVEL;
    // The arctangent covers only the right half plane, so the left half is turned by 180.
    // Directions down and to the right stay negative, as (1, -1) gives -45; callers must allow for
    // that.
    return x < 0 ? a + 180 : a;
}

int32_t angleBetween(double x1, double y1, double x2, double y2) {
    const double a = vectorAngle(x1, y1), b = vectorAngle(x2, y2);
    // Counted counterclockwise. From 270 to -45 it is 360 - 270 - 45 = 45, so the negative angles
    // of vectorAngle need no correction first.
    return static_cast<int32_t>(b >= a ? b - a : 360 - a + b);
}

// The narrowest sector that holds the directions of all the runs, found by leaving out the widest
// empty one.
int32_t angularSpread(int32_t n, const double *sumsX, const double *sumsY) {
    if (n > RING_MAX_RUNS) return 360;
    if (n <= 0) return 0;
    int32_t angles[RING_MAX_RUNS];
    for (int32_t i = 0; i < n; ++i) angles[i] = static_cast<int32_t>(vectorAngle(sumsX[i], sumsY[i]));
    std::sort(angles, angles + n);
    // The gap that wraps from the largest angle back to the smallest. For -10, 10 and 50 it is
    // 300, wider than the gaps of 20 and 40, so the spread is 60. A single run has a gap of 360
    // and a spread of 0.
    int32_t gap = angles[0] - angles[n - 1] + 360;
    for (int32_t i = 1; i < n; ++i) gap = std::max(gap, angles[i] - angles[i - 1]);
    return 360 - gap;
}

// Grows the ring and adds up the directions of its outside runs while they agree with what was
// gathered before. A single run is the plain case; several runs mean a corner, a thin stroke or a
// second edge, and are merged, picked from or refused by how far apart they point. The limits
// tighten as samples accumulate, so a few early samples bend easily and many do not. The search
// ends at the first contradiction, at 50 samples, or after ring R - 1.
int32_t edgeDirection(const BevelRings &rings, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t *mask,
                      int32_t *angle, std::vector<POINT> &corners, int32_t outsideDistance) {
    const int32_t R = rings.maxRadius();
    Direction g;           // the estimate
    double fx = 0, fy = 0; // the first direction
    int32_t f = 0;         // the first radius with runs
    bool previousRuns = false;
    auto corner = [&] { corners.push_back({x, y}); };
    auto followFirst = [&] {
        // f is still 0 while the first ring with runs is handled and is set on the pass after it,
        // so (fx, fy) keeps the direction of that first ring and does not drift with the sum.
        if (f == 0) fx = g.x, fy = g.y;
    };
    RingRuns ring, next;
    // Rings nearer than the outside find no run, as if sampled.
    for (int32_t r = rings.firstRingReaching(outsideDistance); r < R; ++r) {
        if (previousRuns && f == 0) f = r - 1;
        const int32_t n = sampleRing(rings, r, x, y, w, h, mask, ring);
        previousRuns = n > 0;
        // The edge shows up only on the last ring, so the direction rests on that ring alone and
        // the pixel is marked for smoothing.
        if (r == R - 1 && n > 0 && g.count == 0) corner();
        if (n == 0) continue;
        if (n == 1) {
            // A lone run that has swung away from the first direction belongs to another edge, so
            // the estimate stops without it. The limit shrinks with the samples: 5 allow 30
            // degrees, 10 or more allow 15. Up to ring 4 the test is left out and the run is
            // taken.
            if (g.count > 3 && r > 4 &&
                foldedAngle(ring.sumX[0], ring.sumY[0], fx, fy) > std::max(15, 45 - 3 * g.count))
                break;
            g.add(ring, 0);
            if (g.count >= 50) break;
            followFirst();
            continue;
        }
        const int32_t spread = angularSpread(n, ring.sumX, ring.sumY);
        // Nothing gathered yet, and this first ring already shows several runs. With a count of 0
        // the limit below is 60 degrees: runs closer than that are taken as one edge.
        if (g.count <= 0) {
            if (spread >= 120) corner();
            if (spread < std::max(40, 60 - 2 * g.count)) {
                g.addAll(ring);
                followFirst();
                continue;
            }
            // Only the count is raised, not the sums. It sets the limit for the spread of the next
            // ring, and being above 0 it makes the function report an edge after the breaks below.
            for (int32_t i = 0; i < n; ++i) g.count += ring.samples[i];
            // The runs point too far apart, so the next ring out decides. r + 1 is at most R, a
            // ring that exists although the loop itself stops before it.
            const int32_t m = sampleRing(rings, r + 1, x, y, w, h, mask, next);
            // The runs have joined one ring further out, so they were parts of one edge; the
            // estimate starts afresh from both rings.
            if (m == 1) {
                g = Direction{};
                g.add(next, 0);
                g.addAll(ring);
                if (g.count >= 50) break;
                followFirst();
                continue;
            }
            // Still several runs, but closer together: the outer ring alone gives the direction.
            // With 6 samples in the inner ring the limit is 100 - 18 = 82 degrees.
            if (m >= 2 && angularSpread(m, next.sumX, next.sumY) < std::max(70, 100 - 3 * g.count)) {
                g.x = g.y = 0;
                for (int32_t i = 0; i < m; ++i) g.x += next.sumX[i], g.y += next.sumY[i];
                break;
            }
            // No agreement on either ring, so the run with the most samples wins, the earlier one
            // on a tie.
            int32_t largest = 0;
            for (int32_t i = 1; i < n; ++i)
                if (ring.samples[i] > ring.samples[largest]) largest = i;
            g.x = ring.sumX[largest];
            g.y = ring.sumY[largest];
            // With two runs, one more than twice as long is clear enough to go without smoothing:
            // 7 samples against 3 pass, 6 against 3 mark a corner.
            if (n == 2 && ring.samples[largest] > 2 * ring.samples[1 - largest]) break;
            corner();
            break;
        }
        // With 15 samples or more the estimate stands, and a ring that splits into several runs
        // only ends the search. A wide split directly after the first ring with runs still marks a
        // corner.
        if (g.count >= 15) {
            if (r == f + 1 && spread >= 120) corner();
            break;
        }
        // Starts above 180, the largest folded angle, so some run is always chosen. The three
        // tests that follow go from strict to loose. With 5 samples gathered, the closest run is
        // added alone if under 35 degrees off; else all runs are added if their spread is under
        // 95; else the closest is added if under 50 degrees off.
        int32_t closest = 0, best = 181;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t a = foldedAngle(ring.sumX[i], ring.sumY[i], g.x, g.y);
            if (a < best) best = a, closest = i;
        }
        if (best < std::max(25, 45 - 2 * g.count)) {
            g.add(ring, closest);
            followFirst();
            continue;
        }
        if (spread < std::max(70, 120 - 5 * g.count)) {
            g.addAll(ring);
            followFirst();
            continue;
        }
        if (best < std::max(40, 60 - 2 * g.count)) {
            g.add(ring, closest);
            followFirst();
            continue;
        }
        if (r == f + 1 && spread >= 120) corner();
        break;
    }
    // No ring had runs, so *angle is left as it was and the caller must not use it.
    if (g.count == 0) return 0;
    if (angle) *angle = static_cast<int32_t>(vectorAngle(g.x, g.y));
    return 1;
}

// Keeps each pixel's hue and saturation and replaces only its lightness. The returns of false all
// come before the first write to picture.
bool bevelBitmap(int32_t handle, int32_t depth, int32_t kind, int32_t strength, int32_t w, int32_t h,
                 const uint8_t *maskPicture, uint8_t *picture) {
    const JobContext *job = liveJob(handle);
    if (!job || w <= 0 || h <= 0) return false;
    // The depth is a percentage of half the stroke weight: 50 with a weight of 20 gives 50 * 10 /
    // 100 = 5 dots. Results below 1 are raised to 1, and at 1 no ring is searched, so the ink
    // takes the flat tone throughout.
    const int64_t radius = int64_t{depth} * (job->strokeWeight / 2) / 100;
    const int32_t R = static_cast<int32_t>(std::clamp<int64_t>(radius, 1, BEVEL_MAX_RADIUS));
    std::vector<uint8_t> mask;
    std::vector<POINT> corners;
    try {
        mask.assign(static_cast<size_t>(w) * h, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    dibToMask(mask.data(), w, h, maskPicture, 0);
    // Rings of radius below R reach R - 1 dots: pixels farther from the
    // outside find no edge and take the flat tone.
    std::vector<int32_t> toOutside;
    try {
        toOutside = distanceToValue(mask.data(), w, h, 0, true);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Only ink pixels nearer than R to the outside are searched, so the work is their number times
    // the samples of one search. With R = 4, rings 1 to 3 hold 8 + 12 + 24 = 44 samples, and 1000
    // such pixels cost 44000.
    int64_t band = 0;
    for (int32_t d : toOutside) band += d > 0 && d < R ? 1 : 0;
    const BevelRings rings(handle, R);
    const int64_t samples = rings.searchedSamples();
    if (band * samples > EFFECT_MAX_WORK || !spendEffectWork(handle, band * samples)) return false;
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (mask[static_cast<size_t>(y) * w + x] != 1) continue;
            uint8_t *p = picture + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
            // The picture stores blue, green, red, so red is p[2] both here and when the result is
            // written back.
            int hue, light, sat;
            rgbToHls(p[2], p[1], p[0], &hue, &light, &sat);
            const int32_t grey = std::min(greyLevel(p[2], p[1], p[0]), 255);
            int32_t a = 0, tone;
            const int32_t outside = toOutside[static_cast<size_t>(y) * w + x];
            if (outside < R && edgeDirection(rings, x, y, w, h, mask.data(), &a, corners, outside)) {
                // Turns the edge angle, counterclockwise from the right, into one that runs
                // clockwise from the top: an edge facing up (90) gives 360, hence 0, and one
                // facing right (0) gives 90. Kind 2 adds half a turn, which swaps the lit and the
                // shaded sides.
                int32_t L = 450 - a + (kind == 2 ? 180 : 0);
                if (L >= 360) L -= 360;
                else if (L < 0) L += 360;
                tone = toneFromTables(-6, L, grey, strength);
            } else {
                tone = flatTone(grey);
            }
            int red, green, blue;
            hlsToRgb(hue, tone, sat, &red, &green, &blue);
            p[0] = static_cast<uint8_t>(std::clamp(blue, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(green, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(red, 0, 255));
        }
    if (!corners.empty()) {
        // Corners are smoothed only after the whole picture is re-lit, and the copy is taken
        // before the first of them, so it holds the neighbours as they were before smoothing.
        const std::vector<uint8_t> copy(picture, picture + stride * static_cast<size_t>(h));
        for (const POINT &c : corners) smoothPixel(1, picture, copy.data(), c.x, c.y, w, h, stride);
    }
    return true;
}

// Ink here means anything not exactly white, so even a grey of 254 turns black.
void blackenInk(uint8_t *picture, int32_t w, int32_t h) {
    const size_t stride = stride24(w);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t *p = picture + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
            if (!(p[0] == 255 && p[1] == 255 && p[2] == 255)) p[0] = p[1] = p[2] = 0;
        }
}

void probeStrokeWeight(int32_t handle, int32_t bevelKind, int32_t bevelDepth, int32_t size, HFONT font,
                       int32_t dpi, int32_t zoom) {
    JobContext *job = liveJob(handle);
    if (!job || bevelKind == 0 || bevelDepth == 0) return;
    // The size counts 720 to the inch: 360 at 600 dpi and zoom 100 gives 300 dots. The test below
    // is worded so that a value that is not a number is refused as well.
    const double side = std::trunc(size / 720.0 * dpi * zoom / 100);
    if (!(side >= 1 && side <= double(EFFECT_MAX_SIDE))) return;
    const int32_t s = static_cast<int32_t>(side);
    WorkSurface surface(handle, s, s, false);
    if (!surface.ok()) return;
    HGDIOBJ old = font ? SelectObject(surface.dc(), font) : nullptr;
    SetTextColor(surface.dc(), 0);
    SetBkMode(surface.dc(), TRANSPARENT);
    TextOutA(surface.dc(), 0, 0, "W", 1);
    if (old) SelectObject(surface.dc(), old);
    EffectPicture picture;
    if (!surface.read(picture)) return;
    int64_t total = 0, rows = 0;
    for (int32_t y = 0; y < s; ++y) {
        const uint8_t *row = picture.bits() + picture.stride() * static_cast<size_t>(y);
        int32_t ink = 0;
        for (int32_t x = 0; x < s; ++x)
            if (!(row[3 * x] == 255 && row[3 * x + 1] == 255 && row[3 * x + 2] == 255)) ++ink;
        // Rows without ink are left out, so the blank space above and below the letter does not
        // thin the average.
        if (ink > 0) total += ink, ++rows;
    }
    // Whole-number division at each step, left to right: 100 ink pixels in 7 rows give 14, then
    // 140 / 15 = 9. bevelBitmap later derives its radius from this.
    if (rows > 0) job->strokeWeight = saturateToInt32(total / rows * 10 / 15);
}

namespace {

// The colour picture cropped to its ink with the mask cropped alike; the
// crop's top-left in (l, t). False when nothing is left.
bool cropPair(EffectPicture &colour, EffectPicture &mask, int32_t &l, int32_t &t) {
    int32_t r = 0, b = 0;
    inkMargins(colour.bits(), colour.width(), colour.height(), &l, &r, &t, &b);
    const int32_t cw = croppedSide(colour.width(), l, r), ch = croppedSide(colour.height(), t, b);
    if (cw <= 0 || ch <= 0) return false;
    cropDib24(colour.bits(), colour.width(), colour.height(), l, r, t, b);
    cropDib24(mask.bits(), mask.width(), mask.height(), l, r, t, b);
    colour.shrinkTo(cw, ch);
    mask.shrinkTo(cw, ch);
    return true;
}

// Adds a half and cuts toward zero, so 2.5 gives 3 but -2.7 gives -2, unlike roundAway. The clamp
// comes before the cast because converting a double outside the int32 range is undefined.
int32_t roundedTrunc(double v) {
    const double r = std::trunc(v + 0.5);
    return static_cast<int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// Two renderings of the same box, first the mask without a brush and then the colours with the
// fill brush, steered by the pass flags on the object. The flags are cleared again after use,
// since the object belongs to the caller. The page is not prepared until the bevel has succeeded.
void drawBevelEffect(int32_t handle, DrawObject &o, const uint8_t *effects) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    const SavedSurfaceColours saved = saveSurfaceColours(handle);
    EffectBox box;
    if (!effectBox(handle, o, box, 150)) return;
    EffectPicture mask, colour;
    {
        WorkSurface surface(handle, box.W, box.H, false);
        o.maskPass = o.brushPass = o.fontSelected = 1;
        renderObject(handle, surface, o, effects, box, nullptr);
        o.maskPass = o.brushPass = 0;
        if (!surface.read(mask)) {
            o.fontSelected = 0;
            return;
        }
    }
    {
        WorkSurface surface(handle, box.W, box.H, false);
        HBRUSH brush = workFillBrush(handle, surface, o, effects);
        o.brushPass = 1;
        renderObject(handle, surface, o, effects, box, brush);
        o.brushPass = o.fontSelected = 0;
        if (brush) DeleteObject(brush);
        if (!surface.read(colour)) return;
    }
    int32_t l = 0, t = 0;
    if (!cropPair(colour, mask, l, t)) return;
    if (!bevelBitmap(handle, o.bevelDepth, o.bevelKind, o.bevelStrength, colour.width(), colour.height(),
                     mask.bits(), colour.bits()))
        return;
    preparePage(handle, o.dc);
    // k takes work dots to output dots. The crop offset less the box margin is the shift of the
    // ink from the box's position: with l = 40, a margin of 30 dots and k = 2 the picture lands 20
    // dots to the right.
    const double k = effectToOutputScale(*job);
    const int32_t X = saturateToInt32(int64_t{formPositionX(*job, box.x, false)} +
                                      roundedTrunc((l - effectDots(*job, box.mx)) * k));
    const int32_t Y = saturateToInt32(int64_t{formPositionY(*job, box.y, false)} +
                                      roundedTrunc((t - effectDots(*job, box.my)) * k));
    const int32_t width = roundedTrunc(colour.width() * k), height = roundedTrunc(colour.height() * k);
    if (width > 0 && height > 0) {
        POINT corners[3];
        boxCorners(X, Y, width, height, corners);
        compositeEffectImage(handle, o.dc, corners, colour, mask, width, height);
    }
    growRasterBox(handle, X, Y, width, height, 0);
    restoreSurfaceColours(handle, o.dc, saved);
}

void drawGlyphBevel(int32_t handle, const DrawObject &object, HFONT font, HBRUSH fillBrush, HPEN pen,
                    int32_t baseOffset, int32_t size, const TextAttributes2 &textItem, int32_t x, int32_t y,
                    int32_t offsetX, int32_t offsetY, const char *textA, const char16_t *textW,
                    int32_t length) {
    const JobContext *job = liveJob(handle);
    if (!job || size <= 0) return;
    // Computed in 64 bits because three times a large size would overflow 32; effectSizeOk then
    // rules on it before it is narrowed.
    const int64_t side = 3 * int64_t{size};
    if (!effectSizeOk(side, side)) return;
    const int32_t s = static_cast<int32_t>(side);
    // Places the text about one size in from the top-left, leaving room for parts that reach
    // beyond its origin. Both renderings use the same spot, so mask and colours line up.
    const int32_t ox = size - offsetX, oy = size - offsetY;
    auto render = [&](HBRUSH brush, EffectPicture &out) {
        WorkSurface surface(handle, s, s, false);
        if (!surface.ok()) return false;
        HDC dc = surface.dc();
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
        HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
        // With an opaque background the path would take in the text's background box as well as
        // the letters, and the fill would then cover the wrong area.
        SetBkMode(dc, TRANSPARENT);
        BeginPath(dc);
        if (textW) TextOutW(dc, ox, oy, reinterpret_cast<LPCWSTR>(textW), std::max(length, 0));
        else if (textA) TextOutA(dc, ox, oy, textA, std::max(length, 0));
        EndPath(dc);
        StrokeAndFillPath(dc);
        // The caller's font, pen and brush are taken out of the device context before the surface
        // goes away; they are not deleted here.
        if (oldBrush) SelectObject(dc, oldBrush);
        if (oldPen) SelectObject(dc, oldPen);
        if (oldFont) SelectObject(dc, oldFont);
        return surface.read(out);
    };
    EffectPicture mask, colour;
    if (!render(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), mask) || !render(fillBrush, colour)) return;
    int32_t l = 0, t = 0;
    if (!cropPair(colour, mask, l, t)) return;
    const ItemEffects fx = readItemEffects(textItem.effects);
    if (!bevelBitmap(handle, fx.bevelDepth, fx.bevelKind, fx.bevelStrength, colour.width(), colour.height(),
                     mask.bits(), colour.bits()))
        return;
    preparePage(handle, object.dc);
    // The outline in the mask was drawn with the caller's pen and may be in colour, so the mask is
    // made pure black and white before it is used for compositing.
    blackenInk(mask.bits(), mask.width(), mask.height());
    const double k = effectToOutputScale(*job);
    const int32_t width = roundedTrunc(colour.width() * k), height = roundedTrunc(colour.height() * k);
    // Only the crop offset is scaled; x and baseOffset are already in output dots. With x = 500, l
    // = 120, an offset of 20 dots, k = 1 and a baseOffset of 100, X is 500 + 100 - 100 = 500.
    const int32_t X =
        saturateToInt32(int64_t{x} + roundedTrunc((l - effectDots(*job, offsetX)) * k) - baseOffset);
    const int32_t Y =
        saturateToInt32(int64_t{y} + roundedTrunc((t - effectDots(*job, offsetY)) * k) - baseOffset);
    if (width <= 0 || height <= 0) return;
    POINT corners[3];
    boxCorners(X, Y, width, height, corners);
    compositeEffectImage(handle, object.dc, corners, colour, mask, width, height);
}
