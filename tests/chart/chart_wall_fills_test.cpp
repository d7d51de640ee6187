// The walls of the 3D bar charts in one fill per chart across the fill
// classes, on a page image, a PDF page and a printer's page: a code that
// names no fill leaves its wall hollow on all three, hatches lie on the
// background colour asked for on all three, the floor of a 3D vertical bar
// chart shows that colour and its brush origin, and the page image and the
// PDF page agree where both draw the fill alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kbrapi101.h"
#include "platform/win.h"
#include "support/page_agreement.h"

namespace {

using agreement::Box;
using agreement::Raster;

constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0xFF0000, YELLOW = 0xFFFF00, GREY = 0x808080;

// How a cell's walls are checked beyond the rules every cell keeps.
enum class Expect {
    Hollow,    // as the chart of fill code 0 on every output
    AsThePdf,  // the same dots and colours on the page image and the PDF page
    TwoColour, // hatch and pattern: red lines on yellow, on both outputs
    Gradient,  // red at the floor's left end to blue at its right, once
    Drawn,     // textures and gradients: filled, in colours of their own
};

struct Cell {
    int32_t type;
    int32_t code;
    Expect expect;
};

constexpr int32_t V3D = KB_CHART_VERTICAL_BARS_3D, H3D = KB_CHART_HORIZONTAL_BARS_3D;

// The first cell of each kind is its hollow reference.
const Cell kCells[] = {
    {V3D, 0, Expect::Hollow},    {V3D, 1, Expect::AsThePdf},   {V3D, 3, Expect::AsThePdf},
    {V3D, 6, Expect::TwoColour}, {V3D, 20, Expect::TwoColour}, {V3D, 40, Expect::Hollow},
    {V3D, 100, Expect::Hollow},  {V3D, 102, Expect::Gradient}, {V3D, 210, Expect::Drawn},
    {V3D, 249, Expect::Hollow},  {V3D, 300, Expect::Hollow},   {H3D, 0, Expect::Hollow},
    {H3D, 40, Expect::Hollow},   {H3D, 300, Expect::Hollow},   {H3D, 11, Expect::TwoColour},
    {H3D, 310, Expect::Drawn},
};

// Red lines on yellow; a gradient from red to blue along the width.
std::string plotFill(int32_t code) { return std::to_string(code) + ",255,65535,0,0,0,2,50,255,16711680,1"; }

// Without items the walls recede beyond the chart's box, up and to the right
// by up to a quarter of it: the charts stand well apart.
constexpr int32_t kSide = 3800, kPitch = 5000, kReach = 600; // 0.01 mm

struct Place {
    int32_t x, y;
};
Place placeOf(size_t i) {
    return {500 + static_cast<int32_t>(i % 4) * kPitch, 1000 + static_cast<int32_t>(i / 4) * kPitch};
}

// One series of value 0 and no items: the walls alone, as wide as the box
// allows, no bar before them.
void drawCells(int32_t handle) {
    for (size_t i = 0; i < std::size(kCells); ++i) {
        const Cell &c = kCells[i];
        const Place p = placeOf(i);
        const std::string options = "0,100,20,0,,0," + plotFill(c.code) + "," + plotFill(c.code);
        EXPECT_EQ(kbDrawGraph(handle, c.type, p.x, p.y, kSide, kSide, "0", ",9,,9,,9", options.c_str(),
                              "S,16711680,16777215,0,1,0,0", nullptr),
                  0)
            << c.code;
    }
}

Box cellBox(size_t i, int dpi) {
    const Place p = placeOf(i);
    auto dots = [dpi](int32_t v) { return static_cast<int>(std::lround(v * dpi / 2540.0)); };
    return {dots(p.x) - 2, dots(p.y - kReach), dots(p.x + kSide + kReach), dots(p.y + kSide) + 2};
}

bool near(uint32_t a, uint32_t b, int by = 40) { return agreement::colourGap(a, b) <= by; }

bool dark(uint32_t v) { return agreement::colourGap(v, BLACK) <= 48; }

long count(const Raster &r, const Box &b, bool (*test)(uint32_t)) {
    long n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) n += test(r.at(x, y));
    return n;
}

