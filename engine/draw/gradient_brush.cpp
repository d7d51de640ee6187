/*
 * Works out two-colour gradients pixel by pixel and hands them on as packed 24-bit pictures or as
 * pattern brushes for filling shapes. Colours run along a fixed easing table: a position becomes
 * an index into it, and a ramp holds the finished pixel word for each index. A row painter
 * prepares per-column terms and ramps for one style, then fills rows as pixel words, either for a
 * whole picture or for a window of it. The settings live in the job: setGradient stores them, and
 * the brush calls read them later through the same handle. The box call also cuts the painting
 * down to the part on the drawing surface and lines the brush origin up with it.
 */
#include "draw/gradient_brush.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/fill_codes.h"
#include "core/image_limits.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "draw/effect_pictures.h"
#include "platform/win.h"
#include "platform/win_pattern_brush.h"

// The values never fall and end at 300, but they climb fast early and slowly late: index 150, the
// middle, already holds 221. easedChannel divides by GRADIENT_CURVE_LAST, so the last value has to
// equal that constant for a run to end exactly on its end colour.
const uint16_t GRADIENT_CURVE[GRADIENT_CURVE_LAST + 1] = {
    0,   4,   8,   11,  14,  18,  21,  24,  27,  30,  33,  36,  38,  41,  43,  45,  47,  49,  51,  53,  55,
    57,  59,  61,  63,  65,  67,  68,  70,  71,  73,  75,  77,  78,  80,  82,  83,  85,  87,  88,  90,  92,
    93,  95,  97,  98,  100, 102, 103, 105, 107, 108, 110, 111, 112, 114, 115, 116, 118, 119, 120, 122, 123,
    124, 126, 127, 128, 130, 131, 132, 134, 135, 136, 138, 139, 140, 142, 143, 144, 145, 146, 148, 150, 151,
    152, 154, 155, 156, 158, 159, 160, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175,
    176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196,
    197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217,
    218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238,
    239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259,
    260, 261, 261, 262, 263, 263, 264, 265, 265, 266, 267, 267, 268, 269, 269, 270, 271, 271, 272, 273, 273,
    274, 275, 275, 276, 277, 277, 278, 278, 278, 279, 279, 279, 280, 280, 280, 281, 281, 281, 282, 282, 282,
    283, 283, 283, 284, 284, 284, 285, 285, 285, 286, 286, 286, 287, 287, 287, 288, 288, 288, 289, 289, 289,
    290, 290, 290, 291, 291, 291, 292, 292, 292, 293, 293, 293, 294, 294, 294, 294, 294, 294, 295, 295, 295,
    295, 295, 295, 296, 296, 296, 296, 296, 296, 297, 297, 297, 297, 297, 297, 298, 298, 298, 298, 298, 298,
    299, 299, 299, 299, 299, 299, 300,
};

