// GRID items: rows set through kbSetFieldGrid/W and their masks, overrides
// by name and cell name, and the drawn grid on a page image and a PDF page
// (cell texts inside their cells by pdftotext, lines and backgrounds as
// pixels, both outputs alike).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>

#include "core/form_position.h"
#include "core/grid_format.h"
#include "form_job_fixture.h"
#include "forms/field_overrides.h"
#include "forms/form_draw.h"
#include "forms/item_values.h"
#include "support/page_bitmap.h"
#include "support/page_raster.h"
#include "support/pdf_words.h"
#include "support/sample_form.h"

using namespace form;

namespace {

// The member order matters, because the grids below use positional initialisers: {"#,##0", 1600,
// 1, 0, 100, 0, 1, 20} is alignment 1, font 0, size 100, not bold, italic, with an inset of 2 mm.
struct Column {
    std::string mask;
    int32_t width = 1500; // twips
    int alignment = 0;
    int font = 0, size = 100, bold = 0, italic = 0;
    int inset = 0; // 0.1 mm
};

// One grid in readable form; specText() turns it into the item's text. With vertical set to 1 the
// columns run down the page.
struct Spec {
    std::string name;
    int rows = 5;
    std::vector<Column> columns;
    int outer = 2, rowLine = 1, columnLine = 1;
    int flags = 0, vertical = 0;
};

// The grid's definition as tab-separated fields whose positions carry the meaning: name and
// counts, five fields per column, six for lines and flags, ten more per column, then the insets.
// Three columns make 3 + 15 + 6 + 30 + 3 = 57 fields; one left out shifts those after it.
std::string specText(const Spec &s) {
    auto n = [](auto v) { return std::to_string(v); };
    std::string t = s.name + "\t" + n(s.columns.size()) + "\t" + n(s.rows);
    for (const Column &c : s.columns) t += "\t" + c.mask + "\t" + n(c.width) + "\t" + n(c.alignment) + "\t0\t0";
    t += "\t" + n(s.outer) + "\t" + n(s.rowLine) + "\t" + n(s.columnLine) + "\t0\t" + n(s.flags) + "\t" +
         n(s.vertical);
    int k = 0;
    // Italic is written before bold here, the reverse of their order in Column.
    for (const Column &c : s.columns)
        t += "\tcol" + n(++k) + "\t" + n(c.font) + "\t" + n(c.size) + "\t100\t" + n(c.italic) + "\t" +
             n(c.bold) + "\t0\t128\t128\t0";
    for (const Column &c : s.columns) t += "\t" + n(c.inset);
    return t;
}

int32_t specWidth(const Spec &s) {
    int32_t w = 0;
    for (const Column &c : s.columns) w += c.width;
    return w;
}

// A grid item: fontIndex -1 draws with the column fonts.
fb::Item gridItem(const Spec &s, int32_t x, int32_t y, int32_t h, int fontIndex, uint32_t colour = 0) {
    // A vertical grid swaps the two extents: h is spread over its rows across the page, and the
    // column widths add up downwards. TALL becomes 1500 wide, three strips of 500, and 3000 high.
    const int32_t w = s.vertical == 1 ? h : specWidth(s);
    const int32_t height = s.vertical == 1 ? specWidth(s) : h;
    return fb::item(KIND_GRID)
        .withText(specText(s))
        .i32(GRID_X, x)
        .i32(GRID_Y, y)
        .i32(GRID_WIDTH, w)
        .i32(GRID_HEIGHT, height)
        .i16(GRID_FONT_INDEX, fontIndex)
        .i16(GRID_FONT_SIZE, 100)
        .i16(GRID_FONT_WIDTH, 100)
        .u8(GRID_CHAR_PITCH, 128)
        .i32(GRID_TEXT_COLOUR, colour)
        .i32(GRID_BACKGROUND_COLOUR, 0xFFFFFF);
}

// In twips, 10 mm; used for both the left and the top margin.
constexpr int32_t MARGIN = 567;

// Drawn 1500 high in five rows, so each row takes 300 twips. The columns end at 2000, 3200 and
// 4700 from the grid's left edge.
const Spec ITEMS{"ITEMS", 5, {{"@@@@@@@@@@", 2000}, {"#,##0", 1200, 1}, {"&&&&&&", 1500, 2}}};
const Spec PRICES{"PRICES",
                  4,
                  {{"@@@@@@@@", 2000, 0, 0, 120, 1}, {"#,##0", 1600, 1, 0, 100, 0, 1, 20}},
                  3,
                  1,
                  1,
                  spec::FLAG_USED_ROWS | spec::FLAG_3D};
const Spec TALL{"TALL", 3, {{"@@@@@", 1500}, {"@@@@@", 1500}}, 1, 1, 1, 0, 1};

// ITEMS draws with form font 0, the other two grids with their column fonts. The positions here
// are repeated in CELLS and in the pixel checks, so a grid moved here has to be moved there too.
fb::Form gridForm() {
    fb::Form f;
    f.version = 801;
    f.fonts = {fb::Font{0, 0, fb::toCodePage932("ＭＳ ゴシック")}};
    fb::Section s;
    s.name = "MAIN";
    s.marginLeft = MARGIN;
    s.marginTop = MARGIN;
    s.items = {gridItem(ITEMS, 500, 500, 1500, 0), gridItem(PRICES, 500, 3000, 1600, -1, 0x800000),
               gridItem(TALL, 6500, 3000, 1500, -1)};
    f.sections = {s};
    return f;
}

class GridItems : public FormJobTest {
protected:
    int32_t started(int32_t kind, bool utf8 = false) {
        // The name counts the handles before open() adds this one. finished() returns it, so it
        // belongs to the job started last.
        lastOutput = path("out" + std::to_string(handles.size()));
        const int32_t h = open(kind);
        if (utf8) {
            // Set before the form and the rows, because the mode decides how the strings passed
            // later are read.
            EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
        }
        EXPECT_EQ(kbSetForm(h, write(gridForm(), "grid.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "grid", kind == DEVICE_PDF ? nullptr : path("page.png").c_str()), 0);
        return h;
    }
    std::string finished(int32_t h) {
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        // The handle is closed and must leave the fixture's list of open jobs.
        handles.erase(std::find(handles.begin(), handles.end(), h));
        return lastOutput;
    }
    // Index of grid n (from 0) in the kind's array.
    static int32_t gridIndex(int n) { return fb::itemIndexes(gridForm().sections[0])[static_cast<size_t>(n)]; }
    // The index is a position in the layout's grid array, as gridIndex() gives it, and must belong
    // to an existing grid.
    const GridValueSlot &slot(int32_t h, int32_t index) { return *gridValueSlot(job(h).formLayouts[0], index); }
    std::string row(int32_t h, int32_t index, int r) {
        const char *t = slot(h, index).rowText[r - 1];
        return t ? t : "<none>";
    }
    // ITEMS row 2 and PRICES rows 3 and 4 stay empty on purpose for the pixel checks. Colours are
    // given with red in the low byte: 0x00FFFF shows as yellow, pixel 0xFFFF00, and 0x0000FF as
    // red, pixel 0xFF0000.
    void fill(int32_t h) {
        EXPECT_EQ(kbSetFieldGrid(h, "ITEMS", 1, "Pencil,1200,A1"), 0);
        EXPECT_EQ(kbSetFieldGrid(h, "ITEMS", 3, "Eraser,35,B22"), 0);
        EXPECT_EQ(kbSetFieldGrid(h, "PRICES", 1, "Paper,980"), 0);
        EXPECT_EQ(kbSetFieldGrid(h, "PRICES", 2, "Ink,4500"), 0);
        EXPECT_EQ(kbSetFieldGrid(h, "TALL", 1, "North,East"), 0);
        EXPECT_EQ(kbSetFieldLong(h, "ITEMS@R3C2", KB_FIELD_BACKGROUND, 0x00FFFF), 0);
        EXPECT_EQ(kbSetFieldLong(h, "PRICES@R2", KB_FIELD_TEXT_COLOUR, 0x0000FF), 0);
        EXPECT_EQ(kbSetFieldLong(h, "PRICES@R2C1", KB_FIELD_SIZE, 160), 0);
    }
    std::string lastOutput;
};

// Cells are stored joined by \a. The ten @ pad "Pen" on the left to ten characters, #,##0 turns
// 1234 into "1,234" and a missing value into a 0 in five places, and the & column keeps its text
// unpadded. A value too long for its mask empties its own cell while the others are stored. A
// 31-character name is an argument error, not an unknown field.
TEST_F(GridItems, RowsAreFormattedByTheirColumnMasks) {
    const int32_t h = started(DEVICE_PNG);
    struct Case {
        const char *name;
        int row;
        const char *text;
        int result;
        const char *stored; // row 1..n of grid 0 ("ITEMS"); null: unchanged
    } cases[] = {
        {"ITEMS", 1, "Pen,1234,AB", 0, "       Pen\a1,234\aAB"},
        {"ITEMS", 1, "Pen", 0, "       Pen\a    0\a"},
        {"ITEMS", 2, nullptr, 0, "          \a    0\a"},
        {"ITEMS", 1, "Pen,123456,AB", -72, nullptr},
        {"ITEMS", 1, "A very long name,5,X", -72, "\a    5\aX"},
        {"ITEMS", 5, "Last,1,", 0, nullptr},
        {"ITEMS", 6, "Beyond", -2, nullptr},
        {"ITEMS", 0, "Zero", -2, nullptr},
        {"ITEMS", 101, "Far", -2, nullptr},
        {"NOPE", 1, "x", -70, nullptr},
        {"", 1, "x", -2, nullptr},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", 1, "x", -2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(c.row));
        EXPECT_EQ(kbSetFieldGrid(h, c.name, c.row, c.text), c.result);
        // Compared right after the call, since later cases write to the same row.
        if (c.stored) {
            EXPECT_EQ(row(h, 0, c.row), c.stored);
        }
    }
    EXPECT_EQ(kbSetFieldGrid(h, nullptr, 1, "x"), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFieldGrid(99999, "ITEMS", 1, "x"), KB_ERR_BAD_HANDLE);

    // With truncation on, the long cell is cut instead of emptied.
    EXPECT_EQ(kbSetLong(h, KB_LONG_TRUNCATE_VALUES, 1), 0);
    // The result still reports the long value although its first ten characters are now kept.
    EXPECT_EQ(kbSetFieldGrid(h, "ITEMS", 1, "A very long name,5,X"), KB_ERR_VALUE_TOO_LONG);
    EXPECT_EQ(row(h, 0, 1), "A very lon\a    5\aX");

    // A UTF-16 row replaces the code-page row and the other way round.
    const std::u16string name = u"ITEMS", text = u"Wide,7,W";
    // The casts are needed because the interface takes UTF-16 as uint16_t; c_str() supplies the
    // closing zero.
    EXPECT_EQ(kbSetFieldGridW(h, reinterpret_cast<const uint16_t *>(name.c_str()), 1,
                              reinterpret_cast<const uint16_t *>(text.c_str())),
              0);
    // A row has a code-page text or a UTF-16 text, not both. If the old one stayed, the drawing
    // could not tell which is current.
    EXPECT_EQ(slot(h, 0).rowText[0], nullptr);
    ASSERT_NE(slot(h, 0).rowTextW[0], nullptr);
    EXPECT_EQ(std::u16string(slot(h, 0).rowTextW[0]), u"      Wide\a    7\aW");
    EXPECT_EQ(kbSetFieldGrid(h, "ITEMS", 1, "Back,8,B"), 0);
    EXPECT_EQ(slot(h, 0).rowTextW[0], nullptr);
    EXPECT_EQ(row(h, 0, 1), "      Back\a    8\aB");

    // The field separator is string setting 4.
    EXPECT_EQ(kbSetString(h, KB_STRING_FIELD_SEPARATOR, ";"), 0);
    // With ; as separator the comma is ordinary text, so "a,b" lands in the first cell, padded by
    // seven blanks.
    EXPECT_EQ(kbSetFieldGrid(h, "ITEMS", 4, "a,b;9;c"), 0);
    EXPECT_EQ(row(h, 0, 4), "       a,b\a    9\ac");

    // The page's rows end with the page.
    EXPECT_EQ(kbEndPage(h), 0);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(slot(h, 0).rowText[r - 1], nullptr);
}

// A loaded form is not enough: rows and overrides belong to a page and are refused until
// kbStartDoc().
TEST_F(GridItems, RowsNeedAStartedDocument) {
    const int32_t h = open(DEVICE_PNG);
    ASSERT_EQ(kbSetForm(h, write(gridForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(kbSetFieldGrid(h, "ITEMS", 1, "x"), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbSetFieldLong(h, "ITEMS", KB_FIELD_BOLD, 1), KB_ERR_NO_DOCUMENT);
}

TEST_F(GridItems, Utf8RowsAreStoredAsUtf16) {
    const int32_t h = started(DEVICE_PNG, true);
    // The byte-string call is used here, but in UTF-8 mode the row goes to the UTF-16 side and the
    // code-page side stays empty.
    EXPECT_EQ(kbSetFieldGrid(h, "ITEMS", 2, "鉛筆,3,あ"), 0);
    EXPECT_EQ(slot(h, 0).rowText[1], nullptr);
    ASSERT_NE(slot(h, 0).rowTextW[1], nullptr);
    // The fill mask counts bytes of the code page: 鉛筆 takes four of ten.
    EXPECT_EQ(std::u16string(slot(h, 0).rowTextW[1]), u"      鉛筆\a    3\aあ");
}

// The first cases try the ends of the value ranges: size 2000 passes, 0 and 2001 do not, and
// properties 0 and 11 are unknown. In a cell name R and C may come in either order and case, and a
// letter may lack its digits. Digits before the letter, a foreign letter, a second R after digits
// or ten digits make the field unknown (-70).
TEST_F(GridItems, OverridesByNameAndCellName) {
    const int32_t h = started(DEVICE_PNG);
    struct Case {
        const char *name;
        int property, value, result;
    } cases[] = {
        {"ITEMS", KB_FIELD_SIZE, 2000, 0},
        {"ITEMS", KB_FIELD_SIZE, 2001, -2},
        {"ITEMS", KB_FIELD_SIZE, 0, -2},
        {"ITEMS", KB_FIELD_BOLD, 2, -2},
        {"ITEMS", KB_FIELD_ALIGNMENT, 4, -2},
        {"ITEMS", KB_FIELD_RULE1, 7, 0},
        {"ITEMS", KB_FIELD_RULE2, 8, -2},
        {"ITEMS", KB_FIELD_RULE_OFFSET, -50, 0},
        {"ITEMS", KB_FIELD_RULE_OFFSET, 51, -2},
        {"ITEMS", 0, 0, -2},
        {"ITEMS", 11, 0, -2},
        {"ITEMS@R2C3", KB_FIELD_TEXT_COLOUR, 0xFF, 0},
        {"ITEMS@c3r2", KB_FIELD_TEXT_COLOUR, 0xFF, 0},
        {"ITEMS@R2", KB_FIELD_TEXT_COLOUR, 0xFF, 0},
        {"ITEMS@", KB_FIELD_TEXT_COLOUR, 0xFF, 0},
        {"ITEMS@12", KB_FIELD_TEXT_COLOUR, 0xFF, 0},
        {"ITEMS@2R", KB_FIELD_TEXT_COLOUR, 0xFF, -70},
        {"ITEMS@R2X", KB_FIELD_TEXT_COLOUR, 0xFF, -70},
        {"ITEMS@R1R2", KB_FIELD_TEXT_COLOUR, 0xFF, -70},
        {"ITEMS@RR2", KB_FIELD_TEXT_COLOUR, 0xFF, 0},
        {"ITEMS@R1234567890", KB_FIELD_TEXT_COLOUR, 0xFF, -70},
        {"NOPE@R1", KB_FIELD_TEXT_COLOUR, 0xFF, -70},
        {"", KB_FIELD_TEXT_COLOUR, 0, -2},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNO", KB_FIELD_TEXT_COLOUR, 0, -2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kbSetFieldLong(h, c.name, c.property, c.value), c.result) << c.name << " " << c.property;

    std::string base;
    // Start values that no successful parse below leaves in place, so a number that was not set
    // would show.
    int32_t row = -1, column = -1;
    EXPECT_EQ(parseGridCellName("G@C3R12", base, row, column), 0);
    EXPECT_EQ(base, "G");
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(parseGridCellName("G@R5C", base, row, column), 0) << "a letter without digits";
    EXPECT_EQ(row, 5);
    // A part left out comes back as 0, which stands for no particular row or column.
    EXPECT_EQ(column, 0);
    EXPECT_EQ(parseGridCellName("G@R5R", base, row, column), -1) << "a letter again after its digits";

    // The first override that applies to a cell and property is the one used.
    clearFieldOverrides(h);
    EXPECT_EQ(kbSetFieldLong(h, "PRICES", KB_FIELD_TEXT_COLOUR, 0x0000FF), 0);
    EXPECT_EQ(kbSetFieldLong(h, "PRICES@R2C1", KB_FIELD_TEXT_COLOUR, 0xFF0000), 0);
    EXPECT_EQ(kbSetFieldLong(h, "PRICES@R3", KB_FIELD_BOLD, 1), 0);
    int32_t v = 0;
    // Both the grid-wide colour and the one for R2C1 apply to this cell; the earlier call wins,
    // although the later one is more specific. The arguments are column, then row, the reverse of
    // parseGridCellName().
    EXPECT_EQ(findFieldOverride(h, KIND_GRID, KB_FIELD_TEXT_COLOUR, gridIndex(1), 1, 2, &v), 0);
    EXPECT_EQ(v, 0x0000FF);
    // An override for row 3 holds in any column: row 3 is found for column 2, while row 4 of the
    // same column is not.
    EXPECT_EQ(findFieldOverride(h, KIND_GRID, KB_FIELD_BOLD, gridIndex(1), 2, 3, &v), 0);
    EXPECT_EQ(findFieldOverride(h, KIND_GRID, KB_FIELD_BOLD, gridIndex(1), 2, 4, &v), -1);
    EXPECT_EQ(findFieldOverride(h, KIND_GRID, KB_FIELD_BOLD, gridIndex(0), 2, 3, &v), -1) << "another grid";
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(findFieldOverride(h, KIND_GRID, KB_FIELD_TEXT_COLOUR, gridIndex(1), 1, 2, &v), -1)
        << "ended with the page";
}

// ---- drawn grids -------------------------------------------------------------

using kbtest::Box;
using kbtest::Raster;

Raster renderPdf(const std::string &pdf, int dpi) { return kbtest::renderPdfPage(pdf, dpi); }

using Word = kbtest::PdfWord;
using kbtest::pdfWords;

// The bounding box of the dots in `in` that are neither white, the yellow
// background override, nor a grey of raised lines.
Box textInk(const Raster &r, const Box &in) {
    // White counts as a light grey here, so the one test removes it along with the frame greys:
    // 0x808080 is left out, while 0x202020, red and dark blue count as ink. Dark greys stay in
    // because the edges of black letters are smoothed.
    return kbtest::boxWhere(r, in, [&](int x, int y) {
        const uint32_t p = r.at(x, y) & 0xFFFFFF;
        const uint32_t r8 = p >> 16, g8 = (p >> 8) & 0xFF, b8 = p & 0xFF;
        return !(p == 0xFFFF00 || (r8 == g8 && g8 == b8 && r8 >= 0x40));
    });
}

// A cell's box in twips of the page.
struct Cell {
    const char *text;
    // Worked out by hand from ITEMS and PRICES: row 3 of ITEMS starts at 500 + 2 * 300 = 1100, row
    // 2 of PRICES at 3000 + 400 = 3400, each plus the margin.
    int32_t x, y, w, h;
};

// Where the filled cells lie: grid origin + margins, rows of height / rows.
const Cell CELLS[] = {
    {"Pencil", MARGIN + 500, MARGIN + 500, 2000, 300}, {"1,200", MARGIN + 2500, MARGIN + 500, 1200, 300},
    {"A1", MARGIN + 3700, MARGIN + 500, 1500, 300},    {"Eraser", MARGIN + 500, MARGIN + 1100, 2000, 300},
    {"35", MARGIN + 2500, MARGIN + 1100, 1200, 300},   {"B22", MARGIN + 3700, MARGIN + 1100, 1500, 300},
    {"Paper", MARGIN + 500, MARGIN + 3000, 2000, 400}, {"980", MARGIN + 2500, MARGIN + 3000, 1600, 400},
    {"Ink", MARGIN + 500, MARGIN + 3400, 2000, 400},   {"4,500", MARGIN + 2500, MARGIN + 3400, 1600, 400},
};

TEST_F(GridItems, PdfCellTextsLieInsideTheirCells) {
    const int32_t h = started(DEVICE_PDF, true);
    fill(h);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    const std::vector<Word> words = pdfWords(finished(h));
    ASSERT_FALSE(words.empty());
    for (const Cell &c : CELLS) {
        SCOPED_TRACE(c.text);
        // pdftotext reports points, 20 twips each: the "Pencil" cell runs from 1067 / 20 = 53.35
        // to 153.35 across.
        const double left = c.x / 20.0, top = c.y / 20.0, right = left + c.w / 20.0, bottom = top + c.h / 20.0;
        std::string text;
        for (const Word &w : words) {
            // A word belongs to the cell that holds its centre. One that runs over an edge is
            // still found this way and then fails the edge checks, instead of going unnoticed.
            const double cx = (w.xMin + w.xMax) / 2, cy = (w.yMin + w.yMax) / 2;
            if (cx < left || cx > right || cy < top || cy > bottom) continue;
            // Joined, because pdftotext may split one cell's text into several words.
            text += w.text;
            EXPECT_GE(w.xMin, left - 0.5) << w.text;
            // pdftotext counts a character's advance, a little wider than its ink.
            EXPECT_LE(w.xMax, right + 5) << w.text;
        }
        EXPECT_EQ(text, c.text);
    }
    // A right-aligned number ends at its cell's right edge.
    const auto find = [&](const char *t) {
        return *std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == t; });
    };
    // 3700 is the right edge of column 2: 500 + 2000 + 1200. The gap allowed is 6 points.
    EXPECT_LT((MARGIN + 3700) / 20.0 - find("1,200").xMax, 6);
    // The vertical grid's row 1 is its rightmost strip.
    const Word north = find("North");
    // TALL starts at 6500 and is 1500 wide, so of its three strips the rightmost begins at 6500 +
    // 1000.
    EXPECT_GT(north.xMin, (MARGIN + 6500 + 1000) / 20.0 - 1);
    // Its column is 1500 twips long, 75 points; the limit of 80 leaves 5 for the character
    // advance, as above.
    EXPECT_LT(north.yMax - north.yMin, 0.0 + 1600 / 20.0);
    EXPECT_GT(north.yMax - north.yMin, north.xMax - north.xMin) << "set at 270 degrees";
}

TEST_F(GridItems, PageImageAndPdfDrawTheSameGrid) {
    const int32_t png = started(DEVICE_PNG, true);
    fill(png);
    ASSERT_EQ(kbDrawForm(png, KB_DRAW_ALL), 0);
    // Read before kbEndPage(), while the job still holds the page it has drawn.
    PageBitmap b = readPageBitmap(job(png));
    Raster page{b.width, b.height, std::move(b.pixels)};
    const JobContext &image = job(png);
    // Both take twips from inside the margins, which the job's origin supplies; CELLS includes the
    // margin, so it is subtracted there.
    auto dx = [&](int32_t twips) { return formToDeviceX(image, twips); };
    auto dy = [&](int32_t twips) { return formToDeviceY(image, twips); };

    // The background override fills row 3, column 2 of ITEMS in yellow.
    const int cx = dx(2500 + 600), cy = dy(500 + 750);
    EXPECT_EQ(page.at(cx, cy) & 0xFFFFFF, 0xFFFF00u) << std::hex << page.at(cx, cy);
    EXPECT_EQ(page.at(dx(2500 + 600), dy(500 + 350)), 0xFFFFFFu) << "row 2 keeps its white";
    // ITEMS' outer frame (code 2: two dots) and a row line in the text colour.
    EXPECT_EQ(page.at(dx(500), dy(1200)), 0u);
    // 800 is the line between rows 1 and 2, at 500 + 300.
    EXPECT_EQ(page.at(dx(1000), dy(800)), 0u);
    // PRICES: raised lines down to its second row only, with the green band (code 3 is plain; check grey).
    bool shaded = false;
    // A raised line consists of strips in different greys, so a few dots on each side of the
    // grid's top edge are searched for either grey.
    for (int y = dy(3000) - 8; y <= dy(3000) + 8; ++y)
        shaded |= page.at(dx(1500), y) == 0x808080u || page.at(dx(1500), y) == 0xC0C0C0u;
    EXPECT_TRUE(shaded) << "raised frame strips";
    bool below = false;
    // The values end with row 2, at 3000 + 800. The scan covers row 4 down to the grid's lower
    // edge, where the frame would be if the unused rows were drawn.
    for (int y = dy(3000 + 1200); y <= dy(3000 + 1600); ++y) below |= page.at(dx(1500), y) != 0xFFFFFFu;
    EXPECT_FALSE(below) << "no lines below the last row holding a value";
    // Row 2's override colour reaches its text: some red in the cell.
    bool red = false;
    for (int y = dy(3400); y < dy(3800); ++y)
        for (int x = dx(500); x < dx(2500); ++x) red |= page.at(x, y) == 0xFF0000u;
    EXPECT_TRUE(red);

    // The cells in dots, taken before another job may move this one's context.
    std::vector<Box> cells;
    // Three dots are taken off each side to keep the cell lines out of the ink boxes.
    for (const Cell &c : CELLS)
        cells.push_back({dx(c.x - MARGIN) + 3, dy(c.y - MARGIN) + 3, dx(c.x - MARGIN + c.w) - 3,
                         dy(c.y - MARGIN + c.h) - 3});

    // The resolution at which the PDF page comes out as wide as the image: 793 dots for 11906
    // twips give 95.9, rounded to 96. The dot positions worked out on the image then hold for the
    // PDF as well.
    const int dpi = static_cast<int>(page.width * 1440.0 / 11906 + 0.5);
    const int32_t pdfJob = started(DEVICE_PDF, true);
    fill(pdfJob);
    ASSERT_EQ(kbDrawForm(pdfJob, KB_DRAW_ALL), 0);
    const Raster pdf = renderPdf(finished(pdfJob), dpi);
    ASSERT_NEAR(pdf.width, page.width, 1);
    // The same text ink in every filled cell on both, inside the cell.
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(CELLS[i].text);
        const Box &cell = cells[i];
        const Box a = textInk(page, cell), p = textInk(pdf, cell);
        // Checked first, because two empty boxes would agree without any text having been drawn.
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(p.empty());
        // Three dots of difference are allowed, as two different renderers place and smooth the
        // glyphs.
        EXPECT_NEAR(a.left, p.left, 3);
        EXPECT_NEAR(a.right, p.right, 3);
        EXPECT_NEAR(a.top, p.top, 3);
        EXPECT_NEAR(a.bottom, p.bottom, 3);
    }
    EXPECT_EQ(pdf.at(cx, cy) & 0xFFFFFF, 0xFFFF00u) << std::hex << pdf.at(cx, cy);
}

TEST_F(GridItems, GridsWithoutColumnsOrValuesDrawNoLines) {
    fb::Form f = gridForm();
    Spec none = ITEMS;
    none.name = "NONE";
    // No columns also means a total width of 0.
    none.columns.clear();
    Spec unused = PRICES;
    unused.name = "UNUSED";
    // The mask #,##0 would turn the empty field into a 0, which is a value. With a text mask the
    // row stays blank, and since UNUSED keeps PRICES' FLAG_USED_ROWS, no row is left to draw lines
    // for.
    unused.columns[1].mask = "@@@@";
    f.sections[0].items = {gridItem(none, 500, 500, 1500, 0), gridItem(unused, 500, 3000, 1600, -1)};
    const int32_t h = open(DEVICE_PNG);
    ASSERT_EQ(kbSetForm(h, write(f, "empty.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "empty", path("empty.png").c_str()), 0);
    // Two cells of one blank each: a row that was set but holds nothing visible.
    EXPECT_EQ(kbSetFieldGrid(h, "UNUSED", 1, " , "), 0);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    PageBitmap b = readPageBitmap(job(h));
    // The top byte is not part of the colour, so it is masked off before comparing with white.
    EXPECT_TRUE(
        std::all_of(b.pixels.begin(), b.pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }));
}

} // namespace
