// Hostile drawings on every output: the hostile fixtures of page-sized
// hatched boxes and of a gradient ellipse on 600 x 794 mm user paper (form
// fuzz seeds), and metafiles whose ellipses reach 2^27 units beyond their
// frame, each drawn on a PNG page image, a PDF job and a captured printer
// job (the virtual 600-dpi printer): the drawing calls' results, and every
// printed page against the page image where anything is drawn, its hatches
// and far ellipses in the same ink. What they cost is measured by
// bench/hostile_forms_bench. KB_HOSTILE_PAGES_DUMP=<folder> keeps the pages.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/device_kind.h"
#include "form_job_fixture.h"
#include "platform/win.h"
#include "support/hostile_drawings.h"
#include "support/page_raster.h"

namespace {

const std::string SEEDS = std::string(KB_SOURCE_DIR) + "/tests/fuzz/seeds/form_file_fuzz/";
// The page image's resolution, the printer's, and one at which whole pages
// are compared cell by cell.
constexpr int IMAGE_DPI = 96, PRINT_DPI = 600, PAGE_DPI = 48;
constexpr uint32_t RED = 0xFF0000, BLUE = 0x0000FF, BLACK = 0; // as the rasters give them
// A metafile's box on the page, in 0.01 mm: 100 mm square from (20 mm, 20 mm).
constexpr int32_t BOX_LEFT = 2000, BOX_TOP = 2000, BOX_SIDE = 10000;
// The form's paper code of A4.
constexpr int32_t PAPER_A4 = 5;

enum class Output { Png, Pdf, Printer };
const char *nameOf(Output o) { return o == Output::Png ? "PNG" : o == Output::Pdf ? "PDF" : "printer"; }

bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48) return false;
    return true;
}

// A part of a page in 0.01 mm, in dots at `dpi`.
kbtest::Box area(int32_t left, int32_t top, int32_t right, int32_t bottom, int dpi) {
    auto dots = [dpi](int32_t v) { return static_cast<int>(int64_t{v} * dpi / 2540); };
    return {dots(left), dots(top), dots(right) - 1, dots(bottom) - 1};
}
// The same part of a raster holding only it.
kbtest::Box whole(const kbtest::Raster &r) { return {0, 0, r.width - 1, r.height - 1}; }

// A window's dots near a colour, and its black ones.
struct Dots {
    int colour = 0, black = 0, all = 0;
    double share() const { return all ? double(colour) / all : 0; }
};
Dots dotsIn(const kbtest::Raster &r, const kbtest::Box &w, uint32_t colour) {
    Dots d;
    for (int y = w.top; y <= w.bottom; ++y)
        for (int x = w.left; x <= w.right; ++x) {
            ++d.all;
            d.colour += near(r.at(x, y), colour) ? 1 : 0;
            d.black += near(r.at(x, y), BLACK) ? 1 : 0;
        }
    return d;
}

// Of the cells of a sixth of an inch that hold ink (a channel below 224:
// readers leave near-white dots in pictures) on either page, the share that
// hold ink on both.
double inkedCellsAgreeing(const kbtest::Raster &a, int dpiA, const kbtest::Raster &b, int dpiB) {
    const int columns = std::max(a.width / (dpiA / 6), b.width / (dpiB / 6));
    const int rows = std::max(a.height / (dpiA / 6), b.height / (dpiB / 6));
    auto inked = [](const kbtest::Raster &r, int dpi, int column, int row) {
        const int cell = dpi / 6;
        for (int y = row * cell; y < std::min((row + 1) * cell, r.height); ++y)
            for (int x = column * cell; x < std::min((column + 1) * cell, r.width); ++x)
                if (r.light(x, y) < 224 || !near(r.at(x, y), 0xFFFFFF)) return true;
        return false;
    };
    int either = 0, both = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const bool inA = inked(a, dpiA, column, row), inB = inked(b, dpiB, column, row);
            either += inA || inB ? 1 : 0;
            both += inA && inB ? 1 : 0;
        }
    return either ? double(both) / either : 1;
}

// The first column of the window near `colour` in any of its rows, counted
// from the window's left; -1 when none.
int firstColumnNear(const kbtest::Raster &r, const kbtest::Box &w, uint32_t colour) {
    int first = -1;
    for (int y = w.top; y <= w.bottom; ++y)
        for (int x = w.left; x <= w.right && (first < 0 || x - w.left < first); ++x)
            if (near(r.at(x, y), colour)) {
                first = x - w.left;
                break;
            }
    return first;
}

class HostilePrinterPages : public FormJobTest {
protected:
    HostilePrinterPages() { keepPagesVariable = "KB_HOSTILE_PAGES_DUMP"; }

    struct Printed {
        int32_t result = 0;
        std::string file;    // the PNG page image or the PDF file
        kbtest::Raster page; // the page image
        int32_t pageBitmapWidth = 0, pageBitmapHeight = 0, outputDpi = 0;
    };