namespace {

int channel(int32_t colour, int shift) { return (colour >> shift) & 0xFF; }

// Where `step` of `steps` lies on the easing curve, 0 to its last index.
int curveIndex(int64_t step, int steps) {
    // A run of one step takes the end colour; handled apart because the formula below would divide
    // by zero.
    if (steps == 1) return GRADIENT_CURVE_LAST;
    // Step 0 gives index 0 and step steps - 1 gives the last index. A run of no steps stays at the
    // start colour.
    const int64_t i = steps == 0 ? 0 : step * GRADIENT_CURVE_LAST / (steps - 1);
    // Callers do pass steps past the end: the second half of an odd length is one pixel longer
    // than its ramp, and the lookup tables ask for step 10000 of 10000. The clamp holds those at
    // the end colour.
    return static_cast<int>(std::clamp<int64_t>(i, 0, GRADIENT_CURVE_LAST));
}

// One channel from `from` to `to` at a curve index.
int easedChannel(int from, int to, int index) {
    // Equal ends need no arithmetic, and the falling branch below handles strictly falling
    // channels.
    if (from == to) return from;
    int v;
    // A rising channel reads the curve forwards, a falling one reads it backwards from its end, so
    // swapping the two colours gives the exact mirror image of a run. From 0 to 255 at index 150:
    // 221 * 255 / 300 = 187, and from 255 to 0 at index 150 it is 187 as well.
    if (from < to) v = from + GRADIENT_CURVE[index] * (to - from) / GRADIENT_CURVE_LAST;
    else v = to + (from - to) * GRADIENT_CURVE[GRADIENT_CURVE_LAST - index] / GRADIENT_CURVE_LAST;
    return std::clamp(v, 0, 255);
}

// The colours of a run from `start` to `end` (0x00BBGGRR) over `steps`, as
// pixel words 0x00RRGGBB: a step's colour depends only on where it lies on
// the easing curve, so each of the curve's points is worked out once.
class Ramp {
public:
    // The empty ramp has zero steps and black words; it stands in the members until a prepare
    // method assigns a real one.
    Ramp() = default;
    Ramp(int32_t start, int32_t end, int steps) : steps_(steps) {
        for (int k = 0; k <= GRADIENT_CURVE_LAST; ++k) {
            // Red and blue change places here: the colours passed in keep blue in bits 16 to 23,
            // the pixel words keep it in the low byte, so that the bytes come out in the blue,
            // green, red order of a 24-bit row.
            const uint32_t b = static_cast<uint32_t>(easedChannel(channel(start, 16), channel(end, 16), k));
            const uint32_t g = static_cast<uint32_t>(easedChannel(channel(start, 8), channel(end, 8), k));
            const uint32_t r = static_cast<uint32_t>(easedChannel(channel(start, 0), channel(end, 0), k));
            words_[static_cast<size_t>(k)] = r << 16 | g << 8 | b;
        }
    }
    // Any step may be asked for, since curveIndex clamps the index into the table.
    uint32_t at(int64_t step) const { return words_[static_cast<size_t>(curveIndex(step, steps_))]; }

private:
    int steps_ = 0;
    std::array<uint32_t, GRADIENT_CURVE_LAST + 1> words_{};
};

// Styles 101-104: variations 1 and 3 run from colour 1 to colour 2, 2 and 4
// back; false for variations that paint nothing.
bool linearEnds(int variation, int32_t c1, int32_t c2, int32_t *start, int32_t *end) {
    // The ends are left unset here, so callers must not use them after a false result.
    if (variation < 1 || variation > 4) return false;
    const bool forward = variation == 1 || variation == 3;
    *start = forward ? c1 : c2;
    *end = forward ? c2 : c1;
    return true;
}

// Styles 106 and 107: variation 1 from colour 1 at the centre, any other
// from colour 2.
void centreEnds(int variation, int32_t c1, int32_t c2, int32_t *centre, int32_t *edge) {
    *centre = variation == 1 ? c1 : c2;
    *edge = variation == 1 ? c2 : c1;
}

// Moves each channel towards black below brightness 50 and towards white above it; 50 leaves it
// alone, 0 gives black and 100 white. A channel of 200 becomes 200 - 25 * 200 * 2 / 100 = 100 at
// brightness 25, and 200 + 25 * 55 * 2 / 100 = 227 at 75.
int32_t adjusted(int32_t colour, int32_t brightness) {
    int32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int c = channel(colour, shift);
        int v = c;
        if (brightness < 50) v = c - (50 - brightness) * c * 2 / 100;
        else if (brightness > 50) v = c + (brightness - 50) * (255 - c) * 2 / 100;
        // The clamp matters for brightness outside 0 to 100, where the sums leave the byte and
        // would spill into the neighbouring channel.
        out |= std::clamp(v, 0, 255) << shift;
    }
    return out;
}

// A W x H gradient picture worked out for the columns and rows of a window
// of it: the runs of each style as ramps and per-row and per-column terms,
// so that a pixel costs a lookup or two. Rows are written as pixel words.
class GradientRows {
public:
    // `width` and `height` are those of the whole picture, while `left`, `top` and `columns`
    // choose the window. Terms are worked out from whole-picture positions, so a window shows the
    // same pixels as that part of the full picture.
    GradientRows(int32_t style, int variation, int32_t c1, int32_t c2, int width, int height, int left, int top,
                 int columns)
        : style_(style), variation_(variation), w_(width), h_(height), top_(top) {
        for (int k = 0; k < columns; ++k) cols_.push_back(left + k);
        switch (style) {
        case GRADIENT_VERTICAL:
        case GRADIENT_HORIZONTAL: prepareAxis(c1, c2); break;
        case GRADIENT_DIAGONAL_TOP_LEFT:
        case GRADIENT_DIAGONAL_TOP_RIGHT: prepareDiagonal(c1, c2); break;
        case GRADIENT_CORNER: prepareCorner(c1, c2); break;
        case GRADIENT_PYRAMID: preparePyramid(c1, c2); break;
        case GRADIENT_ELLIPTIC: prepareRadial(c1, c2); break;
        default: break; // the picture stays black
        }
    }

