// Effects on printer pages: a version-2 form of gradients, shadows, bevels,
// an extrusion and a soft edge printed to a PNG page image and to printer
// jobs of every kind (captured in a file with and without a window DC, a
// printer printing to a file, a private print queue), each printed page
// rendered by poppler at the page image's 96 dpi and compared with the page
// image cell by cell; page-sized gradients and shadows on A4 and A3 at
// 600 dpi sampled against the page image; a printer job's page bitmap is
// its paper whatever kbCreate's page size or the form's zoom, and a zoomed
// form prints the part of its page image that falls on the paper.
// KB_PRINTER_EFFECTS_DUMP=<folder> keeps the pages.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "core/shape2_item_format.h"
#include "form_job_fixture.h"
#include "support/page_agreement.h"
#include "support/page_raster.h"
#include "support/print_server.h"

using namespace form;

namespace {

constexpr int PAGE_DPI = 96;
constexpr int CELL = 16; // dots of a compared cell
// Cells agree when their mean colours are this close in every channel and
// neither holds more than this many dots of ink far from the other's.
constexpr int CELL_COLOUR_GAP = 40;
constexpr int CELL_FAR_DOTS = 24;
constexpr double AGREEING_SHARE = 0.95;

constexpr uint32_t BLUE = 0xFF0000, RED = 0x0000FF, GREEN = 0x00C000, YELLOW = 0x00FFFF;
constexpr uint32_t GREY = 0x808080, DARK = 0x404040, LIGHT_BLUE = 0xFFC080, ORANGE = 0x30A0F0;
constexpr int32_t FILL_SOLID_CODE = 1, GRADIENT_VERTICAL_CODE = 101, GRADIENT_RADIAL_CODE = 107;
constexpr int16_t BACKGROUND_TRANSPARENT = 1, BACKGROUND_OPAQUE = 2;
// The form's paper codes of A4 and A3 (DEVMODE papers 9 and 8).
constexpr int32_t PAPER_A4 = 5, PAPER_A3 = 3;
constexpr auto ARRIVAL = std::chrono::seconds(60);

fb::Item gradient(fb::Item it, uint32_t c1, uint32_t c2, int variation = 1) {
    return it.fxU8(FX_GRADIENT_ONE_COLOUR, 2)
        .fxU8(FX_GRADIENT_SHAPE, static_cast<uint8_t>(variation))
        .fxI32(FX_GRADIENT_COLOUR1, c1)
        .fxI32(FX_GRADIENT_COLOUR2, c2);
}
fb::Item shadowed(fb::Item it, int32_t offset, int32_t softness, uint32_t colour) {
    return it.fxU8(FX_SHADOW_ON, 1)
        .fxU8(FX_SHADOW_KIND, 4)
        .fxU8(FX_SHADOW_SCALE, 100)
        .fxI32(FX_SHADOW_COLOUR, colour)
        .fxI16(FX_SHADOW_X, offset)
        .fxI16(FX_SHADOW_Y, offset)
        .fxI16(FX_SHADOW_SOFTNESS, softness);
}
fb::Item bevelled(fb::Item it) {
    return it.fxU8(FX_BEVEL_KIND, 1).fxU8(FX_BEVEL_STRENGTH, 25).fxI16(FX_BEVEL_DEPTH, 300);
}
fb::Item box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pen, int32_t fill, uint32_t background) {
    return fb::box2(x, y, w, h, 2, pen, fill).i32(BOX2_BACKGROUND_COLOUR, background);
}
fb::Item circle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pen, int32_t fill, uint32_t background) {
    return fb::circle2(x, y, w, h, 2, pen, fill).i32(CIRCLE2_BACKGROUND_COLOUR, background);
}

fb::Form pageForm(int32_t paperCode, int32_t paperWidth, int32_t paperHeight, std::vector<fb::Item> items) {
    fb::Form f = plainForm();
    fb::Section &s = f.sections[0];
    s.paperCode = paperCode;
    s.paperWidth = s.areaWidth = paperWidth;
    s.paperHeight = s.areaHeight = paperHeight;
    s.marginLeft = s.marginTop = 0;
    s.items = std::move(items);
    return f;
}

