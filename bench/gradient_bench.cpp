// A full-page A4 radial gradient on a 600-dpi printer page (the virtual
// printer printing to a file): a form of one page-sized box filled with it,
// drawn by kbDrawForm on a page whose page bitmap is already made, once with
// the gradient as the box's brush (opaque background) and once as its
// rasterised body (transparent background); against cairo painting the
// same elliptic radial gradient on an A4 600-dpi image. Each engine run is
// also measured in a child process of its own: how far the process's peak
// resident memory rose during the drawing call, in page bitmaps (4961 x 7016
// dots of 4 bytes); a printer keeps its own copy of the drawn box until the
// page ends, which is one page bitmap by itself. The run ends with the
// ratios to cairo and whether the targets hold: at most 100 ms and one page
// bitmap.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/shape2_item_format.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "ratio_reporter.h"
#include "support/child_peak.h"
#include "support/form_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPageWidth = 4961, kPageHeight = 7016; // A4 at 600 dpi
constexpr double kPageBitmapBytes = double(kPageWidth) * kPageHeight * 4;
constexpr double kTargetMs = 100;
constexpr double kTargetPageBitmaps = 1;
// The rest of the process (libraries' pages, small buffers) may add this
// share of a page bitmap to the measured peak.
constexpr double kMeasureSlack = 0.01;
constexpr int32_t kRadial = 107;
constexpr uint32_t kCentre = 0x00FF00, kEdge = 0xFF00FF; // green to magenta
constexpr int16_t kOpaque = 2, kTransparent = 1;

// The form of one A4 page-sized box filled with the radial gradient.
std::string writeForm(const fs::path &folder, int16_t backgroundMode) {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    s.paperCode = 5; // A4
    s.items = {fb::box2(0, 0, s.paperWidth, s.paperHeight, 2, 0, kRadial)
                   .i16(form::SHAPE2_BACKGROUND_MODE, backgroundMode)
                   .fxU8(form::FX_GRADIENT_ONE_COLOUR, 2)
                   .fxU8(form::FX_GRADIENT_SHAPE, 1)
                   .fxI32(form::FX_GRADIENT_COLOUR1, kCentre)
                   .fxI32(form::FX_GRADIENT_COLOUR2, kEdge)};
    f.sections = {s};
    const std::string file = (folder / ("gradient" + std::to_string(backgroundMode) + ".frm")).string();
    return fb::writeForm(f, file) ? file : "";
}

// A printer job on the virtual printer (600 dpi, A4) printing to a file,
// the form loaded and its first page open with its page bitmap made.
struct PrinterPage {
    int32_t job = -1;
    std::string output;

    PrinterPage(const fs::path &folder, const std::string &form) {
        output = (folder / "printed.pdf").string();
        job = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
        if (job <= 0) return;
        if (kbSetDevMode(job, KB_DEVMODE_JOB_ONLY, win::VIRTUAL_PRINTER_NAME, "1,9") != 0 ||
            kbSetForm(job, form.c_str(), 1, nullptr, 100, 0, 0) != 0 ||
            kbStartDoc(job, "gradient", output.c_str()) != 0) {
            kbClose(job);
            job = -1;
            return;
        }
        makePageBitmap();
    }
    ~PrinterPage() {
        if (job <= 0) return;
        kbEndPage(job);
        kbEndDoc(job);
        kbClose(job);
    }
    bool ok() const { return job > 0; }
    // The page bitmap keeps its drawing until something reads it: reading a
    // dot makes it.
    void makePageBitmap() {
        beginPageIfNeeded(job);
        if (JobContext *j = liveJob(job)) win::GetPixel(j->pageBitmapDc, 0, 0);
    }
    bool draw() { return kbDrawForm(job, KB_DRAW_ALL) == 0; }
    void nextPage() {
        kbEndPage(job);
        makePageBitmap();
    }
};

struct Folder {
    fs::path path;
    Folder() {
        char tmpl[] = "/tmp/kbgradbenchXXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void drawEngine(benchmark::State &state, int16_t backgroundMode) {
    Folder folder;
    PrinterPage page(folder.path, writeForm(folder.path, backgroundMode));
    if (!page.ok()) {
        state.SkipWithError("the printer job did not open");
        return;
    }
    for (auto _ : state) {
        if (!page.draw()) state.SkipWithError("kbDrawForm failed");
        state.PauseTiming();
        page.nextPage(); // each drawing on a fresh page
        state.ResumeTiming();
    }
}

void BM_EngineGradientBrush(benchmark::State &state) { drawEngine(state, kOpaque); }
void BM_EngineGradientBody(benchmark::State &state) { drawEngine(state, kTransparent); }

void BM_CairoRadialGradient(benchmark::State &state) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kPageWidth) * kPageHeight * 4);
    for (auto _ : state) {
        cairo_surface_t *surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24,
                                                                       kPageWidth, kPageHeight, kPageWidth * 4);
        cairo_t *cr = cairo_create(surface);
        // An ellipse filling the page: the unit circle scaled to it.
        cairo_translate(cr, kPageWidth / 2.0, kPageHeight / 2.0);
        cairo_scale(cr, kPageWidth / 2.0, kPageHeight / 2.0);
        cairo_pattern_t *radial = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgb(radial, 0, 0, 1, 0);
        cairo_pattern_add_color_stop_rgb(radial, 1, 1, 0, 1);
        cairo_pattern_set_extend(radial, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, radial);
        cairo_paint(cr);
        cairo_pattern_destroy(radial);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_EngineGradientBrush)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineGradientBody)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CairoRadialGradient)->Unit(benchmark::kMillisecond);

// One drawing call in a child process: how far the peak resident memory
// rose above what the process held before it, in bytes; -1 when it could
// not be measured.
double peakGrowthOfOneDrawing(int16_t backgroundMode) {
    Folder folder; // made and removed here, used by the child
    std::unique_ptr<PrinterPage> page;
    const childpeak::Cost cost = childpeak::run(
        [&] { page = std::make_unique<PrinterPage>(folder.path, writeForm(folder.path, backgroundMode)); },
        [&] { return page->ok() && page->draw() ? 0 : -1; });
    if (!cost.exited || cost.result != 0) return -1;
    return double(cost.peakGrowthKb) * 1024;
}

} // namespace

int main(int argc, char **argv) {
    const std::map<std::string, double> seconds = runWithRatios(&argc, argv);
    const auto cairo = seconds.find("BM_CairoRadialGradient");
    struct Run {
        const char *name, *what;
        int16_t mode;
    } runs[] = {{"BM_EngineGradientBrush/iterations:5", "gradient brush", kOpaque},
                {"BM_EngineGradientBody/iterations:5", "rasterised gradient body", kTransparent}};
    for (const Run &r : runs) {
        const auto engine = seconds.find(r.name);
        if (engine == seconds.end()) continue;
        const double ms = engine->second; // the runs' unit
        const double pages = peakGrowthOfOneDrawing(r.mode) / kPageBitmapBytes;
        if (cairo != seconds.end() && cairo->second > 0)
            std::printf("%s / cairo: %.2f\n", r.what, engine->second / cairo->second);
        std::printf("%s: %.0f ms (target %.0f: %s), peak memory +%.3f page bitmaps (target %.0f: %s)\n", r.what,
                    ms, kTargetMs, ms <= kTargetMs ? "met" : "NOT met", pages, kTargetPageBitmaps,
                    pages >= 0 && pages <= kTargetPageBitmaps + kMeasureSlack ? "met" : "NOT met");
    }
    return 0;
}