    // Row `row` of the window (0 its top) into `out`, one word a column.
    void paint(int row, uint32_t *out) const {
        const int i = top_ + row;
        const size_t n = cols_.size();
        // Unknown styles and variations without a run end up here and give black rows; the tables
        // below are empty then and must not be read.
        if (!paints_) {
            std::fill(out, out + n, 0u);
            return;
        }
        switch (style_) {
        // In this style the whole row has one colour, so the ramp is read once a row.
        case GRADIENT_VERTICAL: std::fill(out, out + n, along(i, h_)); break;
        case GRADIENT_HORIZONTAL:
            for (size_t k = 0; k < n; ++k) out[k] = colA_[k];
            break;
        case GRADIENT_DIAGONAL_TOP_LEFT:
        case GRADIENT_DIAGONAL_TOP_RIGHT: {
            // Row and column positions are both in thousandths of the picture, 0 to 999, so their
            // sum stays inside the 2001 entries of byValue_. Row 50 of 100 gives 500, column 50 of
            // 200 gives 250, and entry 750 is taken.
            const int down = i * 1000 / h_;
            for (size_t k = 0; k < n; ++k) out[k] = byValue_[static_cast<size_t>(down + term_[k])];
            break;
        }
        case GRADIENT_CORNER: paintCorner(i, out); break;
        case GRADIENT_PYRAMID: paintPyramid(i, out); break;
        case GRADIENT_ELLIPTIC: {
            // Both terms are at most 100 squared.
            const int32_t dy = static_cast<int32_t>(int64_t{std::abs(cy_ - i)} * 100 / cy_);
            const int32_t dy2 = dy * dy;
            const int32_t *dx2 = dx2_.data();
            const uint32_t *lut = byValue_.data();
            for (size_t k = 0; k < n; ++k) {
                const int32_t v = dx2[k] + dy2;
                // The sum of the squares reaches 20000 in the corners. Everything outside the
                // ellipse that touches the picture's sides is held at entry 10000, the edge
                // colour.
                out[k] = lut[v < 10000 ? v : 10000];
            }
            break;
        }
        default: break;
        }
    }

private:
    // Styles 101 and 102 along their axis of `length` pixels; variations 3
    // and 4 go there and back.
    uint32_t along(int position, int length) const {
        // Variations 1 and 2 are a single run over the full length.
        if (variation_ <= 2) return forward_.at(position);
        // With an odd length the way back gets the extra pixel: of 5 pixels, 0 and 1 go there and
        // 2, 3 and 4 come back, the last clamped to the end of its ramp.
        const int half = length / 2;
        return position < half ? forward_.at(position) : backward_.at(position - half);
    }
    void prepareAxis(int32_t c1, int32_t c2) {
        int32_t start, end;
        // The assignment inside the condition is meant: paints_ keeps the answer for paint, and
        // the ends are used only when it is true.
        if (!(paints_ = linearEnds(variation_, c1, c2, &start, &end))) return;
        const int length = style_ == GRADIENT_VERTICAL ? h_ : w_;
        // There-and-back variations cover each direction in half the length, which matches the
        // split in along().
        const int steps = variation_ <= 2 ? length : length / 2;
        forward_ = Ramp(start, end, steps);
        backward_ = Ramp(end, start, steps);
        // Columns are looked up once here and copied for each row; the vertical style needs no
        // column table because paint calls along() by row. The ramps must be assigned before this.
        if (style_ == GRADIENT_HORIZONTAL)
            for (int j : cols_) colA_.push_back(along(j, w_));
    }
    void prepareDiagonal(int32_t c1, int32_t c2) {
        int32_t start, end;
        if (!(paints_ = linearEnds(variation_, c1, c2, &start, &end))) return;
        const bool fromTopLeft = style_ == GRADIENT_DIAGONAL_TOP_LEFT;
        // The top-right style counts columns from the right edge, which mirrors the picture with
        // the rest unchanged.
        for (int j : cols_) term_.push_back((fromTopLeft ? j : w_ - 1 - j) * 1000 / w_);
        // One run spans the whole sum of 0 to 2000; there-and-back variations reach the far colour
        // at 1000 and fold the rest back, so a sum of 1500 takes the colour of step 500.
        const Ramp ramp(start, end, variation_ <= 2 ? 2000 : 1000);
        for (int v = 0; v <= 2000; ++v)
            byValue_.push_back(ramp.at(variation_ <= 2 || v <= 1000 ? v : 2000 - v));
    }
    void prepareCorner(int32_t c1, int32_t c2) {
        // This style always runs from colour 1 to colour 2; the variation chooses the corner it
        // starts from instead of the direction.
        if (!(paints_ = variation_ >= 1 && variation_ <= 4)) return;
        forward_ = Ramp(c1, c2, h_);  // along the rows
        backward_ = Ramp(c1, c2, w_); // along the columns
        for (int j : cols_) {
            term_.push_back(j * 1000 / w_);
            term2_.push_back((w_ - 1 - j) * 1000 / w_);
            colA_.push_back(backward_.at(j));
            colB_.push_back(backward_.at(w_ - 1 - j));
        }
    }
    void paintCorner(int i, uint32_t *out) const {
        // Rows and columns are compared in thousandths because the picture need not be square. The
        // pixel takes the colour of whichever axis is further from the starting corner, which
        // draws L-shaped bands.
        const int fr = i * 1000 / h_;
        const uint32_t down = forward_.at(i), up = forward_.at(h_ - 1 - i);
        for (size_t k = 0; k < cols_.size(); ++k) {
            switch (variation_) {
            // Colour 1 starts at the top left for variation 1, top right for 2, bottom left for 3
            // and bottom right for 4. For variation 1 in a 200 x 100 picture, column 50 of row 50
            // compares 250 with 500 and takes the row's colour.
            case 1: out[k] = term_[k] < fr ? down : colA_[k]; break;
            case 2: out[k] = term2_[k] < fr ? down : colB_[k]; break;
            case 3: out[k] = term2_[k] < fr ? colA_[k] : up; break;
            default: out[k] = term_[k] < fr ? colB_[k] : up; break;
            }
        }
    }
    void preparePyramid(int32_t c1, int32_t c2) {
        int32_t centre, edge;
        centreEnds(variation_, c1, c2, &centre, &edge);
        paints_ = true;
        // Both ramps run outwards from the middle, so each covers half of its side.
        forward_ = Ramp(centre, edge, h_ / 2);
        backward_ = Ramp(centre, edge, w_ / 2);
        for (int j : cols_) {
            term_.push_back(j * 1000 / w_);
            term2_.push_back((w_ - 1 - j) * 1000 / w_);
            // colA_ serves the right half and colB_ the left. Columns on the other side of the
            // middle would give negative steps and are held at step 0.
            colA_.push_back(backward_.at(std::max(j - w_ / 2, 0)));
            colB_.push_back(backward_.at(std::max(w_ / 2 - j - 1, 0)));
        }
    }
    void paintPyramid(int i, uint32_t *out) const {
        const int fr = i * 1000 / h_;
        const uint32_t lower = forward_.at(std::max(i - h_ / 2, 0));
        const uint32_t upper = forward_.at(std::max(h_ / 2 - i - 1, 0));
        for (size_t k = 0; k < cols_.size(); ++k) {
            // The two diagonals cut the picture into four triangles: `a` is the side above the one
            // falling from the top left, `b` the side below the one rising from the bottom left.
            // Both give the right triangle, `b` alone the bottom, `a` alone the top, neither the
            // left.
            const bool a = term_[k] >= fr, b = term2_[k] < fr;
            out[k] = a && b ? colA_[k] : b ? lower : a ? upper : colB_[k];
        }
    }
    void prepareRadial(int32_t c1, int32_t c2) {
        int32_t centre, edge;
        centreEnds(variation_, c1, c2, &centre, &edge);
        paints_ = true;
        // A side of one pixel has a half of 0, and the centre is used as a divisor here and in
        // paint, so it is at least 1.
        const int cx = std::max(w_ / 2, 1);
        cy_ = std::max(h_ / 2, 1);
        for (int j : cols_) {
            // The distance from the centre is in hundredths of the half width, which turns the
            // circle into an ellipse fitted to the picture.
            const int32_t dx = static_cast<int32_t>(int64_t{std::abs(cx - j)} * 100 / cx);
            dx2_.push_back(dx * dx);
        }
        // The table is indexed by the squared distance, which saves a square root per pixel but
        // also shapes the gradient: half way out is 50 * 50 = 2500, a quarter of the way along the
        // ramp.
        const Ramp ramp(centre, edge, 10000);
        for (int v = 0; v <= 10000; ++v) byValue_.push_back(ramp.at(v));
    }

