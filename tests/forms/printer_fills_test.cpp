// Pattern and hatch fills on printer pages: a form of every item drawer that
// fills a figure (basic and version-2 boxes, circles, pies and polygons, and
// TEXT2 characters), one row a drawer in a colour of its own, one column a
// fill code (patterns 12, 20 and 37 on yellow, transparent hatches 6, 7 and
// 11), printed to a PNG page image and to printer jobs of every kind. Each
// printed page is rendered at the printer's 600 dpi without antialiasing:
// inside every figure each dot is the brush colour, the background colour
// or the paper's white (never black, never an earlier item's colour), and
// the brush colour covers about the share of the figure it covers on the
// page image. KB_PRINTER_FILLS_DUMP=<folder> keeps the pages.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <iterator>
#include <vector>

#include "core/basic_item_format.h"
#include "core/shape2_item_format.h"
#include "form_job_fixture.h"
#include "support/page_raster.h"
#include "support/print_server.h"

using namespace form;

namespace {

constexpr uint32_t YELLOW = 0x00FFFF, WHITE = 0xFFFFFF;
constexpr int16_t BACKGROUND_TRANSPARENT = 1, BACKGROUND_OPAQUE = 2;
constexpr int32_t PEN_CODE = 1;
constexpr int PRINT_DPI = 600, IMAGE_DPI = 96;
constexpr auto ARRIVAL = std::chrono::seconds(60);

// Cells of 1600 twips, the figure 1400 twips square in each.
constexpr int32_t CELL = 1600, FIGURE = 1400, LEFT = 720, TOP = 720;
constexpr int32_t FILLS[] = {12, 20, 37, 6, 7, 11};
bool isHatch(int32_t fill) { return fill <= 11; }

enum class Drawer { Box, Circle, Pie, Polygon, Box2, Circle2, Pie2, Polygon2, Text2 };
constexpr Drawer DRAWERS[] = {Drawer::Box,     Drawer::Circle, Drawer::Pie,      Drawer::Polygon, Drawer::Box2,
                              Drawer::Circle2, Drawer::Pie2,   Drawer::Polygon2, Drawer::Text2};
const char *nameOf(Drawer d) {
    static const char *const NAMES[] = {"BOX",     "CIRCLE", "ARC",      "POLYGON", "BOX2",
                                        "CIRCLE2", "ARC2",   "POLYGON2", "TEXT2"};
    return NAMES[static_cast<int>(d)];
}
// Each drawer's brush colour (0x00BBGGRR): red, blue, green, magenta, teal,
// purple, orange, navy and brown, none near another or the yellow.
uint32_t colourOf(Drawer d) {
    static const uint32_t COLOURS[] = {0x0000FF, 0xFF0000, 0x00A000, 0xFF00FF, 0x808000,
                                       0x800080, 0x0060FF, 0x800000, 0x004080};
    return COLOURS[static_cast<int>(d)];
}

struct Place {
    int32_t x, y;
};
Place cellAt(int column, int row) { return {LEFT + column * CELL, TOP + row * CELL}; }

// The square of the figure every drawer fills: from a quarter to almost half
// of the figure's box, inside the box, the circle, the pie (which leaves out
// the lower right quarter), the polygon and the text's square characters.
kbtest::Box sampleWindow(Place p, int dpi) {
    auto dots = [dpi](int64_t twips) { return static_cast<int>(twips * dpi / 1440); };
    return {dots(p.x + FIGURE / 4), dots(p.y + FIGURE / 4), dots(p.x + FIGURE * 9 / 20),
            dots(p.y + FIGURE * 9 / 20)};
}

// A full square (Shift-JIS 81 A1), 56 pt in the 70 pt box.
constexpr int16_t TEXT_SIZE = 560;
const std::string SQUARE = "\x81\xA1";

fb::Item text2(Place p, int32_t fill, uint32_t colour) {
    return fb::item(KIND_TEXT2)
        .i16(6, 1)
        .i16(8, fill)
        .u8(28, 128)
        .u8(29, 128)
        .i16(16, 100)
        .i16(24, TEXT_SIZE)
        .i32(44, p.x)
        .i32(48, p.y)
        .i32(52, FIGURE)
        .i32(56, FIGURE)
        .i32(60, colour)
        .i32(64, YELLOW)
        .withText(SQUARE);
}

// A basic BOX, CIRCLE or ARC record in the figure's box.
fb::Item basicShape(int kind, Place p, int32_t fill, int16_t mode, uint32_t colour, int colourAt,
                    int backgroundAt) {
    return fb::item(kind)
        .i16(ITEM_BACKGROUND_MODE, mode)
        .i16(SHAPE_FILL_CODE, fill)
        .i32(SHAPE_PEN_WIDTH, PEN_CODE)
        .i32(SHAPE_X, p.x)
        .i32(SHAPE_Y, p.y)
        .i32(SHAPE_WIDTH, FIGURE)
        .i32(SHAPE_HEIGHT, FIGURE)
        .i32(colourAt, colour)
        .i32(backgroundAt, YELLOW);
}

// The figure's box as polygon points: the first absolute, the others from it.
std::vector<std::pair<int32_t, int32_t>> squarePoints(Place p) {
    return {{p.x, p.y}, {FIGURE, 0}, {FIGURE, FIGURE}, {0, FIGURE}};
}

// A pie from the right middle round to the bottom middle, counter-clockwise
// (the radials' ends from the box's corner).
constexpr int32_t PIE_MODE = 2;

fb::Item figure(Drawer d, Place p, int32_t fill) {
    const int16_t mode = isHatch(fill) ? BACKGROUND_TRANSPARENT : BACKGROUND_OPAQUE;
    const uint32_t colour = colourOf(d);
    switch (d) {
    case Drawer::Box:
        return basicShape(KIND_BOX, p, fill, mode, colour, SHAPE_PEN_COLOUR, SHAPE_BACKGROUND_COLOUR);
    case Drawer::Circle:
        return basicShape(KIND_CIRCLE, p, fill, mode, colour, SHAPE_PEN_COLOUR, SHAPE_BACKGROUND_COLOUR);
    case Drawer::Pie:
        return basicShape(KIND_ARC, p, fill, mode, colour, ARC_PEN_COLOUR, ARC_BACKGROUND_COLOUR)
            .i16(ARC_MODE, PIE_MODE)
            .i32(ARC_START_X, FIGURE)
            .i32(ARC_START_Y, FIGURE / 2)
            .i32(ARC_END_X, FIGURE / 2)
            .i32(ARC_END_Y, FIGURE);
    case Drawer::Polygon:
        return fb::item(KIND_POLYGON)
            .i16(ITEM_BACKGROUND_MODE, mode)
            .i16(SHAPE_FILL_CODE, fill)
            .i16(POLYGON_STRAIGHT, 1)
            .i16(POLYGON_CLOSED, 1)
            .i32(POLYGON_PEN_WIDTH, PEN_CODE)
            .i32(POLYGON_X, p.x)
            .i32(POLYGON_Y, p.y)
            .i32(POLYGON_WIDTH, FIGURE)
            .i32(POLYGON_HEIGHT, FIGURE)
            .i32(POLYGON_PEN_COLOUR, colour)
            .i32(POLYGON_BACKGROUND_COLOUR, YELLOW)
            .withPoints(squarePoints(p));
    case Drawer::Box2:
        return fb::box2(p.x, p.y, FIGURE, FIGURE, PEN_CODE, colour, fill)
            .i16(SHAPE2_BACKGROUND_MODE, mode)
            .i32(BOX2_BACKGROUND_COLOUR, YELLOW);
    case Drawer::Circle2:
        return fb::circle2(p.x, p.y, FIGURE, FIGURE, PEN_CODE, colour, fill)
            .i16(SHAPE2_BACKGROUND_MODE, mode)
            .i32(CIRCLE2_BACKGROUND_COLOUR, YELLOW);
    case Drawer::Pie2:
        return fb::arc2(p.x, p.y, FIGURE, FIGURE, PEN_CODE, colour, fill, PIE_MODE, {FIGURE, FIGURE / 2},
                        {FIGURE / 2, FIGURE})
            .i16(SHAPE2_BACKGROUND_MODE, mode)
            .i32(ARC2_BACKGROUND_COLOUR, YELLOW);
    case Drawer::Polygon2:
        return fb::polygon2(squarePoints(p), true, true, PEN_CODE, colour, fill)
            .i16(SHAPE2_BACKGROUND_MODE, mode)
            .i32(POLYGON2_BACKGROUND_COLOUR, YELLOW);
    case Drawer::Text2: return text2(p, fill, colour);
    }
    return {};
}

// One row a drawer, one column a fill code. The font is an outline font
// (its flag 1), whose characters are filled with the item's brush.
fb::Form fillsForm() {
    fb::Form f = plainForm();
    f.fonts = {fb::Font{0, 1, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.marginLeft = s.marginTop = 0;
    s.items.clear();
    for (size_t row = 0; row < std::size(DRAWERS); ++row)
        for (size_t column = 0; column < std::size(FILLS); ++column)
            s.items.push_back(figure(DRAWERS[row], cellAt(int(column), int(row)), FILLS[column]));
    return f;
}

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(channel(a, shift) - channel(b, shift)) > 48) return false;
    return true;
}
bool isBlack(uint32_t rgb) { return channel(rgb, 16) < 96 && channel(rgb, 8) < 96 && channel(rgb, 0) < 96; }

// How the dots of a window divide: the brush colour, neither the brush nor
// the background colour nor white (among them black), and all.
struct Dots {
    int brush = 0, stray = 0, black = 0, all = 0;
    double brushShare() const { return all ? double(brush) / all : 0; }
};
Dots dotsIn(const kbtest::Raster &r, const kbtest::Box &w, uint32_t brushColour) {
    const uint32_t brush = kbtest::rgbOf(brushColour), background = kbtest::rgbOf(YELLOW);
    Dots d;
    for (int y = w.top; y <= w.bottom; ++y)
        for (int x = w.left; x <= w.right; ++x) {
            const uint32_t c = r.at(x, y);
            ++d.all;
            if (near(c, brush)) ++d.brush;
            else if (!near(c, background) && !near(c, WHITE)) ++d.stray;
            d.black += isBlack(c) ? 1 : 0;
        }
    return d;
}

class PrinterFills : public FormJobTest {
protected:
    PrinterFills() { keepPagesVariable = "KB_PRINTER_FILLS_DUMP"; }

