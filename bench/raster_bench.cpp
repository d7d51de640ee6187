// Filling and stroking a page of mixed shapes at 600 dpi: through the
// platform layer's GDI calls on a memory bitmap, against plain cairo drawing
// the same shapes (antialiasing off) on a buffer of the same size. The ratio
// of the two is printed at the end of the run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/win.h"
#include "ratio_reporter.h"

namespace {

constexpr int kWidth = 4960; // A4 at 600 dpi
constexpr int kHeight = 7016;
constexpr int kShapes = 400;

// The largest start plus the largest size stays on the page: 3359 + 1499 = 4858 of 4960 across,
// and 5415 + 1499 = 6914 of 7016 down. No shape is clipped by a page edge.
struct Shape {
    int kind; // 0 box, 1 ellipse, 2 polygon, 3 thick line, 4 pie
    int x, y, w, h;
    int colour; // index into the palette
    bool filled;
};

// A shape's outline uses its own entry and its filling the next one, wrapping from 5 to 0, so the
// two always differ.
constexpr win::COLORREF kPalette[6] = {
    win::RGB(0, 0, 0),     win::RGB(200, 30, 30),   win::RGB(30, 160, 60),
    win::RGB(40, 40, 200), win::RGB(128, 128, 128), win::RGB(230, 200, 40),
};

const std::vector<Shape> &shapes() {
    static const std::vector<Shape> all = [] {
        std::vector<Shape> v;
        uint32_t seed = 4242;
        // Seeded with a constant, so every run draws the same page.
        auto next = [&](uint32_t range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % range);
        };
        // Braced initialisers are evaluated from left to right, so the random draws reach the
        // fields in a fixed order. Each kind occurs 80 times, and about two thirds of the shapes
        // are filled.
        for (int i = 0; i < kShapes; ++i)
            v.push_back(Shape{i % 5, next(kWidth - 1600), next(kHeight - 1600), 100 + next(1400),
                              100 + next(1400), next(6), next(3) != 0});
        return v;
    }();
    return all;
}

// Shared by both pages so that the integer rounding is the same. A shape at (0, 0) of 100 by 100
// gives (0, 0), (100, 33), (50, 100), (25, 50) and (0, 25).
void polygonPoints(const Shape &s, win::POINT p[5]) {
    p[0] = {s.x, s.y};
    p[1] = {s.x + s.w, s.y + s.h / 3};
    p[2] = {s.x + s.w / 2, s.y + s.h};
    p[3] = {s.x + s.w / 4, s.y + s.h / 2};
    p[4] = {s.x, s.y + s.h / 4};
}

// Owns the memory DC, its bitmap and one thin pen, thick pen and brush for each palette entry. All
// are made before timing starts, so draw() only selects them.
struct GdiPage {
    win::HDC dc;
    win::HBITMAP bitmap;
    win::HGDIOBJ old;
    win::HPEN pens[6], thick[6];
    win::HBRUSH brushes[6];
    GdiPage() {
        win::HDC screen = win::GetDC(nullptr);
        dc = win::CreateCompatibleDC(screen);
        // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap,
        // and one compatible with it would be monochrome too.
        bitmap = win::CreateCompatibleBitmap(screen, kWidth, kHeight);
        win::ReleaseDC(nullptr, screen);
        // The original bitmap is kept so that the destructor can put it back.
        old = win::SelectObject(dc, bitmap);
        for (int i = 0; i < 6; ++i) {
            // A width of 0 means a pen one pixel wide.
            pens[i] = win::CreatePen(win::PS_SOLID, 0, kPalette[i]);
            thick[i] = win::CreatePen(win::PS_SOLID, 5, kPalette[i]);
            brushes[i] = win::CreateSolidBrush(kPalette[i]);
        }
    }
    ~GdiPage() {
        // GDI objects should not be deleted while selected into a DC. The old bitmap and stock
        // objects therefore replace ours first, and the DC itself goes last.
        win::SelectObject(dc, old);
        win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
        win::SelectObject(dc, win::GetStockObject(win::WHITE_BRUSH));
        for (int i = 0; i < 6; ++i) {
            win::DeleteObject(pens[i]);
            win::DeleteObject(thick[i]);
            win::DeleteObject(brushes[i]);
        }
        win::DeleteObject(bitmap);
        win::DeleteDC(dc);
    }
    void draw() {
        const win::RECT all{0, 0, kWidth, kHeight};
        win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
        for (const Shape &s : shapes()) {
            win::SelectObject(dc, s.kind == 3 ? thick[s.colour] : pens[s.colour]);
            // The null brush leaves the inside unpainted, so an unfilled shape shows what was
            // drawn beneath it.
            win::SelectObject(dc,
                              s.filled ? brushes[(s.colour + 1) % 6] : win::GetStockObject(win::NULL_BRUSH));
            switch (s.kind) {
            case 0: win::Rectangle(dc, s.x, s.y, s.x + s.w, s.y + s.h); break;
            case 1: win::Ellipse(dc, s.x, s.y, s.x + s.w, s.y + s.h); break;
            case 2: {
                win::POINT p[5];
                polygonPoints(s, p);
                win::Polygon(dc, p, 5);
                break;
            }
            case 3:
                win::MoveToEx(dc, s.x, s.y, nullptr);
                win::LineTo(dc, s.x + s.w, s.y + s.h);
                break;
            default:
                // Runs counterclockwise from the right middle to the top middle, giving the upper
                // right quarter.
                win::Pie(dc, s.x, s.y, s.x + s.w, s.y + s.h, s.x + s.w, s.y + s.h / 2, s.x + s.w / 2, s.y);
                break;
            }
        }
    }
};