// A gradient box, a radial gradient, a hard and a soft shadow, a bevelled
// box and ellipse, an extruded box and a soft-edged circle, two a row.
fb::Form effectsForm() {
    constexpr int32_t W = 2600, H = 1800, LEFT = 1200, RIGHT = 5400, ROW = 3000, TOP = 1000;
    auto at = [](int row) { return TOP + row * ROW; };
    return pageForm(
        PAPER_A4, 11906, 16838,
        {gradient(box(LEFT, at(0), W, H, BLUE, GRADIENT_VERTICAL_CODE, LIGHT_BLUE), RED, YELLOW),
         gradient(circle(RIGHT, at(0), W, H, BLUE, GRADIENT_RADIAL_CODE, LIGHT_BLUE), GREEN, 0xFF00FF),
         shadowed(box(LEFT, at(1), W, H, BLUE, FILL_SOLID_CODE, LIGHT_BLUE), 300, 0, GREY),
         shadowed(box(RIGHT, at(1), W, H, BLUE, FILL_SOLID_CODE, ORANGE), 300, 250, DARK),
         bevelled(box(LEFT, at(2), W, H, BLUE, FILL_SOLID_CODE, ORANGE)),
         bevelled(circle(RIGHT, at(2), W, H, BLUE, FILL_SOLID_CODE, ORANGE)),
         box(LEFT, at(3), W, H, BLUE, FILL_SOLID_CODE, YELLOW)
             .fxU8(FX_FRAME_ON, 1)
             .fxU8(FX_FRAME_KIND, 24)
             .fxI16(FX_FRAME_X, 300)
             .fxI16(FX_FRAME_Y, 300)
             .fxI32(FX_FRAME_COLOUR, GREY)
             .fxI32(FX_FRAME_END_COLOUR, 0xE0E0E0),
         circle(RIGHT, at(3), W, H, RED, FILL_SOLID_CODE, RED)
             .fxU8(FX_FRAME_ON, 1)
             .fxU8(FX_FRAME_KIND, 25)
             .fxI16(FX_FRAME_WIDTH, 250)});
}

agreement::Raster asAgreement(const kbtest::Raster &r) { return {r.width, r.height, r.rgb}; }

// How many cells hold ink on either page, how many of them agree, and the
// first few that do not.
struct CellAgreement {
    int inked = 0, agreeing = 0;
    std::string faults;
    double share() const { return inked == 0 ? 0 : double(agreeing) / inked; }
};
CellAgreement cellAgreement(const kbtest::Raster &image, const kbtest::Raster &printed) {
    CellAgreement a;
    int shown = 0;
    for (const agreement::CellComparison &c :
         agreement::compareCells(asAgreement(image), asAgreement(printed), CELL)) {
        if (c.imageInk == 0 && c.renderInk == 0) continue;
        ++a.inked;
        const bool agrees = agreement::colourGap(c.imageMean, c.renderMean) <= CELL_COLOUR_GAP &&
                            c.strayDots <= CELL_FAR_DOTS && c.missingDots <= CELL_FAR_DOTS;
        if (agrees) ++a.agreeing;
        else if (shown++ < 6) a.faults += agreement::describe(c) + "\n";
    }
    return a;
}

class PrinterEffects : public FormJobTest {
protected:
    PrinterEffects() { keepPagesVariable = "KB_PRINTER_EFFECTS_DUMP"; }