    int32_t style_;
    int variation_;
    int w_, h_, top_;
    // Stays false unless a prepare method finds something to paint, so an unknown style needs no
    // further handling.
    bool paints_ = false;
    // Picture columns of the window, not window columns; the per-column tables below share its
    // order and length.
    std::vector<int> cols_;
    // Their meaning depends on the style: there and back for the axis styles, along the rows and
    // along the columns for corner and pyramid.
    Ramp forward_, backward_;
    // Column positions in thousandths, from the left in term_ and from the right in term2_; the
    // diagonal styles use term_ alone, for either side.
    std::vector<int> term_, term2_;
    // The first two hold ready pixel words per column, while byValue_ is indexed by a position: 0
    // to 2000 for diagonals, 0 to 10000 for the elliptic style.
    std::vector<uint32_t> colA_, colB_, byValue_;
    std::vector<int32_t> dx2_;
    int cy_ = 1;
};

// The two colours of the settings: any mode but one colour takes both as
// stored (charts write 0 for two colours).
void settingsColours(const GradientSettings &s, int32_t *c1, int32_t *c2) {
    *c1 = s.colour1;
    *c2 = s.mode == GRADIENT_MODE_ONE_COLOUR ? gradientSecondColour(s.colour1, s.brightness) : s.colour2;
}