    kbtest::Raster pageImage(const std::string &form) {
        const int32_t h = open(DEVICE_PNG);
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "fills", path("fills.png").c_str()), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        return kbtest::readPngRaster(path("fills.png"));
    }

    // The form printed on the job `h` (closed here) into a PDF file.
    void print(int32_t h, const std::string &form, const char *outputName) {
        ASSERT_GT(h, 0) << kbGetOpenError();
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "fills", outputName), 0);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
    }

    // Every cell of the printed page (600 dpi) against the page image's.
    void expectFillsAsOnThePageImage(const kbtest::Raster &image, const std::string &pdf,
                                     const std::string &what) {
        const kbtest::Raster printed = kbtest::renderPdfPage(pdf, PRINT_DPI);
        ASSERT_GT(printed.width, 4000) << what;
        for (size_t row = 0; row < std::size(DRAWERS); ++row)
            for (size_t column = 0; column < std::size(FILLS); ++column) {
                const Place p = cellAt(int(column), int(row));
                const uint32_t colour = colourOf(DRAWERS[row]);
                const Dots want = dotsIn(image, sampleWindow(p, IMAGE_DPI), colour);
                const Dots got = dotsIn(printed, sampleWindow(p, PRINT_DPI), colour);
                std::ostringstream cell;
                cell << what << ": " << nameOf(DRAWERS[row]) << " fill " << FILLS[column] << ", brush colour "
                     << got.brushShare() << " of the figure against " << want.brushShare()
                     << " on the page image";
                EXPECT_GT(want.brush, 0) << cell.str() << " (the page image's figure)";
                EXPECT_EQ(want.stray, 0) << cell.str() << " (the page image's figure)";
                EXPECT_EQ(got.black, 0) << cell.str() << ": " << got.black << " black dots of " << got.all;
                EXPECT_EQ(got.stray, 0) << cell.str() << ": " << got.stray << " dots of another colour";
                EXPECT_NEAR(got.brushShare(), want.brushShare(), 0.12) << cell.str();
            }
    }
};

