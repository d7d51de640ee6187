// The PDF writer against cairo's PDF surface: the same 100 pages of a few
// hundred shapes each, written to memory. Prints the time and size ratios.
#include <cairo-pdf.h>
#include <cairo.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pdf/pdf_facade.h"
#include "ratio_reporter.h"

namespace {

constexpr int kPages = 100;
constexpr int kShapesPerPage = 300;
constexpr int kPageWidth = 595, kPageHeight = 842; // points; device units are half points

// Coordinates are half points: a box starts at most at x 999 and is at most 169 wide, so it ends
// by 1168, inside the page's 1190 units. Downwards the limit is 1499 + 169 = 1668 of 1684.
struct Shape {
    int kind; // 0 box, 1 ellipse, 2 polygon, 3 line, 4 pie
    int x, y, w, h;
    uint32_t colour; // 0x00BBGGRR
    bool filled;
    int width; // 1/200 point
};

// withArcs false: pies become boxes (a form of rules and boxes, where the
// writer's one-degree arc segments play no part).
std::vector<Shape> makeShapes(bool withArcs) {
    std::vector<Shape> shapes;
    uint32_t seed = 12345;
    // The fixed seed and the wrapping 32-bit arithmetic give the same sequence on every run. The
    // low eight bits are dropped because the low bits of such a generator repeat after short
    // periods.
    auto next = [&](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    for (int i = 0; i < kShapesPerPage; ++i) {
        Shape s;
        s.kind = i % 5;
        // Only the kind changes, and no random draw depends on it, so both lists share positions,
        // sizes, colours and widths. Without pies the 300 shapes hold 120 boxes instead of 60.
        if (!withArcs && s.kind == 4) s.kind = 0;
        s.x = next(1000);
        s.y = next(1500);
        s.w = 20 + next(150);
        s.h = 20 + next(150);
        // Each channel is a multiple of 0x2A from 0 to 5 * 42 = 210, so no channel carries into
        // its neighbour.
        s.colour = static_cast<uint32_t>(next(6)) * 0x2A0000u + static_cast<uint32_t>(next(6)) * 0x2A00u +
                   static_cast<uint32_t>(next(6)) * 0x2Au;
        s.filled = next(3) == 0;
        // Gives 100, 200 or 300, which is 0.5, 1 or 1.5 points.
        s.width = 100 * (1 + next(3));
        shapes.push_back(s);
    }
    return shapes;
}

// Set by run() before its timing loop and read by shapes(), because the two writers take no
// arguments.
bool g_withArcs = true;

// The first call builds both lists, whichever one the flag selects. Later calls only return a
// reference.
const std::vector<Shape> &shapes() {
    static const std::vector<Shape> withArcs = makeShapes(true);
    static const std::vector<Shape> withoutArcs = makeShapes(false);
    return g_withArcs ? withArcs : withoutArcs;
}

std::string writeWithFacade() {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfSetPageGeometry(d, kPageWidth, kPageHeight, 0, 0, kPageWidth, kPageHeight);
    pdfStartDocument(d, "bench");
    for (int page = 0; page < kPages; ++page) {
        pdfNewPage(d);
        pdfBeginPageContent(d);
        for (const Shape &s : shapes()) {
            pdfSetLineWidth(d, s.width);
            pdfSetPenColor(d, s.colour);
            pdfSetFillKind(d, s.filled ? 1 : 0);
            switch (s.kind) {
            case 0: pdfRectangle(d, s.x, s.y, s.x + s.w, s.y + s.h); break;
            case 1: pdfEllipse(d, s.x, s.y, s.x + s.w, s.y + s.h); break;
            case 2: {
                // Five x, y pairs; the count passed below is of points, not of integers. The
                // integer divisions match those in the cairo version, so both outlines have the
                // same corners.
                const int32_t p[] = {s.x,       s.y,           s.x + s.w,     s.y + s.h / 3, s.x + s.w / 2,
                                     s.y + s.h, s.x + s.w / 4, s.y + s.h / 2, s.x,           s.y + s.h / 4};
                pdfPolygon(d, p, 5);
                break;
            }
            case 3: {
                const int32_t p[] = {s.x, s.y, s.x + s.w, s.y + s.h};
                pdfPolyline(d, p, 2);
                break;
            }
            default:
                // The last two points give the directions of the pie's edges: the middle of the
                // right side and the middle of the top. This is the same upper right quarter that
                // the cairo version draws.
                pdfArc(d, 2, 0, s.x, s.y, s.x + s.w, s.y + s.h, s.x + s.w, s.y + s.h / 2, s.x + s.w / 2, s.y);
                break;
            }
        }
        pdfEndPageContent(d);
        pdfEndPage(d);
    }
    pdfFinishDocument(d);
    // The file is fetched in two calls: the one with a null buffer returns the length that sizes
    // the string, and the next one fills it. Both come after the document is finished.
    std::string bytes(static_cast<size_t>(pdfWriteFile(d, nullptr)), '\0');
    pdfWriteFile(d, reinterpret_cast<uint8_t *>(bytes.data()));
    destroyPdfDocument(d);
    return bytes;
}

// Cairo delivers the file in pieces, so each is appended to the string passed as the closure. A
// status other than success would put the surface into an error state.
cairo_status_t appendToString(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string writeWithCairo() {
    // Must outlive the surface, which writes into it through the callback until it is finished.
    std::string bytes;
    cairo_surface_t *surface =
        cairo_pdf_surface_create_for_stream(appendToString, &bytes, kPageWidth, kPageHeight);
    // The version has to be chosen before anything is drawn on the surface.
    cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_4);
    cairo_t *cr = cairo_create(surface);
    // The scale survives cairo_show_page, so setting it once serves every page.
    cairo_scale(cr, 0.5, 0.5); // device units of 1/144 inch
    for (int page = 0; page < kPages; ++page) {
        for (const Shape &s : shapes()) {
            // The pen is scaled too: a width of 200 becomes 2 units, which is 1 point, as in the
            // other writer.
            cairo_set_line_width(cr, s.width / 100.0);
            cairo_set_source_rgb(cr, (s.colour & 0xFF) / 255.0, ((s.colour >> 8) & 0xFF) / 255.0,
                                 ((s.colour >> 16) & 0xFF) / 255.0);
            cairo_new_path(cr);
            switch (s.kind) {
            case 0: cairo_rectangle(cr, s.x, s.y, s.w, s.h); break;
            case 1:
                // A unit circle is stretched into the ellipse. The restore drops the stretched
                // matrix but keeps the path, so the later stroke has an even width all round.
                cairo_save(cr);
                cairo_translate(cr, s.x + s.w / 2.0, s.y + s.h / 2.0);
                cairo_scale(cr, s.w / 2.0, s.h / 2.0);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                break;
            case 2:
                cairo_move_to(cr, s.x, s.y);
                cairo_line_to(cr, s.x + s.w, s.y + s.h / 3);
                cairo_line_to(cr, s.x + s.w / 2, s.y + s.h);
                cairo_line_to(cr, s.x + s.w / 4, s.y + s.h / 2);
                cairo_line_to(cr, s.x, s.y + s.h / 4);
                cairo_close_path(cr);
                break;
            case 3:
                cairo_move_to(cr, s.x, s.y);
                cairo_line_to(cr, s.x + s.w, s.y + s.h);
                break;
            default:
                cairo_save(cr);
                cairo_translate(cr, s.x + s.w / 2.0, s.y + s.h / 2.0);
                cairo_scale(cr, s.w / 2.0, s.h / 2.0);
                // Starting at the centre makes the arc call add the first straight edge, and
                // closing the path adds the second. With y pointing down, going from 0 to -90
                // degrees sweeps from the right side to the top.
                cairo_move_to(cr, 0, 0);
                cairo_arc_negative(cr, 0, 0, 1, 0, -M_PI / 2);
                cairo_close_path(cr);
                cairo_restore(cr);
                break;
            }
            // Keeps the path so that the outline can still be stroked; cairo_stroke then clears
            // it.
            if (s.filled) cairo_fill_preserve(cr);
            cairo_stroke(cr);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF through the callback, so the string is complete
    // only after this call.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// File sizes under the same keys as the reporter's times, such as "BM_CairoPdf/1", so that main()
// can look up both with one name.
std::map<std::string, size_t> g_bytes;

// The writer is a template argument, so one timing loop serves both. The name must equal the
// registered benchmark's name, or main() will not find the size.
template <std::string (*Write)()> void run(benchmark::State &state, const std::string &name) {
    g_withArcs = state.range(0) != 0;
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes = Write();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    // The library may call a benchmark several times while it settles on an iteration count; each
    // call overwrites the entry.
    g_bytes[name + "/" + std::to_string(state.range(0))] = size;
}

void BM_FacadePdf(benchmark::State &state) { run<writeWithFacade>(state, "BM_FacadePdf"); }
void BM_CairoPdf(benchmark::State &state) { run<writeWithCairo>(state, "BM_CairoPdf"); }
// Argument 1: the mix with pies; 0: boxes, ellipses, polygons and lines only.
BENCHMARK(BM_FacadePdf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPdf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // A reference, so it shows the times that the reporter gathers during the run below.
    const std::map<std::string, double> &seconds = reporter.seconds;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char *arg : {"1", "0"}) {
        const std::string facade = std::string("BM_FacadePdf/") + arg,
                          cairo = std::string("BM_CairoPdf/") + arg;
        // A benchmark left out by a command line filter has no time, so its pair is skipped. The
        // last test prevents a division by zero.
        if (!seconds.count(facade) || !seconds.count(cairo) || seconds.at(cairo) <= 0) continue;
        // Both ratios are writer over cairo: below 1 the writer is faster or its file smaller.
        std::printf("%s: time ratio (writer / cairo) %.3f, size ratio %.3f (%zu / %zu bytes)\n",
                    arg[0] == '1' ? "with pies   " : "without pies", seconds.at(facade) / seconds.at(cairo),
                    static_cast<double>(g_bytes[facade]) / static_cast<double>(g_bytes[cairo]), g_bytes[facade],
                    g_bytes[cairo]);
    }
    return 0;
}