    // The form on a PNG page image at 96 dpi (measured on the virtual
    // printer); kbDrawForm's result in `drawn`.
    kbtest::Raster pageImage(const std::string &form, const std::string &name, int32_t *drawn = nullptr) {
        const int32_t h = open(DEVICE_PNG);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "page", path(name + ".png").c_str()), 0);
        const int32_t rc = kbDrawForm(h, KB_DRAW_ALL);
        if (drawn) *drawn = rc;
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        return kbtest::readPngRaster(path(name + ".png"));
    }

    // The form printed on a printer job, rendered at `dpi`: the job opened by
    // `openJob`, its document started with `outputName` (null for none) and
    // its printed bytes found in `printedFile` (or handed by `received`).
    struct PrinterRun {
        std::function<int32_t()> openJob;
        const char *outputName = nullptr;
        std::string printedFile;
        std::function<std::string()> received;
    };
    kbtest::Raster printedPage(const std::string &form, const PrinterRun &run, int dpi,
                               int32_t *drawn = nullptr) {
        const int32_t h = run.openJob();
        EXPECT_GT(h, 0) << kbGetOpenError();
        if (h <= 0) return {};
        handles.push_back(h);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "effects", run.outputName), 0);
        const int32_t rc = kbDrawForm(h, KB_DRAW_ALL);
        if (drawn) *drawn = rc;
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        handles.erase(std::find(handles.begin(), handles.end(), h));
        const std::string pdf = run.received ? run.received() : run.printedFile;
        if (pdf.empty()) return {};
        return kbtest::renderPdfPage(pdf, dpi);
    }

    // A captured printer job on the virtual printer (600 dpi) whose capture
    // file is `name`, opened with `windowDc`.
    PrinterRun captured(const std::string &name, KBHDC windowDc) {
        const std::string out = path(name);
        PrinterRun run;
        run.openJob = [this, out, windowDc] {
            const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, windowDc, 0, 0, out.c_str());
            if (h > 0) {
                EXPECT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
            }
            return h;
        };
        run.printedFile = out;
        return run;
    }

    void expectAgreement(const kbtest::Raster &image, const kbtest::Raster &printed, const std::string &what) {
        ASSERT_GT(image.width, 700) << what;
        ASSERT_NEAR(printed.width, image.width, 1) << what;
        ASSERT_NEAR(printed.height, image.height, 1) << what;
        const CellAgreement a = cellAgreement(image, printed);
        EXPECT_GT(a.inked, 250) << what;
        EXPECT_GE(a.share(), AGREEING_SHARE)
            << what << ": " << a.agreeing << " of " << a.inked << " inked cells agree\n"
            << a.faults;
    }
};

TEST_F(PrinterEffects, EveryCapturedAndFiledPrinterPageShowsWhatThePageImageShows) {
    const std::string form = write(effectsForm(), "effects.frm");
    int32_t drawn = -1;
    const kbtest::Raster image = pageImage(form, "effects", &drawn);
    EXPECT_EQ(drawn, KB_OK);

    struct Case {
        const char *what;
        PrinterRun run;
    };
    const std::string filed = path("filed.pdf");
    PrinterRun printer;
    printer.openJob = [this] {
        return kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), static_cast<KBHDC>(-1), 0, 0,
                        nullptr);
    };
    printer.outputName = filed.c_str();
    printer.printedFile = filed;
    const Case cases[] = {
        {"captured, no window DC", captured("captured-none.pdf", static_cast<KBHDC>(-1))},
        {"captured, window DC 0", captured("captured-zero.pdf", 0)},
        {"printer printing to a file", printer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const kbtest::Raster printed = printedPage(form, c.run, PAGE_DPI, &drawn);
        EXPECT_EQ(drawn, KB_OK) << "everything asked for is drawn";
        expectAgreement(image, printed, c.what);
    }
}

TEST_F(PrinterEffects, APrintQueuesPageShowsWhatThePageImageShows) {
    if (!kbtest::PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
    kbtest::PrintServer server;
    ASSERT_TRUE(server.start()) << "private cupsd did not start";
    ASSERT_TRUE(server.addQueue("kbfx", "iso_a4_210x297mm", "600dpi"));
    const std::string form = write(effectsForm(), "effects.frm");
    const kbtest::Raster image = pageImage(form, "effects");

    PrinterRun queue;
    queue.openJob = [] {
        const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
        if (h > 0) {
            EXPECT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "kbfx", "1,9"), 0);
        }
        return h;
    };
    queue.received = [&]() -> std::string {
        kbtest::CaptureListener *l = server.listener("kbfx");
        if (!l || !l->waitFor(1, ARRIVAL)) return "";
        const std::string pdf = path("queued.pdf");
        std::ofstream(pdf, std::ios::binary) << l->documents()[0];
        return pdf;
    };
    int32_t drawn = -1;
    const kbtest::Raster printed = printedPage(form, queue, PAGE_DPI, &drawn);
    server.stop();
    EXPECT_EQ(drawn, KB_OK);
    ASSERT_GT(printed.width, 0) << "the queue received nothing";
    expectAgreement(image, printed, "print queue");
}

