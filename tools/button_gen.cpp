// Draws the twelve selection-button pictures (check boxes with a tick or a
// cross and radio buttons, raised 3D and flat, each on and off) as 92 x 92
// BMP files of 4 bits a pixel, RLE4-compressed with a 16-colour table, and
// writes them as C source text for engine/forms/selection_button_pictures.inc.
//
//     c++ -std=c++20 -O2 tools/button_gen.cpp -o button_gen
//     ./button_gen engine/forms/selection_button_pictures.inc
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 92;
constexpr int SAMPLES = 4; // per pixel and axis

// The 16 colours of the table (0x00RRGGBB), the usual VGA order.
constexpr std::array<uint32_t, 16> PALETTE = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// The greys the pictures are drawn in, by palette index.
constexpr std::array<int, 4> GREYS = {0, 8, 7, 15};
constexpr double BLACK = 0, DARK = 0x80, LIGHT = 0xC0, WHITE = 0xFF;

// A picture as a grey level at any point of the 92 x 92 square.
using Shade = std::function<double(double x, double y)>;

double distanceToSegment(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

bool onTick(double x, double y) {
    constexpr double HALF = 5.5;
    return distanceToSegment(x, y, 22, 47, 39, 65) < HALF || distanceToSegment(x, y, 39, 65, 71, 27) < HALF;
}

bool onCross(double x, double y) {
    constexpr double HALF = 5.5, A = 26, B = 66;
    return distanceToSegment(x, y, A, A, B, B) < HALF || distanceToSegment(x, y, B, A, A, B) < HALF;
}

// A box: two bands of 6 dots, lit from the top left (raised) or one black
// band (flat); the mark inside.
double box(double x, double y, bool raised, const std::function<bool(double, double)> &mark) {
    const double nearTopLeft = std::min(x, y), nearBottomRight = std::min(SIDE - x, SIDE - y);
    const double edge = std::min(nearTopLeft, nearBottomRight);
    const bool light = nearTopLeft < nearBottomRight;
    if (raised) {
        if (edge < 6) return light ? LIGHT : BLACK;
        if (edge < 12) return light ? WHITE : DARK;
    } else if (edge < 6) {
        return BLACK;
    }
    return mark && mark(x, y) ? BLACK : WHITE;
}

// A ring of two bands lit from the top left (raised) or one black band
// (flat), white inside, with a dot when on; white outside the ring.
double radio(double x, double y, bool raised, bool dot) {
    constexpr double C = SIDE / 2.0, OUTER = 45, BAND = 6, DOT = 14;
    const double dx = x - C, dy = y - C, r = std::hypot(dx, dy);
    if (r >= OUTER) return WHITE;
    const bool light = dx + dy < 0;
    if (raised) {
        if (r >= OUTER - BAND) return light ? LIGHT : BLACK;
        if (r >= OUTER - 2 * BAND) return light ? WHITE : DARK;
    } else if (r >= OUTER - BAND) {
        return BLACK;
    }
    return dot && r < DOT ? BLACK : WHITE;
}

int nearestGrey(double level) {
    int best = GREYS[0];
    double bestDistance = 1e9;
    for (int index : GREYS) {
        const double d = std::abs(level - static_cast<double>(PALETTE[index] & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = index;
        }
    }
    return best;
}

// Palette indices, top row first.
std::vector<uint8_t> rasterize(const Shade &shade) {
    std::vector<uint8_t> pixels(SIDE * SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            double sum = 0;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx)
                    sum += shade(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES);
            pixels[y * SIDE + x] = static_cast<uint8_t>(nearestGrey(sum / (SAMPLES * SAMPLES)));
        }
    return pixels;
}

// One row in RLE4: runs of one colour in encoded mode, stretches of three
// or more differing pixels in absolute mode (padded to a word).
void encodeRow(const uint8_t *row, std::vector<uint8_t> &out) {
    int x = 0;
    auto runAt = [&](int at) {
        int n = 1;
        while (at + n < SIDE && row[at + n] == row[at] && n < 255) ++n;
        return n;
    };
    while (x < SIDE) {
        const int run = runAt(x);
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(static_cast<uint8_t>(row[x] << 4 | row[x]));
            x += run;
            continue;
        }
        int end = x;
        while (end < SIDE && runAt(end) < 2 && end - x < 255) ++end;
        const int n = end - x;
        if (n < 3) {
            for (int i = 0; i < n; ++i) {
                out.push_back(1);
                out.push_back(static_cast<uint8_t>(row[x + i] << 4));
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(n));
            const size_t start = out.size();
            for (int i = 0; i < n; i += 2) {
                const uint8_t low = i + 1 < n ? row[x + i + 1] : 0;
                out.push_back(static_cast<uint8_t>(row[x + i] << 4 | low));
            }
            if ((out.size() - start) % 2 != 0) out.push_back(0);
        }
        x = end;
    }
    out.push_back(0);
    out.push_back(0);
}

void put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<uint8_t> bmpFile(const std::vector<uint8_t> &pixels) {
    std::vector<uint8_t> data;
    for (int y = SIDE - 1; y >= 0; --y) encodeRow(&pixels[static_cast<size_t>(y) * SIDE], data);
    data.back() = 1; // the last end of line becomes the end of the bitmap
    constexpr uint32_t OFFSET = 14 + 40 + 16 * 4;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, OFFSET + static_cast<uint32_t>(data.size()));
    put32(b, 0);
    put32(b, OFFSET);
    put32(b, 40);
    put32(b, SIDE);
    put32(b, SIDE);
    put16(b, 1);
    put16(b, 4);
    put32(b, 2); // RLE4
    put32(b, static_cast<uint32_t>(data.size()));
    put32(b, 3780); // 96 dpi
    put32(b, 3780);
    put32(b, 16);
    put32(b, 0);
    for (uint32_t c : PALETTE) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Shade picture(int style, bool on) {
    const bool raised = style <= 13;
    const int shape = (style - 11) % 3; // 0 tick, 1 cross, 2 radio
    if (shape == 2) return [=](double x, double y) { return radio(x, y, raised, on); };
    const auto mark = !on ? std::function<bool(double, double)>{} : shape == 0 ? onTick : onCross;
    return [=](double x, double y) { return box(x, y, raised, mark); };
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.inc\n", argv[0]);
        return 2;
    }
    FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// Made by tools/button_gen; see tools/README.\n");
    std::string table;
    for (int style = 11; style <= 16; ++style)
        for (int on = 1; on >= 0; --on) {
            const std::vector<uint8_t> b = bmpFile(rasterize(picture(style, on != 0)));
            const std::string name = "BUTTON_" + std::to_string(style) + (on ? "_ON" : "_OFF");
            std::fprintf(out, "\nconstexpr unsigned char %s[%zu] = {", name.c_str(), b.size());
            for (size_t i = 0; i < b.size(); ++i)
                std::fprintf(out, "%s0x%02x,", i % 12 == 0 ? "\n    " : " ", b[i]);
            std::fprintf(out, "\n};\n");
            table += "    {" + std::to_string(style) + ", " + std::to_string(on) + ", " + name + ", sizeof " +
                     name + "},\n";
        }
    std::fprintf(out, "\nconstexpr ButtonPicture BUTTON_PICTURES[] = {\n%s};\n", table.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
