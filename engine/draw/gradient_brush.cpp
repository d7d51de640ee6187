#include "draw/gradient_brush.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/fill_codes.h"
#include "core/job_table.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "platform/win.h"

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

// Where one pixel lies on its run: from `start` to `end`, at `step` of `steps`.
struct Run {
    int32_t start, end;
    int step, steps;
};

void putPixel(uint8_t *p, const Run &r) {
    p[0] = static_cast<uint8_t>(interpolateChannel(channel(r.start, 16), channel(r.end, 16), r.step, r.steps));
    p[1] = static_cast<uint8_t>(interpolateChannel(channel(r.start, 8), channel(r.end, 8), r.step, r.steps));
    p[2] = static_cast<uint8_t>(interpolateChannel(channel(r.start, 0), channel(r.end, 0), r.step, r.steps));
}

// Calls runAt(i, j) for row i and column j of the picture and paints the
// pixel with the run it gives.
template <class RunAt> void paintEach(uint8_t *rows, int width, int height, int fill, RunAt runAt) {
    const size_t stride = static_cast<size_t>(width) * 3 + static_cast<size_t>(fill);
    for (int i = 0; i < height; ++i) {
        uint8_t *row = rows + static_cast<size_t>(i) * stride;
        for (int j = 0; j < width; ++j) putPixel(row + static_cast<size_t>(j) * 3, runAt(i, j));
    }
}

// Styles 101-104: variations 1 and 3 run from colour 1 to colour 2, 2 and 4
// back; false for variations that paint nothing.
bool linearEnds(int variation, int32_t c1, int32_t c2, int32_t *start, int32_t *end) {
    if (variation < 1 || variation > 4) return false;
    const bool forward = variation == 1 || variation == 3;
    *start = forward ? c1 : c2;
    *end = forward ? c2 : c1;
    return true;
}

// Along one axis of `length` pixels; variations 3 and 4 go there and back.
Run alongAxis(int variation, int32_t start, int32_t end, int position, int length) {
    if (variation <= 2) return {start, end, position, length};
    const int half = length / 2;
    if (position < half) return {start, end, position, half};
    return {end, start, position - half, half};
}

// Styles 106 and 107: variation 1 from colour 1 at the centre, any other
// from colour 2.
void centreEnds(int variation, int32_t c1, int32_t c2, int32_t *centre, int32_t *edge) {
    *centre = variation == 1 ? c1 : c2;
    *edge = variation == 1 ? c2 : c1;
}

int32_t adjusted(int32_t colour, int32_t brightness) {
    int32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int c = channel(colour, shift);
        int v = c;
        if (brightness < 50) v = c - (50 - brightness) * c * 2 / 100;
        else if (brightness > 50) v = c + (brightness - 50) * (255 - c) * 2 / 100;
        out |= std::clamp(v, 0, 255) << shift;
    }
    return out;
}

void paintStyle(const GradientSettings &s, uint8_t *rows, int width, int height, int fill) {
    int32_t c1 = s.colour1, c2 = s.colour2;
    // Any mode but one colour takes both colours as stored (charts write 0
    // for two colours).
    if (s.mode == GRADIENT_MODE_ONE_COLOUR) c2 = gradientSecondColour(c1, s.brightness);
    const int v = s.variation;
    switch (s.style) {
    case GRADIENT_VERTICAL: paintGradientVertical(v, rows, width, height, fill, c1, c2); break;
    case GRADIENT_HORIZONTAL: paintGradientHorizontal(v, rows, width, height, fill, c1, c2); break;
    case GRADIENT_DIAGONAL_TOP_LEFT: paintGradientDiagonal(1, v, rows, width, height, fill, c1, c2); break;
    case GRADIENT_DIAGONAL_TOP_RIGHT: paintGradientDiagonal(0, v, rows, width, height, fill, c1, c2); break;
    case GRADIENT_CORNER: paintGradientCorner(v, rows, width, height, fill, c1, c2); break;
    case GRADIENT_PYRAMID: paintGradientPyramid(v, rows, width, height, fill, c1, c2); break;
    case GRADIENT_ELLIPTIC: paintGradientRadial(v, rows, width, height, fill, c1, c2); break;
    default: break; // the picture stays black
    }
}

} // namespace

int interpolateChannel(int from, int to, int step, int steps) {
    if (from == to) return from;
    int index = GRADIENT_CURVE_LAST;
    if (steps != 1) {
        const int64_t i = steps == 0 ? 0 : int64_t{step} * GRADIENT_CURVE_LAST / (steps - 1);
        index = static_cast<int>(std::clamp<int64_t>(i, 0, GRADIENT_CURVE_LAST));
    }
    int v;
    if (from < to) v = from + GRADIENT_CURVE[index] * (to - from) / GRADIENT_CURVE_LAST;
    else v = to + (from - to) * GRADIENT_CURVE[GRADIENT_CURVE_LAST - index] / GRADIENT_CURVE_LAST;
    return std::clamp(v, 0, 255);
}

int32_t gradientSecondColour(int32_t colour1, int32_t brightness) { return adjusted(colour1, brightness); }

void paintGradientVertical(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                           int32_t c2) {
    int32_t start, end;
    if (!linearEnds(variation, c1, c2, &start, &end)) return;
    paintEach(rows, width, height, fill,
              [&](int i, int) { return alongAxis(variation, start, end, i, height); });
}

void paintGradientHorizontal(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                             int32_t c2) {
    int32_t start, end;
    if (!linearEnds(variation, c1, c2, &start, &end)) return;
    paintEach(rows, width, height, fill,
              [&](int, int j) { return alongAxis(variation, start, end, j, width); });
}