long countNear(const Raster &r, const Box &b, uint32_t colour, int by = 40) {
    long n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) n += near(r.at(x, y), colour, by);
    return n;
}

// The plot of a 3D chart in a cell: its x axis (the lowest of the longest
// black rows, which the floor's front edge shares) and the floor above it,
// up to the back wall's lower edge (the first black dot up the middle).
struct Floor {
    int left = 0, right = 0, bottom = 0, top = 0;
};
Floor findFloor(const Raster &r, const Box &cell) {
    auto longestRun = [&](int y, int *end) {
        int best = 0;
        for (int x = cell.left, run = 0; x < cell.right; ++x) {
            run = r.at(x, y) == BLACK ? run + 1 : 0;
            if (run > best) {
                best = run;
                *end = x;
            }
        }
        return best;
    };
    int best = 0, end = 0;
    for (int y = cell.top; y < cell.bottom; ++y) best = std::max(best, longestRun(y, &end));
    Floor f;
    for (int y = cell.top; y < cell.bottom; ++y) {
        const int run = longestRun(y, &end);
        if (run > 0 && run >= best - 1) f = {end - run + 1, end, y, y};
    }
    const int mid = (f.left + f.right) / 2;
    for (int y = f.bottom - 1; y > cell.top; --y)
        if (r.at(mid, y) == BLACK) {
            f.top = y;
            break;
        }
    return f;
}

// The dots of the floor's middle row between its two slanting edges, found
// from the middle of the x axis outwards.
std::vector<uint32_t> floorRow(const Raster &r, const Floor &f) {
    const int y = (f.top + f.bottom) / 2, mid = (f.left + f.right) / 2;
    int left = mid, right = mid;
    while (left > 0 && r.at(left - 1, y) != BLACK) --left;
    while (right + 1 < r.width && r.at(right + 1, y) != BLACK) ++right;
    std::vector<uint32_t> row;
    for (int x = left; x <= right; ++x) row.push_back(r.at(x, y));
    return row;
}

// Inside the floor, two dots clear of its edges.
Box floorInside(const Floor &f) {
    const int depth = f.bottom - f.top;
    return {f.left + depth * 2, f.top + 2, f.right - 2, f.bottom - 1};
}

// The fewest dots by which the picture in `box` differs from the one in
// `ref` moved by up to two dots each way.
long leastDifference(const Raster &r, const Box &box, const Box &ref) {
    long least = -1;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            long differing = 0;
            for (int y = 2; y < box.bottom - box.top - 2; ++y)
                for (int x = 2; x < box.right - box.left - 2; ++x)
                    differing += r.at(box.left + x, box.top + y) != r.at(ref.left + x + dx, ref.top + y + dy);
            if (least < 0 || differing < least) least = differing;
        }
    return least;
}

int channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); }

// The page as a printer job draws it on the virtual printer, rendered at dpi.
Raster printerPage(const std::string &folder, const std::string &form, int dpi) {
    win::HDC printer = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    EXPECT_NE(printer, nullptr);
    const std::string pdf = folder + "/printer.pdf";
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printer), 0, 0, 0, nullptr);
    EXPECT_GT(h, 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
    EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(kbStartDoc(h, "walls", pdf.c_str()), 0);
    drawCells(h);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    win::DeleteDC(printer);
    return agreement::readers().front().render(pdf, dpi);
}