// Colours at a grid of points over the page, both pages at 24 dpi: the
// page image drawn at 96 dpi and read every fourth dot, the printer page
// rendered at 24 dpi.
void expectSampledColours(const kbtest::Raster &image, const kbtest::Raster &printed, const std::string &what) {
    ASSERT_GT(image.width, 0) << what;
    ASSERT_NEAR(printed.width * 4, image.width, 4) << what;
    ASSERT_NEAR(printed.height * 4, image.height, 4) << what;
    int samples = 0, far = 0;
    std::string faults;
    for (int gy = 1; gy < 12; ++gy)
        for (int gx = 1; gx < 8; ++gx) {
            const int x = printed.width * gx / 8, y = printed.height * gy / 12;
            const uint32_t a = image.at(4 * x + 2, 4 * y + 2), b = printed.at(x, y);
            ++samples;
            if (agreement::colourGap(a, b) <= CELL_COLOUR_GAP) continue;
            ++far;
            if (faults.size() < 400) faults += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    EXPECT_EQ(far, 0) << what << ": " << far << " of " << samples << " points far from the page image at "
                      << faults;
}

TEST_F(PrinterEffects, PageSizedGradientsAndShadowsAreDrawnOnA4AndA3) {
    struct Paper {
        const char *name;
        int32_t code, width, height;
    };
    const Paper papers[] = {{"A4", PAPER_A4, 11906, 16838}, {"A3", PAPER_A3, 16838, 23811}};
    for (const Paper &p : papers) {
        struct Page {
            std::string what, file;
            fb::Item item;
        };
        // A brush fill (opaque), a rasterised body (transparent, A4 only)
        // and a shadow, each the size of the page.
        const Page pages[] = {
            {"radial gradient", "brush",
             gradient(box(0, 0, p.width, p.height, BLUE, GRADIENT_RADIAL_CODE, 0), GREEN, 0xFF00FF)
                 .i16(SHAPE2_BACKGROUND_MODE, BACKGROUND_OPAQUE)},
            {"radial gradient body", "body",
             gradient(box(0, 0, p.width, p.height, BLUE, GRADIENT_RADIAL_CODE, 0), YELLOW, BLUE, 2)
                 .i16(SHAPE2_BACKGROUND_MODE, BACKGROUND_TRANSPARENT)},
            {"shadowed box", "shadow",
             shadowed(box(0, 0, p.width - 900, p.height - 900, BLUE, FILL_SOLID_CODE, LIGHT_BLUE), 600, 0,
                      DARK)},
        };
        for (const Page &page : pages) {
            if (p.code == PAPER_A3 && page.what == "radial gradient body") continue;
            const std::string what = page.what + " on " + p.name;
            SCOPED_TRACE(what);
            const std::string name = page.file + p.name;
            const std::string form = write(pageForm(p.code, p.width, p.height, {page.item}), name + ".frm");
            int32_t drawn = -1;
            const kbtest::Raster image = pageImage(form, name, &drawn);
            EXPECT_EQ(drawn, KB_OK);
            const kbtest::Raster printed =
                printedPage(form, captured(name + ".pdf", static_cast<KBHDC>(-1)), PAGE_DPI / 4, &drawn);
            EXPECT_EQ(drawn, KB_OK) << "drawn, not left out";
            expectSampledColours(image, printed, what);
        }
    }
}

// The top-left `width` x `height` dots of a raster.
kbtest::Raster topLeft(const kbtest::Raster &r, int width, int height) {
    kbtest::Raster part;
    part.width = std::min(width, r.width);
    part.height = std::min(height, r.height);
    for (int y = 0; y < part.height; ++y)
        part.rgb.insert(part.rgb.end(), r.rgb.begin() + static_cast<ptrdiff_t>(y) * r.width,
                        r.rgb.begin() + static_cast<ptrdiff_t>(y) * r.width + part.width);
    return part;
}

// The form's figures without their outlines: a pen's width in dots follows
// the zoom on a printer and the page image's own scale on the page image,
// so zoomed outlines differ in width between the two.
fb::Form withoutOutlines(fb::Form f) {
    for (fb::Item &it : f.sections[0].items) it.i32(SHAPE2_PEN_WIDTH, 0);
    return f;
}

TEST_F(PrinterEffects, AZoomedFormPrintsWhatFallsOnThePrintersPaper) {
    // At 300 % the A4 form is three times the A4 paper each way: its page
    // bitmap would pass the image limit at 600 dpi.
    constexpr int32_t ZOOM = 300;
    const std::string form = write(withoutOutlines(effectsForm()), "effects.frm");
    const int32_t png = open(DEVICE_PNG);
    ASSERT_EQ(kbSetForm(png, form.c_str(), 1, nullptr, ZOOM, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(png, "zoomed", path("zoomed.png").c_str()), 0);
    EXPECT_EQ(kbDrawForm(png, KB_DRAW_ALL), KB_OK);
    ASSERT_EQ(kbEndPage(png), 0);
    ASSERT_EQ(kbEndDoc(png), 0);
    const kbtest::Raster zoomed = kbtest::readPngRaster(path("zoomed.png"));
    ASSERT_GT(zoomed.width, 2000);

    // A printer job (captured output keeps the form's own scale).
    const std::string pdf = path("zoomed.pdf");
    const int32_t h =
        kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    handles.push_back(h);
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, ZOOM, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "zoomed", pdf.c_str()), 0);
    const JobContext &j = job(h);
    EXPECT_EQ(j.pageBitmapWidth, win::GetDeviceCaps(j.outputDc, win::PHYSICALWIDTH)) << "the printer's paper";
    EXPECT_EQ(j.pageBitmapHeight, win::GetDeviceCaps(j.outputDc, win::PHYSICALHEIGHT));
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK) << "every effect on the paper is drawn";
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    // The printer's A4 at the page image's 96 dpi is the zoomed page's
    // top-left third each way.
    const kbtest::Raster printed = kbtest::renderPdfPage(pdf, PAGE_DPI);
    ASSERT_NEAR(printed.width, 794, 1);
    expectAgreement(topLeft(zoomed, printed.width, printed.height), printed, "zoomed form");
}

