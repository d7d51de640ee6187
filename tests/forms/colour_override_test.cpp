// Text colour overrides of kbSetFieldLong on printed pages: every glyph of
// an overridden DATA field or grid cell takes the colour set, on the PNG
// page image (read back with libpng), the PDF page and the printer page
// (pdftoppm); the others keep their item's colour.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/form_format.h"
#include "core/form_position.h"
#include "core/grid_format.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "support/page_raster.h"
#include "support/shell_command.h"

using namespace form;

namespace {

constexpr uint32_t RED = 0x0000FF; // 0x00BBGGRR
constexpr int RASTER_DPI = 192;

using kbtest::Raster;

Raster readPng(const std::string &path) { return kbtest::readPngRaster(path); }
Raster renderPdf(const std::string &pdf, int dpi) { return kbtest::renderPdfPage(pdf, dpi); }

// The glyph ink of a box: dots far from white, counted as red (the
// override) or as dark (black or the navy of an item colour).
struct Ink {
    int red = 0, dark = 0;
};

Ink inkIn(const Raster &r, int left, int top, int right, int bottom) {
    Ink ink;
    for (int y = std::max(top, 0); y < std::min(bottom, r.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, r.width); ++x) {
            const uint32_t c = r.at(x, y);
            const uint32_t R = c >> 16, G = (c >> 8) & 0xFF, B = c & 0xFF;
            if (R > 160 && G < 100 && B < 100) ++ink.red;
            else if (R < 100 && G < 100) ++ink.dark;
        }
    return ink;
}

std::string specText(const std::string &name, int columns) {
    std::string t = name + "\t" + std::to_string(columns) + "\t3";
    for (int c = 0; c < columns; ++c) t += "\t@@@@@@@@\t1800\t0\t0\t0";
    t += "\t0\t0\t0\t0\t0\t0"; // no lines
    for (int c = 0; c < columns; ++c)
        t += "\tcol" + std::to_string(c + 1) + "\t0\t120\t100\t0\t0\t0\t128\t128\t0";
    for (int c = 0; c < columns; ++c) t += "\t0";
    return t;
}

// A grid of two columns and three rows of 400 twips; fontIndex -1 draws
// with the column fonts.
fb::Item grid(const std::string &name, int32_t x, int32_t y, int fontIndex, uint32_t colour) {
    return fb::item(KIND_GRID)
        .withText(specText(name, 2))
        .i32(GRID_X, x)
        .i32(GRID_Y, y)
        .i32(GRID_WIDTH, 3600)
        .i32(GRID_HEIGHT, 1200)
        .i16(GRID_FONT_INDEX, fontIndex)
        .i16(GRID_FONT_SIZE, 120)
        .i16(GRID_FONT_WIDTH, 100)
        .u8(GRID_CHAR_PITCH, 128)
        .i32(GRID_TEXT_COLOUR, colour)
        .i32(GRID_BACKGROUND_COLOUR, 0xFFFFFF);
}

struct Area {
    const char *what;
    int32_t x, y, w, h; // twips
    bool red;
};

// DATA fields (forms before 701 override those), one set as UTF-16, and two grids, one with
// the item's font and one with column fonts, in navy.
fb::Form overrideForm(int version) {
    fb::Form f = plainForm(version);
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.marginLeft = 0;
    s.marginTop = 0;
    s.items = {
        fb::data(720, 720, 3600, 400, "AMOUNT\t@@@@@@@@@@").i16(8, 1).u8(28, 128).u8(29, 128),
        fb::data(720, 1320, 3600, 400, "PLAIN\t@@@@@@@@@@").i16(8, 1).u8(28, 128).u8(29, 128).i32(60, 0x800000),
        fb::data(5040, 720, 3600, 400, "WIDE\t@@@@@@@@@@").i16(8, 1).u8(28, 128).u8(29, 128).i32(60, 0x800000),
        grid("FIXED", 720, 2160, 0, 0x800000), grid("COLS", 720, 3960, -1, 0x800000)};
    f.page = s;
    return f;
}

const std::vector<Area> AREAS = {
    {"overridden DATA", 720, 720, 3600, 400, true},
    {"plain DATA", 720, 1320, 3600, 400, false},
    {"UTF-16 DATA", 5040, 720, 3600, 400, true},
    {"FIXED row 1", 720, 2160, 3600, 400, true},
    {"FIXED row 2 column 1", 720, 2560, 1800, 400, false},
    {"FIXED row 2 column 2", 2520, 2560, 1800, 400, true},
    {"FIXED row 3", 720, 2960, 3600, 400, false},
    {"COLS row 1", 720, 3960, 3600, 400, true},
    {"COLS row 2 column 1", 720, 4360, 1800, 400, false},
    {"COLS row 2 column 2", 2520, 4360, 1800, 400, true},
    {"COLS row 3", 720, 4760, 3600, 400, false},
};

class ColourOverrides : public FormJobTest {
protected:
    // The page of `kind` with the values and overrides set; the job's
    // context as drawn and the page's raster at RASTER_DPI.
    std::pair<JobContext, Raster> print(int32_t kind, const std::string &file) {
        PrintSteps steps;
        steps.fill = [](int32_t h) {
            EXPECT_EQ(kbSetFieldText(h, "AMOUNT", "Red 12345"), 0);
            EXPECT_EQ(kbSetFieldText(h, "PLAIN", "Navy 678"), 0);
            for (const char *g : {"FIXED", "COLS"})
                for (int row = 1; row <= 3; ++row)
                    if (row == 1) {
                        // Rows set as UTF-16 take the same overrides.
                        const std::u16string name(g, g + std::strlen(g)), text = u"Cell AB,Cell CD";
                        EXPECT_EQ(kbSetFieldGridW(h, reinterpret_cast<const uint16_t *>(name.c_str()), row,
                                                  reinterpret_cast<const uint16_t *>(text.c_str())),
                                  0);
                    } else {
                        EXPECT_EQ(kbSetFieldGrid(h, g, row, "Cell AB,Cell CD"), 0) << g << row;
                    }
            const std::u16string wideName = u"WIDE", wideValue = u"Wide 9876";
            EXPECT_EQ(kbSetFieldTextW(h, reinterpret_cast<const uint16_t *>(wideName.c_str()),
                                      reinterpret_cast<const uint16_t *>(wideValue.c_str())),
                      0);
            EXPECT_EQ(kbSetFieldLong(h, "AMOUNT", KB_FIELD_TEXT_COLOUR, RED), 0);
            EXPECT_EQ(kbSetFieldLong(h, "WIDE", KB_FIELD_TEXT_COLOUR, RED), 0);
            for (const char *cell : {"FIXED@R1", "FIXED@R2C2", "COLS@R1", "COLS@R2C2"})
                EXPECT_EQ(kbSetFieldLong(h, cell, KB_FIELD_TEXT_COLOUR, RED), 0) << cell;
        };
        const JobContext copy = printed(kind, overrideForm(501), file, kind == DEVICE_PNG ? 200 : 100, steps);
        if (kind == DEVICE_PNG) return {copy, readPng(path(file))};
        return {copy, renderPdf(path(file), RASTER_DPI)};
    }
};

void expectColours(const std::string &what, const JobContext &job, const Raster &r, double scale) {
    SCOPED_TRACE(what);
    ASSERT_GT(r.width, 0);
    for (const Area &a : AREAS) {
        auto sx = [&](int32_t x) { return static_cast<int>(formToDeviceX(job, x) * scale); };
        auto sy = [&](int32_t y) { return static_cast<int>(formToDeviceY(job, y) * scale); };
        const Ink ink = inkIn(r, sx(a.x), sy(a.y), sx(a.x + a.w), sy(a.y + a.h));
        if (a.red) {
            EXPECT_GT(ink.red, 40) << a.what;
            EXPECT_LT(ink.dark, ink.red / 20 + 2) << a.what << ": glyphs left in the item's colour";
        } else {
            EXPECT_GT(ink.dark, 40) << a.what;
            EXPECT_EQ(ink.red, 0) << a.what;
        }
    }
}

TEST_F(ColourOverrides, ReachEveryGlyphOnPngPdfAndPrinterPages) {
    const auto [pngJob, png] = print(DEVICE_PNG, "colours.png");
    ASSERT_EQ(pngJob.outputDpi * pngJob.zoom / 100, RASTER_DPI);
    expectColours("PNG page", pngJob, png, 1.0);
    const auto [pdfJob, pdf] = print(DEVICE_PDF, "colours.pdf");
    expectColours("PDF page", pdfJob, pdf, RASTER_DPI / (pdfJob.outputDpi * pdfJob.zoom / 100.0));
    const auto [printerJob, printer] = print(DEVICE_PRINTER, "printer.pdf");
    expectColours("printer page", printerJob, printer,
                  RASTER_DPI / (printerJob.outputDpi * printerJob.zoom / 100.0));
}

} // namespace