    // `draw` on the first page of `form` on a new job of the output; its
    // result, the file and the job's page as it was drawn.
    Printed print(Output o, const std::string &form, const std::function<int32_t(int32_t)> &draw) {
        Printed p;
        p.file = path(std::string("page-") + nameOf(o) + std::to_string(++pages) +
                      (o == Output::Png ? ".png" : ".pdf"));
        // The PDF job's file, as open() names it.
        const std::string pdfOut = path("out" + std::to_string(handles.size()));
        int32_t h = 0;
        if (o == Output::Printer) {
            h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, static_cast<KBHDC>(-1), 0, 0, p.file.c_str());
            EXPECT_GT(h, 0) << kbGetOpenError();
            if (h <= 0) return p;
            handles.push_back(h);
            EXPECT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
        } else {
            h = open(o == Output::Png ? DEVICE_PNG : DEVICE_PDF);
        }
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "hostile", o == Output::Png ? p.file.c_str() : nullptr), 0);
        p.result = draw(h);
        const JobContext &j = job(h);
        p.pageBitmapWidth = j.pageBitmapWidth;
        p.pageBitmapHeight = j.pageBitmapHeight;
        p.outputDpi = j.outputDpi;
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        handles.erase(std::find(handles.begin(), handles.end(), h));
        if (o == Output::Pdf) std::filesystem::rename(pdfOut, p.file);
        if (o == Output::Png) p.page = kbtest::readPngRaster(p.file);
        return p;
    }

    // The form of one empty A4 page, for drawing calls.
    std::string emptyPage() {
        fb::Form f = fb::onePage(801);
        f.sections[0].paperCode = PAPER_A4;
        f.page = f.sections[0];
        return write(f, "empty.frm");
    }

private:
    int pages = 0;
};

int32_t drawForm(int32_t h) { return kbDrawForm(h, KB_DRAW_ALL); }

// Eighty page-sized boxes of a red forward-diagonal hatch over transparent
// backgrounds: every output draws them all and shows one hatch, on the
// printer in the page image's share of red (an eighth), nowhere black (as
// a repeated picture with a mask of its own used to show at its seams).
TEST_F(HostilePrinterPages, HatchedBoxesPrintTheirHatchOnEveryOutput) {
    const std::string form = SEEDS + "hostile-printer-hatch-boxes.frm";
    const Printed image = print(Output::Png, form, drawForm);
    ASSERT_GT(image.page.width, 700);
    EXPECT_EQ(image.result, KB_OK);
    // Two centimetres square in the page's middle and at its bottom right.
    const int32_t parts[][2] = {{9000, 13000}, {18500, 27200}};
    for (const Output o : {Output::Pdf, Output::Printer}) {
        SCOPED_TRACE(nameOf(o));
        const Printed printed = print(o, form, drawForm);
        EXPECT_EQ(printed.result, KB_OK);
        for (const auto &[x, y] : parts) {
            const Dots want = dotsIn(image.page, area(x, y, x + 2000, y + 2000, IMAGE_DPI), RED);
            const kbtest::Raster part =
                kbtest::renderPdfArea(printed.file, PRINT_DPI, area(x, y, x + 2000, y + 2000, PRINT_DPI));
            const Dots got = dotsIn(part, whole(part), RED);
            EXPECT_NEAR(want.share(), 0.125, 0.01) << "the page image at " << x << ", " << y;
            // The PDF writer draws hatches of its own, in thin lines.
            if (o == Output::Printer) {
                EXPECT_NEAR(got.share(), want.share(), 0.02) << "red dots at " << x << ", " << y;
            } else {
                EXPECT_GT(got.share(), 0.02) << "red dots at " << x << ", " << y;
            }
            EXPECT_EQ(got.black, 0) << x << ", " << y;
        }
        // poppler takes many seconds over the PDF writer's eighty page-sized
        // patterns; the printer's page is compared whole.
        if (o == Output::Printer) {
            const kbtest::Raster page = kbtest::renderPdfPage(printed.file, PAGE_DPI);
            EXPECT_GE(inkedCellsAgreeing(image.page, IMAGE_DPI, page, PAGE_DPI), 0.97);
        }
    }
}