class ChartWallFills : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new agreement::Folder("kbwalls");
        agreement::Scene scene;
        scene.name = "walls";
        // Version 801: the page image draws every fill itself (older forms
        // draw in direct mode, folded as on PDF pages).
        scene.form = fb::onePage(801);
        // 144 dpi page image: both outputs lay the charts out in the same dots.
        scene.zoom = 150;
        scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0); };
        scene.draw = drawCells;
        out_ = new agreement::Outputs(agreement::drawScene(scene, folder_->path()));
        pdf_ = new Raster(agreement::readers().front().render(out_->pdf, out_->dpi));
        agreement::writeComparison(out_->image, *pdf_, folder_->file("walls.compare.ppm"));
    }
    static void TearDownTestSuite() {
        delete printer_;
        delete pdf_;
        delete out_;
        delete folder_;
    }
    // The printer's page, drawn by the tests that look at it.
    static const Raster &printer() {
        if (!printer_)
            printer_ = new Raster(printerPage(folder_->path(), folder_->file("walls.frm"), out_->dpi));
        return *printer_;
    }
    static size_t referenceOf(size_t i) {
        for (size_t j = 0; j < std::size(kCells); ++j)
            if (kCells[j].type == kCells[i].type) return j;
        return i;
    }

    static agreement::Folder *folder_;
    static agreement::Outputs *out_;
    static Raster *pdf_, *printer_;
};

agreement::Folder *ChartWallFills::folder_ = nullptr;
agreement::Outputs *ChartWallFills::out_ = nullptr;
Raster *ChartWallFills::pdf_ = nullptr;
Raster *ChartWallFills::printer_ = nullptr;

TEST_F(ChartWallFills, NoWallIsBlackAndCodesThatNameNoFillLeaveTheWallsHollow) {
    ASSERT_GT(out_->dpi, 0);
    const Raster &onPrinter = printer();
    const std::pair<const char *, const Raster *> outputs[] = {
        {"page image", &out_->image}, {"PDF page", pdf_}, {"printer", &onPrinter}};
    for (size_t i = 0; i < std::size(kCells); ++i) {
        SCOPED_TRACE("code " + std::to_string(kCells[i].code) + ", kind " + std::to_string(kCells[i].type));
        const Box box = cellBox(i, out_->dpi), ref = cellBox(referenceOf(i), out_->dpi);
        const long area = static_cast<long>(box.right - box.left) * (box.bottom - box.top);
        // Outlines and grid lines only: a black wall covers a fifth of the
        // box and more.
        for (const auto &[name, r] : outputs) EXPECT_LT(count(*r, box, dark), area / 20) << name;
        if (kCells[i].expect != Expect::Hollow) continue;
        // The page image: dot for dot the chart of code 0, wherever within a
        // dot or two the cells' rounding puts it.
        EXPECT_EQ(leastDifference(out_->image, box, ref), 0);
        for (const auto &[name, r] : outputs) {
            const long lines = count(*r, ref, dark);
            EXPECT_NEAR(count(*r, box, dark), lines, lines / 10 + 20) << name;
            // Nothing of the fill colours.
            EXPECT_LT(countNear(*r, box, RED) + countNear(*r, box, YELLOW), 10) << name;
        }
    }
}

TEST_F(ChartWallFills, TheFloorTakesTheBackgroundColourAskedFor) {
    for (size_t i = 0; i < std::size(kCells); ++i) {
        if (kCells[i].type != V3D || kCells[i].expect != Expect::TwoColour) continue;
        SCOPED_TRACE("code " + std::to_string(kCells[i].code));
        for (const Raster *r : {&out_->image, pdf_}) {
            const Floor f = findFloor(*r, cellBox(i, out_->dpi));
            ASSERT_GT(f.bottom - f.top, 8) << "a floor deep enough to look into";
            const Box inside = floorInside(f);
            const long dots = static_cast<long>(inside.right - inside.left) * (inside.bottom - inside.top);
            EXPECT_GT(countNear(*r, inside, YELLOW), dots / 4) << (r == pdf_ ? "PDF" : "page image");
            EXPECT_GT(countNear(*r, inside, RED), dots / 20) << (r == pdf_ ? "PDF" : "page image");
            EXPECT_EQ(countNear(*r, inside, WHITE, 24), 0) << (r == pdf_ ? "PDF" : "page image");
        }
    }
}