// Paints the 24-bit rows of a whole picture of one style.
void paintRows24(int32_t style, int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                 int32_t c2) {
    if (width <= 0 || height <= 0) return;
    const GradientRows g(style, variation, c1, c2, width, height, 0, 0, width);
    std::vector<uint32_t> words(static_cast<size_t>(width));
    // `fill` is the number of padding bytes after each row's pixels. They are skipped, not
    // written, so they keep what the caller's buffer held.
    const size_t stride = static_cast<size_t>(width) * 3 + static_cast<size_t>(fill);
    for (int i = 0; i < height; ++i) {
        g.paint(i, words.data());
        uint8_t *row = rows + static_cast<size_t>(i) * stride;
        for (int j = 0; j < width; ++j) {
            const uint32_t v = words[static_cast<size_t>(j)];
            row[3 * j] = static_cast<uint8_t>(v);
            row[3 * j + 1] = static_cast<uint8_t>(v >> 8);
            row[3 * j + 2] = static_cast<uint8_t>(v >> 16);
        }
    }
}

// The picture's size: style 101 is one pixel wide, 102 one pixel high.
void pictureSize(int32_t style, int32_t *width, int32_t *height) {
    // Rows of the vertical style are one colour throughout and the horizontal style repeats the
    // same row, so one pixel across is enough and the picture is tiled.
    if (style == GRADIENT_VERTICAL) *width = 1;
    if (style == GRADIENT_HORIZONTAL) *height = 1;
}

} // namespace

// Gives the same value as a ramp does, without building one. From 0 to 255, step 50 of 101 lands
// on index 50 * 300 / 100 = 150 and gives 187.
int interpolateChannel(int from, int to, int step, int steps) {
    return easedChannel(from, to, curveIndex(step, steps));
}

int32_t gradientSecondColour(int32_t colour1, int32_t brightness) { return adjusted(colour1, brightness); }

// As in the painters below, `rows` must hold height rows of width * 3 + fill bytes, written from
// the top down. Variations outside 1 to 4 give black pixels here.
void paintGradientVertical(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                           int32_t c2) {
    paintRows24(GRADIENT_VERTICAL, variation, rows, width, height, fill, c1, c2);
}

void paintGradientHorizontal(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                             int32_t c2) {
    paintRows24(GRADIENT_HORIZONTAL, variation, rows, width, height, fill, c1, c2);
}