TEST_F(PrinterEffects, APrinterJobsPageIsItsPaperWhateverKbCreateWasGiven) {
    // 340 x 1700 mm would pass the image limit at 600 dpi; the printer is A4.
    const std::string out = path("paper.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 34000, 170000, nullptr);
    ASSERT_GT(h, 0);
    handles.push_back(h);
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, win::VIRTUAL_PRINTER_NAME, "1,9"), 0);
    ASSERT_EQ(kbStartDoc(h, "paper", out.c_str()), 0);
    const JobContext &j = job(h);
    EXPECT_EQ(j.pageBitmapWidth, win::GetDeviceCaps(j.outputDc, win::PHYSICALWIDTH));
    EXPECT_EQ(j.pageBitmapHeight, win::GetDeviceCaps(j.outputDc, win::PHYSICALHEIGHT));
    EXPECT_NEAR(j.pageBitmapWidth, 4961, 2);
    EXPECT_NEAR(j.pageBitmapHeight, 7016, 2);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    EXPECT_EQ(kbDrawBox(h, 1000, 1000, 5000, 5000, 0, 0), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const kbtest::Raster page = kbtest::renderPdfPage(out, PAGE_DPI);
    EXPECT_NEAR(page.width, 794, 1) << "an A4 page";
    EXPECT_NEAR(page.height, 1123, 1);
    EXPECT_TRUE(page.inked(100, 100)) << "the box is printed";
}

} // namespace