// Hatches and patterns of every wall over the yellow asked for, also on the
// printer, whose page comes as a picture of its own resolution: its red
// lines on yellow blend to orange there, on white they would blend to pink.
TEST_F(ChartWallFills, HatchedWallsLieOnTheirBackgroundColourOnEveryOutput) {
    const Raster &onPrinter = printer();
    const std::pair<const char *, const Raster *> outputs[] = {
        {"page image", &out_->image}, {"PDF page", pdf_}, {"printer", &onPrinter}};
    auto warm = [](uint32_t v) { return channel(v, 16) > 200 && channel(v, 8) > 120 && channel(v, 0) < 100; };
    auto pink = [](uint32_t v) {
        return channel(v, 16) > 200 && channel(v, 0) > 100 && channel(v, 0) < 245 && channel(v, 8) < 245;
    };
    for (size_t i = 0; i < std::size(kCells); ++i) {
        if (kCells[i].expect != Expect::TwoColour) continue;
        SCOPED_TRACE("code " + std::to_string(kCells[i].code) + ", kind " + std::to_string(kCells[i].type));
        const Box box = cellBox(i, out_->dpi);
        const long area = static_cast<long>(box.right - box.left) * (box.bottom - box.top);
        for (const auto &[name, r] : outputs) {
            EXPECT_GT(count(*r, box, warm), area / 8) << name;
            EXPECT_LT(count(*r, box, pink), area / 100) << name;
        }
    }
}

TEST_F(ChartWallFills, AGradientFloorRunsOnceFromItsLeftEnd) {
    for (size_t i = 0; i < std::size(kCells); ++i) {
        if (kCells[i].expect != Expect::Gradient) continue;
        const Floor f = findFloor(out_->image, cellBox(i, out_->dpi));
        const std::vector<uint32_t> row = floorRow(out_->image, f);
        ASSERT_GT(row.size(), 100u);
        // Red falls and blue rises all the way along.
        for (size_t x = 1; x < row.size(); ++x) {
            EXPECT_LE(channel(row[x], 16), channel(row[x - 1], 16) + 2) << "dot " << x;
            EXPECT_GE(channel(row[x], 0), channel(row[x - 1], 0) - 2) << "dot " << x;
        }
        EXPECT_GT(channel(row.front(), 16), 200);
        EXPECT_GT(channel(row.back(), 0), 200);
    }
}

TEST_F(ChartWallFills, PageImageAndPdfAgreeWhereBothDrawTheFillAlike) {
    for (size_t i = 0; i < std::size(kCells); ++i) {
        const Cell &c = kCells[i];
        SCOPED_TRACE("code " + std::to_string(c.code) + ", kind " + std::to_string(c.type));
        const Box box = cellBox(i, out_->dpi);
        if (c.expect == Expect::Hollow || c.expect == Expect::AsThePdf) {
            const agreement::Disagreement d = agreement::disagreement(out_->image, *pdf_, box, 50);
            EXPECT_TRUE(d.cells.empty()) << agreement::describe(d);
            for (const uint32_t colour : {RED, GREY}) {
                agreement::Disagreement shown;
                shown.cells = agreement::colourDisagreement(out_->image, *pdf_, colour, box, 50);
                EXPECT_TRUE(shown.cells.empty()) << std::hex << colour << ": " << agreement::describe(shown);
            }
        } else if (c.expect == Expect::TwoColour) {
            // Each output lays its hatch on its own grid: the colours are there
            // as much on either.
            const long area = static_cast<long>(box.right - box.left) * (box.bottom - box.top);
            for (const uint32_t colour : {RED, YELLOW}) {
                const long a = countNear(out_->image, box, colour), b = countNear(*pdf_, box, colour);
                EXPECT_GT(a, area / 50) << std::hex << colour;
                EXPECT_GT(b, area / 50) << std::hex << colour;
            }
        } else {
            // Gradients and textures: the page image draws them, the PDF
            // page shows the hatch they fold onto.
            EXPECT_GT(count(out_->image, box, [](uint32_t v) { return v != WHITE && !dark(v); }),
                      static_cast<long>(box.right - box.left) * (box.bottom - box.top) / 4);
        }
    }
}

} // namespace