// Any non-zero `fromTopLeft` starts at the top left, zero at the top right.
void paintGradientDiagonal(int fromTopLeft, int variation, uint8_t *rows, int width, int height, int fill,
                           int32_t c1, int32_t c2) {
    paintRows24(fromTopLeft ? GRADIENT_DIAGONAL_TOP_LEFT : GRADIENT_DIAGONAL_TOP_RIGHT, variation, rows, width,
                height, fill, c1, c2);
}

void paintGradientCorner(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                         int32_t c2) {
    paintRows24(GRADIENT_CORNER, variation, rows, width, height, fill, c1, c2);
}

void paintGradientPyramid(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                          int32_t c2) {
    paintRows24(GRADIENT_PYRAMID, variation, rows, width, height, fill, c1, c2);
}

// Variation 1 puts c1 at the centre and every other value puts c2 there, so no variation leaves
// this style black.
void paintGradientRadial(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                         int32_t c2) {
    paintRows24(GRADIENT_ELLIPTIC, variation, rows, width, height, fill, c1, c2);
}

bool makeGradientPicture(const GradientSettings &s, int32_t width, int32_t height,
                         std::vector<uint8_t> &packed) {
    // Comes before the size checks, so a vertical or horizontal gradient is measured by its single
    // line of pixels: 5000 x 3000 in the vertical style counts as 3000.
    pictureSize(s.style, &width, &height);
    if (width <= 0 || height <= 0 || int64_t{width} * height > GRADIENT_MAX_PIXELS) return false;
    const uint64_t stride = dibRowStride(width, 24);
    const uint64_t imageBytes = stride * static_cast<uint64_t>(height);
    try {
        // Zeroing the buffer also settles the row padding, which the painter leaves untouched.
        packed.assign(sizeof(win::BITMAPINFOHEADER) + imageBytes, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // The negative height marks the rows as running from the top down, the order in which
    // paintRows24 writes them.
    win::BITMAPINFOHEADER header = dibInfoHeader(width, -height, 24, static_cast<uint32_t>(imageBytes));
    header.biXPelsPerMeter = GRADIENT_PELS_PER_METER;
    header.biYPelsPerMeter = GRADIENT_PELS_PER_METER;
    std::memcpy(packed.data(), &header, sizeof header);
    int32_t c1, c2;
    settingsColours(s, &c1, &c2);
    // Rows of a bitmap are padded to four bytes: 5 pixels take 15 bytes in a stride of 16, which
    // leaves a fill of 1.
    const int fill = static_cast<int>(stride - static_cast<uint64_t>(width) * 3);
    paintRows24(s.style, s.variation, packed.data() + sizeof header, width, height, fill, c1, c2);
    return true;
}

void setGradient(int32_t handle, int32_t mode, int32_t colour1, int32_t colour2, int32_t brightness,
                 int32_t fillCode, int32_t variation) {
    JobContext *job = liveJob(handle);
    // Without a live job there is nowhere to keep the settings, and the call does nothing.
    if (!job) return;
    GradientSettings &g = job->gradient;
    g.mode = mode;
    g.colour1 = colour1;
    g.colour2 = colour2;
    g.brightness = brightness;
    g.style = fillCode;
    g.variation = variation;
    // gradientBrushForRect gives no brush until this is set; createGradientBrush does not look at
    // it. The values above are stored unchecked, and an unknown style shows up later as a black
    // picture.
    g.on = 1;
}

namespace {

// The part `part` of the stored gradient's width x height picture as a
// pattern brush, painted straight into the brush and counted as effect
// work; null (and the drawing call told that something was left out) when
// it cannot be had.
win::HBRUSH paintedGradientBrush(int32_t handle, const GradientSettings &s, int32_t width, int32_t height,
                                 const AreaPart &part) {
    // An empty part is not reported as left out, unlike the failures below.
    if (part.empty()) return nullptr;
    // The size is checked first, so a part that is refused for its size is not charged to the
    // page's work.
    if (!imagePixelsAllowed(part.width(), part.height()) ||
        !spendPageWork(handle, part, EFFECT_PASSES_GRADIENT)) {
        noteEffectLeftOut(handle);
        return nullptr;
    }
    int32_t c1, c2;
    settingsColours(s, &c1, &c2);
    win::HBRUSH brush = nullptr;
    try {
        // The full width and height go in along with the part's offset, so the colours are those
        // of the whole box and do not restart at the part's edge.
        const GradientRows rows(s.style, s.variation, c1, c2, width, height, part.left, part.top, part.width());
        brush = win::CreatePaintedPatternBrush(part.width(), part.height(),
                                               [&](int y, uint32_t *words) { rows.paint(y, words); });
    } catch (const std::bad_alloc &) {
        // Running out of memory for the tables or the brush is treated like a brush that could not
        // be made, and reported just below.
        brush = nullptr;
    }
    if (!brush) noteEffectLeftOut(handle);
    return brush;
}

// Of a picture of `length` pixels at `at` on a surface of `surface`
// pixels, the pixels on it; a picture of one pixel (tiled) is kept whole.
void onSurface(int64_t at, int32_t length, int32_t surface, int32_t &from, int32_t &to) {
    // The bounds are left as the caller set them, so a tiled side still covers its one pixel.
    if (length <= 1) return;
    // The result counts from the picture's own edge. 100 pixels at -30 on a surface of 50 give 30
    // to 80; at 200 they give 0 to 0, which is empty. Using `from` as the lower bound keeps the
    // range from turning inside out.
    from = static_cast<int32_t>(std::clamp<int64_t>(-at, 0, length));
    to = static_cast<int32_t>(std::clamp<int64_t>(int64_t{surface} - at, from, length));
}

} // namespace

// Paints the whole picture, with no cut to the surface, and leaves the brush origin alone, unlike
// gradientBrushForRect.
win::HBRUSH createGradientBrush(int32_t handle, win::HDC dc, int32_t width, int32_t height) {
    JobContext *job = liveJob(handle);
    if (!job) return nullptr;
    pictureSize(job->gradient.style, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    win::HBRUSH brush =
        paintedGradientBrush(handle, job->gradient, width, height, AreaPart{0, 0, width, height});
    if (brush) devSetStretchBltMode(handle, dc, win::HALFTONE);
    return brush;
}

// The corners may come in any order. Null means no gradient is set, the box has no usable size or
// the brush could not be made; a brush that is returned is not deleted here.
win::HBRUSH gradientBrushForRect(int32_t handle, win::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    JobContext *job = liveJob(handle);
    if (!job || job->gradient.on == 0) return nullptr;
    // The subtraction is done in 64 bits because corners at -2000000000 and 2000000000 lie
    // 4000000000 apart, more than 32 bits can hold; such a box is turned down on the next line.
    const int64_t w = std::llabs(int64_t{x2} - x1), h = std::llabs(int64_t{y2} - y1);
    if (w > INT32_MAX || h > INT32_MAX) return nullptr;
    int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
    pictureSize(job->gradient.style, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    const int32_t left = std::min(x1, x2), top = std::min(y1, y2);
    // Only the part of the box on the page it fills is painted.
    AreaPart part{0, 0, width, height};
    // A figure drawn on a printer and its page bitmap at once fills the
    // page bitmap's size on both.
    win::HDC surface = nullptr, second = nullptr;
    resolveDrawDc(handle, dc, &surface, &second);
    int32_t surfaceW = 0, surfaceH = 0;
    // The second surface is asked only when the first gives no size. When neither does, the whole
    // box is painted.
    if (drawSurfaceSize(handle, surface, &surfaceW, &surfaceH) ||
        drawSurfaceSize(handle, second, &surfaceW, &surfaceH)) {
        onSurface(left, width, surfaceW, part.left, part.right);
        onSurface(top, height, surfaceH, part.top, part.bottom);
        // Off the page: any brush will do, none of it shows.
        if (part.empty()) part = AreaPart{0, 0, 1, 1};
    }
    win::HBRUSH brush = paintedGradientBrush(handle, job->gradient, width, height, part);
    if (!brush) return nullptr;
    devSetStretchBltMode(handle, dc, win::HALFTONE);
    win::UnrealizeObject(brush);
    // The brush's first pixel is the part's top-left corner, not the box's, so the origin moves by
    // the same offset. A box at -30 whose part starts at 30 gets origin 0. Without this the
    // pattern would be shifted inside the shape.
    devSetBrushOrgEx(handle, dc, saturateToInt32(int64_t{left} + part.left),
                     saturateToInt32(int64_t{top} + part.top));
    return brush;
}