void paintGradientDiagonal(int fromTopLeft, int variation, uint8_t *rows, int width, int height, int fill,
                           int32_t c1, int32_t c2) {
    int32_t start, end;
    if (!linearEnds(variation, c1, c2, &start, &end)) return;
    paintEach(rows, width, height, fill, [&](int i, int j) {
        const int across = fromTopLeft ? j : width - 1 - j;
        int v = i * 1000 / height + across * 1000 / width;
        if (variation <= 2) return Run{start, end, v, 2000};
        if (v > 1000) v = 2000 - v;
        return Run{start, end, v, 1000};
    });
}

void paintGradientCorner(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                         int32_t c2) {
    if (variation < 1 || variation > 4) return;
    paintEach(rows, width, height, fill, [&](int i, int j) {
        const int fr = i * 1000 / height;
        const int left = j * 1000 / width, right = (width - 1 - j) * 1000 / width;
        switch (variation) {
        case 1: return left < fr ? Run{c1, c2, i, height} : Run{c1, c2, j, width};
        case 2: return right < fr ? Run{c1, c2, i, height} : Run{c1, c2, width - 1 - j, width};
        case 3: return right < fr ? Run{c1, c2, j, width} : Run{c1, c2, height - 1 - i, height};
        default: return left < fr ? Run{c1, c2, width - 1 - j, width} : Run{c1, c2, height - 1 - i, height};
        }
    });
}

void paintGradientPyramid(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                          int32_t c2) {
    int32_t centre, edge;
    centreEnds(variation, c1, c2, &centre, &edge);
    paintEach(rows, width, height, fill, [&](int i, int j) {
        const int fr = i * 1000 / height;
        const bool a = j * 1000 / width >= fr;
        const bool b = (width - 1 - j) * 1000 / width < fr;
        Run r{centre, edge, 0, 0};
        if (a && b) r = {centre, edge, j - width / 2, width / 2};
        else if (b) r = {centre, edge, i - height / 2, height / 2};
        else if (a) r = {centre, edge, height / 2 - i - 1, height / 2};
        else r = {centre, edge, width / 2 - j - 1, width / 2};
        r.step = std::max(r.step, 0);
        return r;
    });
}

void paintGradientRadial(int variation, uint8_t *rows, int width, int height, int fill, int32_t c1,
                         int32_t c2) {
    int32_t centre, edge;
    centreEnds(variation, c1, c2, &centre, &edge);
    const int cx = std::max(width / 2, 1), cy = std::max(height / 2, 1);
    paintEach(rows, width, height, fill, [&](int i, int j) {
        const int64_t dx = int64_t{std::abs(cx - j)} * 100 / cx;
        const int64_t dy = int64_t{std::abs(cy - i)} * 100 / cy;
        const int step = static_cast<int>(std::min<int64_t>(dx * dx + dy * dy, 10000));
        return Run{centre, edge, step, 10000};
    });
}

bool makeGradientPicture(const GradientSettings &s, int32_t width, int32_t height,
                         std::vector<uint8_t> &packed) {
    if (s.style == GRADIENT_VERTICAL) width = 1;
    if (s.style == GRADIENT_HORIZONTAL) height = 1;
    if (width <= 0 || height <= 0 || int64_t{width} * height > GRADIENT_MAX_PIXELS) return false;
    const uint64_t stride = dibRowStride(width, 24);
    const uint64_t imageBytes = stride * static_cast<uint64_t>(height);
    try {
        packed.assign(sizeof(win::BITMAPINFOHEADER) + imageBytes, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    win::BITMAPINFOHEADER header = dibInfoHeader(width, -height, 24, static_cast<uint32_t>(imageBytes));
    header.biXPelsPerMeter = GRADIENT_PELS_PER_METER;
    header.biYPelsPerMeter = GRADIENT_PELS_PER_METER;
    std::memcpy(packed.data(), &header, sizeof header);
    const int fill = static_cast<int>(stride - static_cast<uint64_t>(width) * 3);
    paintStyle(s, packed.data() + sizeof header, width, height, fill);
    return true;
}

void setGradient(int32_t handle, int32_t mode, int32_t colour1, int32_t colour2, int32_t brightness,
                 int32_t fillCode, int32_t variation) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    GradientSettings &g = job->gradient;
    g.mode = mode;
    g.colour1 = colour1;
    g.colour2 = colour2;
    g.brightness = brightness;
    g.style = fillCode;
    g.variation = variation;
    g.on = 1;
}

win::HBRUSH createGradientBrush(int32_t handle, win::HDC dc, int32_t width, int32_t height) {
    JobContext *job = liveJob(handle);
    if (!job) return nullptr;
    std::vector<uint8_t> picture;
    if (!makeGradientPicture(job->gradient, width, height, picture)) return nullptr;
    devSetStretchBltMode(handle, dc, win::HALFTONE);
    return win::CreateDIBPatternBrushPt(picture.data(), win::DIB_RGB_COLORS);
}

win::HBRUSH gradientBrushForRect(int32_t handle, win::HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    JobContext *job = liveJob(handle);
    if (!job || job->gradient.on == 0) return nullptr;
    const int64_t w = std::llabs(int64_t{x2} - x1), h = std::llabs(int64_t{y2} - y1);
    if (w > INT32_MAX || h > INT32_MAX) return nullptr;
    win::HBRUSH brush = createGradientBrush(handle, dc, static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (!brush) return nullptr;
    win::UnrealizeObject(brush);
    devSetBrushOrgEx(handle, dc, std::min(x1, x2), std::min(y1, y2));
    return brush;
}