void setColour(cairo_t *cr, win::COLORREF c) {
    cairo_set_source_rgb(cr, win::GetRValue(c) / 255.0, win::GetGValue(c) / 255.0, win::GetBValue(c) / 255.0);
}

struct CairoPage {
    // Four bytes a pixel, about 139 MB in all. The cairo surface draws straight into this memory,
    // so the vector must outlive it.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4);
    void draw() {
        cairo_surface_t *surface =
            cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
        cairo_t *cr = cairo_create(surface);
        // Without antialiasing a pixel is either painted or not, as with the GDI calls.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Shape &s : shapes()) {
            cairo_new_path(cr);
            switch (s.kind) {
            // GDI leaves out the right and bottom edges. A box at x 10 with width 100 covers
            // pixels 10 to 109; here the path runs from 10.5 to 109.5, and the one-pixel pen
            // covers the same span.
            case 0: cairo_rectangle(cr, s.x + 0.5, s.y + 0.5, s.w - 1, s.h - 1); break;
            case 1:
                cairo_save(cr);
                cairo_translate(cr, s.x + s.w / 2.0, s.y + s.h / 2.0);
                // One less than the size, for the same reason as with the box. The matrix is
                // restored before stroking, so the pen is not stretched.
                cairo_scale(cr, (s.w - 1) / 2.0, (s.h - 1) / 2.0);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                break;
            case 2: {
                win::POINT p[5];
                polygonPoints(s, p);
                cairo_move_to(cr, p[0].x, p[0].y);
                for (int i = 1; i < 5; ++i) cairo_line_to(cr, p[i].x, p[i].y);
                cairo_close_path(cr);
                break;
            }
            case 3:
                cairo_move_to(cr, s.x + 0.5, s.y + 0.5);
                cairo_line_to(cr, s.x + s.w + 0.5, s.y + s.h + 0.5);
                break;
            default:
                cairo_save(cr);
                cairo_translate(cr, s.x + s.w / 2.0, s.y + s.h / 2.0);
                cairo_scale(cr, (s.w - 1) / 2.0, (s.h - 1) / 2.0);
                cairo_move_to(cr, 0, 0);
                cairo_arc_negative(cr, 0, 0, 1, 0, -M_PI / 2);
                cairo_close_path(cr);
                cairo_restore(cr);
                break;
            }
            // A single line encloses no area, so filling it would be wasted work.
            if (s.filled && s.kind != 3) {
                setColour(cr, kPalette[(s.colour + 1) % 6]);
                // The filling goes first and keeps the path; the outline is then stroked over its
                // edge in the shape's own colour.
                cairo_fill_preserve(cr);
            }
            setColour(cr, kPalette[s.colour]);
            // The same widths as the GDI pens: 5 pixels for lines and 1 for the rest.
            cairo_set_line_width(cr, s.kind == 3 ? 5 : 1);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

void BM_PlatformLayer(benchmark::State &state) {
    // Built outside the loop, so creating the bitmap, pens and brushes is not timed.
    GdiPage page;
    for (auto _ : state) {
        page.draw();
        // Makes the compiler treat the pixel memory as read, so that the drawing is not optimised
        // away.
        benchmark::ClobberMemory();
    }
}

void BM_PlainCairo(benchmark::State &state) {
    CairoPage page;
    for (auto _ : state) {
        page.draw();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_PlatformLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCairo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    const std::map<std::string, double> &seconds = reporter.seconds;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Neither benchmark has arguments or a fixed iteration count, so the names carry no suffix.
    // Adding either would change the names and stop the ratio from being printed.
    const auto a = seconds.find("BM_PlatformLayer"), b = seconds.find("BM_PlainCairo");
    if (a != seconds.end() && b != seconds.end() && b->second > 0)
        std::printf("platform layer / plain cairo: %.2f\n", a->second / b->second);
    benchmark::Shutdown();
    return 0;
}