// Ellipses whose boxes reach 2^27 units beyond the metafile's frame: two
// hatched in red under a black outline, three hollow in blue dashes. On
// the printer page the first outline crosses the box where it does on the
// page image, the hatch in the page image's share of red; PDF pages take
// no metafile.
TEST_F(HostilePrinterPages, FarMetafileEllipsesPrintTheSameInkAsThePageImage) {
    const std::string page = emptyPage();
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        uint32_t outline;
        bool hatched;
    } cases[] = {{"hatched.emf", hostile::farEllipsesMetafile(2, true), BLACK, true},
                 {"hollow.emf", hostile::farEllipsesMetafile(3, false), BLUE, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string emf = writeBytes(c.bytes, c.name);
        auto draw = [&](int32_t h) {
            return kbDrawImage(h, BOX_LEFT, BOX_TOP, BOX_LEFT + BOX_SIDE, BOX_TOP + BOX_SIDE, KB_IMAGE_DPI_FIT,
                               KB_IMAGE_OPAQUE, emf.c_str());
        };
        EXPECT_EQ(print(Output::Pdf, page, draw).result, KB_ERR_IMAGE_DRAW);
        const Printed image = print(Output::Png, page, draw);
        const Printed printed = print(Output::Printer, page, draw);
        EXPECT_EQ(image.result, KB_OK);
        EXPECT_EQ(printed.result, KB_OK);
        // Band by band down the box's left half (each band longer than a
        // dash and its gap): where the first ellipse's outline crosses it.
        const int32_t right = BOX_LEFT + BOX_SIDE / 2;
        int bands = 0;
        for (int32_t y = BOX_TOP + 100; y + 900 < BOX_TOP + BOX_SIDE; y += 800, ++bands) {
            const int want =
                firstColumnNear(image.page, area(BOX_LEFT, y, right, y + 800, IMAGE_DPI), c.outline);
            const kbtest::Raster part =
                kbtest::renderPdfArea(printed.file, PRINT_DPI, area(BOX_LEFT, y, right, y + 800, PRINT_DPI));
            const int got = firstColumnNear(part, whole(part), c.outline);
            ASSERT_GE(want, 0) << "band at " << y;
            ASSERT_GE(got, 0) << "band at " << y;
            EXPECT_NEAR(got * IMAGE_DPI / double(PRINT_DPI), want, 2.0) << "band at " << y;
        }
        EXPECT_GT(bands, 10);
        if (c.hatched) {
            // Between the two ellipses' crossings, only the first one's hatch.
            const int32_t l = BOX_LEFT + BOX_SIDE / 10, t = BOX_TOP + BOX_SIDE * 4 / 10;
            const int32_t r = BOX_LEFT + BOX_SIDE * 4 / 10, b = BOX_TOP + BOX_SIDE * 6 / 10;
            const Dots want = dotsIn(image.page, area(l, t, r, b, IMAGE_DPI), RED);
            const kbtest::Raster part =
                kbtest::renderPdfArea(printed.file, PRINT_DPI, area(l, t, r, b, PRINT_DPI));
            EXPECT_GT(want.share(), 0.15);
            EXPECT_NEAR(dotsIn(part, whole(part), RED).share(), want.share(), 0.03);
        }
        const kbtest::Raster printedPage = kbtest::renderPdfPage(printed.file, PAGE_DPI);
        EXPECT_GE(inkedCellsAgreeing(image.page, IMAGE_DPI, printedPage, PAGE_DPI), 0.95);
    }
}

// One gradient ellipse on 600 x 794 mm user paper: the printer prints the
// paper at a quarter of its 600 dpi (the largest whole fraction whose page
// keeps within the dots of a paper larger than A3), its page bitmap no
// larger, and the printed page shows the page image's ellipse. On a PDF
// page the ellipse is drawn, or left out as over the call's work (-4).
TEST_F(HostilePrinterPages, AUserPaperBeyondA3PrintsWholeAtABoundedResolution) {
    const std::string form = SEEDS + "hostile-printer-user-paper-gradient.frm";
    constexpr int RENDER_DPI = 24;
    const Printed image = print(Output::Png, form, drawForm);
    EXPECT_EQ(image.result, KB_OK);
    ASSERT_GT(image.page.width, 2200);
    const Printed printed = print(Output::Printer, form, drawForm);
    EXPECT_EQ(printed.result, KB_OK);
    EXPECT_EQ(printed.outputDpi, 150);
    EXPECT_LE(int64_t{printed.pageBitmapWidth} * printed.pageBitmapHeight, win::PRINTER_LARGE_PAPER_DOTS);
    // The form's paper of 34000 x 45000 twips at 150 dpi.
    EXPECT_NEAR(printed.pageBitmapWidth, 34000 * 150 / 1440, 1);
    EXPECT_NEAR(printed.pageBitmapHeight, 45000 * 150 / 1440, 1);
    const kbtest::Raster page = kbtest::renderPdfPage(printed.file, RENDER_DPI);
    EXPECT_NEAR(page.width, 600 * RENDER_DPI / 25.4, 2);
    EXPECT_NEAR(page.height, 794 * RENDER_DPI / 25.4, 2);
    EXPECT_GE(inkedCellsAgreeing(image.page, IMAGE_DPI, page, RENDER_DPI), 0.97);
    const Printed pdf = print(Output::Pdf, form, drawForm);
    const kbtest::Raster pdfPage = kbtest::renderPdfPage(pdf.file, RENDER_DPI);
    if (pdf.result == KB_OK) {
        EXPECT_GE(inkedCellsAgreeing(image.page, IMAGE_DPI, pdfPage, RENDER_DPI), 0.97);
    } else {
        EXPECT_EQ(pdf.result, KB_ERR_OUT_OF_MEMORY);
    }
}

} // namespace
