// Bevel and emboss of text: every ink pixel is re-lit by the direction of
// its nearest edge, found by sampling rings of growing radius around it, so
// that strokes look raised (kind 1) or sunken (kind 2).
#pragma once

#include <cstdint>
#include <vector>

#include "draw/draw_object.h"
#include "platform/win_types.h"

struct TextAttributes2;

constexpr int32_t RING_TABLE_RADII = 10;
constexpr int32_t RING_MAX_RUNS = 10;
// Bevel radii are held to this many dots.
constexpr int32_t BEVEL_MAX_RADIUS = 32;

// The ring of radius 1-10: (dx, dy) with dy counting upward, in angular
// order from (r, 0); their number (0 for other radii).
int32_t ringOffsets(int32_t r, const win::POINT **offsets);
// The samples of ring r: the table for radii up to 10, else min(6r, 360)
// samples from the job's angle tables without repeats.
void ringSamples(int32_t handle, int32_t r, std::vector<win::POINT> &samples);

// The samples of rings 1 to the largest radius an edge search of that
// radius looks at, made once for every pixel of a picture (a radius of 0 or
// less searches to 1000).
class BevelRings {
public:
    // A sample and what it adds to its run's direction sums: its offset,
    // pushed out by 3 and weighted by (R / (r + 2))^2.
    struct Sample {
        win::POINT at;
        double termX, termY;
    };
    BevelRings(int32_t handle, int32_t maxRadius);
    int32_t maxRadius() const { return maxRadius_; }
    // Ring r, 1 to maxRadius(); empty for other radii.
    const std::vector<Sample> &ring(int32_t r) const;
    // The samples of rings 1 to maxRadius() - 1, which every search may look at.
    int64_t searchedSamples() const;
    // The smallest ring with a sample `distance` dots away across or down
    // (the chessboard distance); maxRadius() + 1 when none has one.
    int32_t firstRingReaching(int32_t distance) const;

private:
    int32_t maxRadius_;
    std::vector<std::vector<Sample>> rings_;
    std::vector<int32_t> reach_; // of each ring, its samples' largest chessboard distance
};

// The runs of ring r's samples lying outside the mask around (x, y), with
// their sample counts and direction sums; their number, at most 10.
struct RingRuns {
    int32_t count = 0;
    int32_t samples[RING_MAX_RUNS] = {};
    double sumX[RING_MAX_RUNS] = {}, sumY[RING_MAX_RUNS] = {};
};
int32_t sampleRing(const BevelRings &rings, int32_t r, int32_t x, int32_t y, int32_t w, int32_t h,
                   const uint8_t *mask, RingRuns &runs);

// Degrees: the direction of (x, y) (y up), between -90 and 270.
double vectorAngle(double x, double y);
// From the first direction to the second, 0-359.
int32_t angleBetween(double x1, double y1, double x2, double y2);
// 360 minus the largest gap between the runs' directions; 360 for more
// than 10 runs.
int32_t angularSpread(int32_t n, const double *sumsX, const double *sumsY);

// 1 and the outward edge angle at (x, y), or 0 when no edge lies within the
// rings' radius. Pixels whose rings look like a corner are added to
// `corners`. `outsideDistance`: the chessboard distance from (x, y) to the
// nearest pixel outside the mask when known (rings that do not reach it
// find nothing and are not sampled), else 1.
int32_t edgeDirection(const BevelRings &rings, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t *mask,
                      int32_t *angle, std::vector<win::POINT> &corners, int32_t outsideDistance = 1);

// Re-lights picture in place inside the ink of maskPicture (both w x h,
// top-down 24-bit). False when the work cannot be done (nothing changed).
bool bevelBitmap(int32_t handle, int32_t depth, int32_t kind, int32_t strength, int32_t w, int32_t h,
                 const uint8_t *maskPicture, uint8_t *picture);
// Every ink pixel becomes pure black.
void blackenInk(uint8_t *picture, int32_t w, int32_t h);

// The stroke weight of `font` at `size` (0.1 pt) into the job's
// strokeWeight: ink pixels per row of a rendered "W", x 10 / 15. Nothing
// unless kind and depth are both non-zero; no ink keeps the previous value.
void probeStrokeWeight(int32_t handle, int32_t bevelKind, int32_t bevelDepth, int32_t size, win::HFONT font,
                       int32_t dpi, int32_t zoom);

// A bevelled text run of a drawing object (in place of its plain pass).
void drawBevelEffect(int32_t handle, DrawObject &object, const uint8_t *effects);
// A bevelled run of path text at (x, y) in output dots: drawn with `font`,
// `pen` and `fillBrush` into pictures of 3 x size dots at (size - offsetX,
// size - offsetY); the bevel settings from the text item's appearance block.
void drawGlyphBevel(int32_t handle, const DrawObject &object, win::HFONT font, win::HBRUSH fillBrush,
                    win::HPEN pen, int32_t baseOffset, int32_t size, const TextAttributes2 &textItem, int32_t x,
                    int32_t y, int32_t offsetX, int32_t offsetY, const char *textA, const char16_t *textW,
                    int32_t length);