TEST_F(PrinterFills, PatternsAndHatchesTakeTheBrushColourOnCapturedAndFiledPrinterPages) {
    const std::string form = write(fillsForm(), "fills.frm");
    const kbtest::Raster image = pageImage(form);
    ASSERT_GT(image.width, 700);

    const std::string captured = path("captured.pdf");
    const int32_t c = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, static_cast<KBHDC>(-1), 0, 0, captured.c_str());
    ASSERT_GT(c, 0);
    EXPECT_EQ(kbSetString(c, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
    print(c, form, nullptr);
    expectFillsAsOnThePageImage(image, captured, "captured");

    const std::string filed = path("filed.pdf");
    print(
        kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), static_cast<KBHDC>(-1), 0, 0, nullptr),
        form, filed.c_str());
    expectFillsAsOnThePageImage(image, filed, "printer printing to a file");
}

TEST_F(PrinterFills, PatternsAndHatchesTakeTheBrushColourOnAPrintQueue) {
    if (!kbtest::PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
    kbtest::PrintServer server;
    ASSERT_TRUE(server.start()) << "private cupsd did not start";
    ASSERT_TRUE(server.addQueue("kbfills", "iso_a4_210x297mm", "600dpi"));
    const std::string form = write(fillsForm(), "fills.frm");
    const kbtest::Raster image = pageImage(form);

    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "kbfills", "1,9"), 0);
    print(h, form, nullptr);
    kbtest::CaptureListener *l = server.listener("kbfills");
    ASSERT_TRUE(l && l->waitFor(1, ARRIVAL)) << "the queue received nothing";
    const std::string pdf = path("queued.pdf");
    std::ofstream(pdf, std::ios::binary) << l->documents()[0];
    server.stop();
    expectFillsAsOnThePageImage(image, pdf, "print queue");
}

} // namespace
