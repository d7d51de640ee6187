// The free-drawing shapes as the page image and the PDF page show them,
// drawn on a PNG job and on a PDF job and the PDF page rendered by pdftoppm
// and Ghostscript at the page image's resolution, one shape a slot of a
// grid: a table of boxes, rounded boxes and ellipses in every fill class the
// long settings take (none, solid, greys, white, hatches, bitmap patterns,
// textures, 1000), in both background modes, with and without outline, and
// open and closed polygons (straight and smoothed), arcs and pies, compared
// per 50 x 50-dot cell as closely as each fill class allows; arcs, pies and
// chords on circles and ellipses, each slot agreeing cell by cell with no
// ink where the page image has none; and the colours of the pen and the
// brush whatever the order of the settings that made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "support/page_agreement.h"

namespace {

using agreement::Box;
using agreement::CellComparison;
using agreement::Raster;

constexpr int32_t kPenColour = 0x0000C0;        // 0x00BBGGRR: dark red
constexpr int32_t kBackgroundColour = 0xF0B070; // light blue
constexpr int32_t kPenWidth = 0;                // 0.01 mm: one dot on both pages
constexpr int kCell = 50;                       // dots of a compared cell
constexpr int kColourGap = 24;                  // channel steps two means may differ

// How closely a PDF page can show a fill: exactly; with its hatch lines at
// the writer's fixed pitch (4 points) instead of every 8 dots; or as the
// hatch or grey the writer folds a pattern or an opaque texture onto.
enum class Match { Exact, HatchPitch, Folded };

struct Fill {
    int32_t code;
    const char *name;
    Match transparent, opaque;
};

const Fill kFills[] = {
    {0, "none", Match::Exact, Match::Exact},
    {1, "solid", Match::Exact, Match::Exact},
    {2, "dark grey", Match::Exact, Match::Exact},
    {3, "grey", Match::Exact, Match::Exact},
    {4, "light grey", Match::Exact, Match::Exact},
    {5, "white", Match::Exact, Match::Exact},
    {6, "rising hatch", Match::HatchPitch, Match::HatchPitch},
    {8, "horizontal hatch", Match::HatchPitch, Match::HatchPitch},
    {10, "cross hatch", Match::HatchPitch, Match::HatchPitch},
    {11, "diagonal cross hatch", Match::HatchPitch, Match::HatchPitch},
    {12, "pattern 12", Match::Folded, Match::Folded},
    {37, "checkerboard", Match::Folded, Match::Folded},
    {210, "texture 210", Match::Exact, Match::Folded},
    {213, "texture 213", Match::Exact, Match::Folded},
    {KB_FILL_SOLID_ALIAS, "solid 1000", Match::Exact, Match::Exact},
};

// A slot of the page, 0.01 mm from the form's origin; a shape is drawn
// inside it.
struct Slot {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t cx() const { return left + width / 2; }
    int32_t cy() const { return top + height / 2; }
};

// Slots of `width` x `height` in rows of kColumns from (left, top), at the
// pitches given, numbered row by row.
constexpr size_t kColumns = 6;
struct Grid {
    int32_t left, top, columnPitch, rowPitch, width, height;
    Slot slot(size_t i) const {
        return {left + static_cast<int32_t>(i % kColumns) * columnPitch,
                top + static_cast<int32_t>(i / kColumns) * rowPitch, width, height};
    }
};

// One shape of a page: what it is, its drawing (settings included) in its
// slot, and how closely the PDF page shows it.
struct Placed {
    std::string what;
    std::function<void(int32_t handle, const Slot &slot)> draw;
    Match match = Match::Exact;
};

// The fill table's grid: a shape of 26 x 12 mm in each place.
constexpr Grid kTableGrid{500, 500, 3400, 1700, 2600, 1200};
constexpr int32_t kWidth = kTableGrid.width, kHeight = kTableGrid.height;

// A text of "x,y" pairs in 0.01 mm, offset by the shape's corner.
std::string points(int32_t x, int32_t y, const std::vector<std::pair<int32_t, int32_t>> &p) {
    std::string text;
    for (const auto &[px, py] : p) {
        if (!text.empty()) text += ",";
        text += std::to_string(x + px) + "," + std::to_string(y + py);
    }
    return text;
}

// The drawing state of one shape, the text colour first so that the pen and
// brush are made in it.
void setState(int32_t h, int32_t fill, int32_t outline, int32_t mode) {
    EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, kPenColour), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, kBackgroundColour), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, kPenWidth), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, fill), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_OUTLINE, outline), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, mode), 0);
}

// One background mode's page: a row per fill (box, rounded box and
// ellipse, each with and without outline), then two rows of polygons,
// arcs and pies in `polygonFill`, with and without outline.
struct Table {
    int32_t mode;
    int32_t polygonFill;
    Match polygonMatch;

    std::vector<Placed> shapes() const {
        std::vector<Placed> out;
        const int32_t mode = this->mode;
        for (const Fill &f : kFills) {
            const Match match = mode == KB_BACKGROUND_TRANSPARENT ? f.transparent : f.opaque;
            const struct {
                const char *name;
                std::function<void(int32_t, const Slot &)> draw;
            } kShapes[] = {
                {"box",
                 [](int32_t h, const Slot &s) {
                     EXPECT_EQ(kbDrawBox(h, s.left, s.top, s.left + kWidth, s.top + kHeight, 0, 0), 0);
                 }},
                {"rounded box",
                 [](int32_t h, const Slot &s) {
                     EXPECT_EQ(
                         kbDrawBox(h, s.left, s.top, s.left + kWidth, s.top + kHeight, 400, KB_CORNER_ALL), 0);
                 }},
                {"ellipse",
                 [](int32_t h, const Slot &s) {
                     EXPECT_EQ(kbDrawEllipse(h, s.left, s.top, s.left + kWidth, s.top + kHeight), 0);
                 }},
            };
            for (const auto &shape : kShapes)
                for (const auto &[outline, outlineName] :
                     {std::pair{KB_OUTLINE_ON, "outlined"}, std::pair{KB_OUTLINE_OFF, "without outline"}})
                    out.push_back({std::string(shape.name) + ", " + f.name + ", " + outlineName,
                                   [code = f.code, outline, mode, draw = shape.draw](int32_t h, const Slot &s) {
                                       setState(h, code, outline, mode);
                                       draw(h, s);
                                   },
                                   match});
        }
        const std::vector<std::pair<int32_t, int32_t>> zigzag = {
            {0, kHeight}, {700, 0}, {1400, kHeight}, {2100, 100}, {kWidth, kHeight}};
        const std::vector<std::pair<int32_t, int32_t>> quad = {
            {0, kHeight}, {600, 0}, {kWidth, 300}, {2000, kHeight}};
        auto polygon = [](int32_t closed, int32_t smoothed, std::vector<std::pair<int32_t, int32_t>> p) {
            return [=](int32_t h, const Slot &s) {
                EXPECT_EQ(kbDrawPolygon(h, closed, smoothed, points(s.left, s.top, p).c_str()), 0);
            };
        };
        // Radials along the axes: the upper half, from the right end
        // counter-clockwise to the left end.
        auto halfArc = [](int32_t type) {
            return [=](int32_t h, const Slot &s) {
                const int32_t x = s.left, y = s.top;
                EXPECT_EQ(kbDrawArc(h, x, y, x + kWidth, y + 2 * kHeight, x + kWidth, y + kHeight, x,
                                    y + kHeight, type),
                          0);
            };
        };
        const struct {
            const char *name;
            bool open; // open figures have no fill: whatever the fill, they match
            std::function<void(int32_t, const Slot &)> draw;
        } kFigures[] = {
            {"open polyline", true, polygon(KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT, zigzag)},
            {"open curve", true, polygon(KB_POLYGON_OPEN, KB_POLYGON_SMOOTHED, zigzag)},
            {"closed polygon", false, polygon(KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, quad)},
            {"closed curve", false, polygon(KB_POLYGON_CLOSED, KB_POLYGON_SMOOTHED, quad)},
            {"arc", true, halfArc(KB_ARC)},
            {"pie", false, halfArc(KB_PIE)},
        };
        for (const auto &[outline, outlineName] :
             {std::pair{KB_OUTLINE_ON, "outlined"}, std::pair{KB_OUTLINE_OFF, "without outline"}})
            for (const auto &figure : kFigures)
                out.push_back(
                    {std::string(figure.name) + ", fill " + std::to_string(polygonFill) + ", " + outlineName,
                     [fill = polygonFill, outline, mode, draw = figure.draw](int32_t h, const Slot &s) {
                         setState(h, fill, outline, mode);
                         draw(h, s);
                     },
                     figure.open ? Match::Exact : polygonMatch});
        return out;
    }
};

// The fill table's form is of a version that draws through the page
// bitmap (forms up to 501 print directly, where textures over a transparent
// background are left out); the arcs are drawn on a form that prints
// directly.
constexpr int kBitmapForm = 801, kDirectForm = 501;

// The settings every arc row starts from: a 0.3 mm solid black pen, solid
// black fill, outlines on, an opaque white background.
void plainState(int32_t h) {
    EXPECT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 30), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_SOLID), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, 1), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_OUTLINE, KB_OUTLINE_ON), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, 0xFFFFFF), 0);
}

// The arcs' grid: 30 mm slots edge to edge, nine rows a page.
constexpr Grid kArcGrid{500, 500, 3000, 3000, 3000, 3000};
constexpr size_t kArcsPerPage = kColumns * 9;

// The box of an ellipse `across` x `down` (0.01 mm) centred in the slot.
struct Oval {
    int32_t across, down;
    const char *name;
};
const Oval kOvals[] = {{2400, 2400, "circle"}, {2700, 900, "wide-3to1"}, {900, 2700, "tall-1to3"}};

// Start and end directions of an arc, degrees counter-clockwise from 3
// o'clock as seen on the page: every quadrant, arcs across the axes, a
// short one, one of more than a half turn and one the other way round the
// top.
struct Angles {
    int start, end;
};
const Angles kAngles[] = {{20, 70}, {110, 160}, {200, 250}, {290, 340}, {30, 300}, {300, 30}, {100, 110}};

// A point far out on the radial at `degrees`: only its direction counts.
void radial(const Slot &s, int degrees, int32_t &x, int32_t &y) {
    constexpr double PI = 3.14159265358979323846;
    const double a = degrees * PI / 180;
    x = s.cx() + static_cast<int32_t>(std::lround(2000 * std::cos(a)));
    y = s.cy() - static_cast<int32_t>(std::lround(2000 * std::sin(a)));
}

// Arcs, pies and chords of every oval and direction pair, each from the
// plain state.
std::vector<Placed> arcRows() {
    std::vector<Placed> rows;
    const struct {
        int32_t type;
        const char *name;
    } kinds[] = {{KB_ARC, "arc"}, {KB_PIE, "pie"}, {KB_CHORD, "chord"}};
    for (const auto &kind : kinds)
        for (const Oval &oval : kOvals)
            for (const Angles &a : kAngles) {
                if (oval.across == oval.down && (a.start == 100 || a.start == 300)) continue;
                const std::string name = std::string(kind.name) + "-" + oval.name + "-" +
                                         std::to_string(a.start) + "-" + std::to_string(a.end);
                rows.push_back({name, [kind, oval, a](int32_t h, const Slot &s) {
                                    plainState(h);
                                    int32_t sx = 0, sy = 0, ex = 0, ey = 0;
                                    radial(s, a.start, sx, sy);
                                    radial(s, a.end, ex, ey);
                                    const int32_t l = s.cx() - oval.across / 2, t = s.cy() - oval.down / 2;
                                    EXPECT_EQ(kbDrawArc(h, l, t, l + oval.across, t + oval.down, sx, sy, ex, ey,
                                                        kind.type),
                                              0);
                                }});
            }
    return rows;
}

// Shapes [first, last) drawn in the grid's slots from slot 0 on one page of
// a PNG job and of a PDF job.
agreement::Outputs drawShapes(const std::string &name, int formVersion, bool colour, const Grid &grid,
                              const std::vector<Placed> &shapes, size_t first, size_t last,
                              const agreement::Folder &folder) {
    agreement::Scene scene;
    scene.name = name;
    scene.form = fb::onePage(formVersion);
    if (colour) scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0); };
    scene.draw = [&](int32_t h) {
        for (size_t i = first; i < last; ++i) shapes[i].draw(h, grid.slot(i - first));
    };
    return agreement::drawScene(scene, folder.path());
}

// Each reader's rendering of the PDF page, saved beside the page image for
// a person to look at, handed to `check`.
void forEachRendering(const agreement::Outputs &out, const std::string &name, const agreement::Folder &folder,
                      const std::function<void(const Raster &render)> &check) {
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render, folder.file(name + "." + reader.name + ".compare.ppm"));
        check(render);
    }
}

// 0.01 mm as dots of the page image.
int dots(int32_t v, int dpi) { return static_cast<int>(int64_t{v} * dpi / 2540); }

// How far the mean colours of a cell differ, as over a whole cell: a cell
// cut by its area's edge weighs as much as it covers.
int cellColourGap(const CellComparison &c) {
    const int covered = (c.cell.right - c.cell.left) * (c.cell.bottom - c.cell.top);
    return agreement::colourGap(c.imageMean, c.renderMean) * covered / (kCell * kCell);
}

// 0x00BBGGRR as the rasters hold it (0x00RRGGBB).
uint32_t rgbOf(int32_t colorref) {
    const auto c = static_cast<uint32_t>(colorref);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Which of the pen colour, the background colour and any other colour the
// ink of a cell shows (each at least 2 % of the ink), as bits 1, 2 and 4.
int inkColours(const Raster &r, const Box &cell) {
    int counts[3] = {}, ink = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x) {
            if (!r.ink(x, y)) continue;
            ++ink;
            const uint32_t v = r.at(x, y);
            if (agreement::colourGap(v, rgbOf(kPenColour)) <= kColourGap) ++counts[0];
            else if (agreement::colourGap(v, rgbOf(kBackgroundColour)) <= kColourGap) ++counts[1];
            else ++counts[2];
        }
    int bits = 0;
    for (int i = 0; i < 3; ++i)
        if (counts[i] * 50 >= ink && counts[i] > 0) bits |= 1 << i;
    return bits;
}

// Where a cell of a shape disagrees beyond what its fill class allows.
// Cells without ink on the page image are left to the page-wide check.
std::string cellFault(const CellComparison &c, Match match, const Raster &image, const Raster &render) {
    switch (match) {
    case Match::Exact:
        if (c.strayDots > 2 || c.missingDots > 2) return "ink apart";
        if (cellColourGap(c) > kColourGap) return "colour";
        return {};
    case Match::HatchPitch:
        // Lines of the same colours over the same background, about as
        // many of them.
        if (c.imageInk < 200) return {};
        if (c.renderInk * 2 < c.imageInk || c.renderInk > 2 * c.imageInk) return "amount of ink";
        if (inkColours(image, c.cell) != inkColours(render, c.cell)) return "ink colours";
        return {};
    case Match::Folded:
        if (c.imageInk >= 200 && c.renderInk == 0) return "no ink";
        return {};
    }
    return {};
}

// The fill table's rule: every cell of a shape's area (its slot and a few
// dots around) as close as the shape's fill class allows, and no ink on the
// PDF page where the page image has none, anywhere.
void expectCellsMatch(const agreement::Outputs &out, const Raster &render, const std::vector<Placed> &shapes) {
    // The rendering may round the page a dot larger.
    ASSERT_NEAR(render.width, out.image.width, 1);
    ASSERT_NEAR(render.height, out.image.height, 1);

    for (const CellComparison &c : agreement::compareCells(out.image, render, kCell)) {
        if (c.imageInk == 0) {
            EXPECT_LE(c.strayDots, 2) << agreement::describe(c);
        }
    }

    int agreeing = 0, cells = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Placed &p = shapes[i];
        const Slot s = kTableGrid.slot(i);
        const Box area{dots(s.left, out.dpi) - 4, dots(s.top, out.dpi) - 4, dots(s.left + s.width, out.dpi) + 5,
                       dots(s.top + s.height, out.dpi) + 5};
        for (const CellComparison &c : agreement::compareCells(out.image, render, kCell, area)) {
            ++cells;
            const std::string fault = cellFault(c, p.match, out.image, render);
            if (fault.empty()) ++agreeing;
            EXPECT_EQ(fault, "") << p.what << ": " << agreement::describe(c);
        }
    }
    EXPECT_EQ(agreeing, cells);
}

// The arcs' rule: each slot (rounded to whole dots) holds ink and agrees
// cell by cell, and so does the whole page.
void expectSlotsAgree(const agreement::Outputs &out, const Raster &render, const std::string &name,
                      const std::vector<Placed> &shapes, size_t first, size_t last) {
    auto rounded = [&](int32_t v) { return static_cast<int>(std::lround(v * out.dpi / 2540.0)); };
    for (size_t i = first; i < last; ++i) {
        const Slot s = kArcGrid.slot(i - first);
        const Box box{rounded(s.left), rounded(s.top), rounded(s.left + s.width), rounded(s.top + s.height)};
        EXPECT_FALSE(agreement::inkBox(out.image, box).empty()) << shapes[i].what << " drew nothing";
        const agreement::Disagreement d = agreement::disagreement(out.image, render, box, kCell);
        EXPECT_TRUE(d.cells.empty()) << shapes[i].what << ": " << agreement::describe(d);
    }
    // Nothing outside the slots.
    const Box page{0, 0, render.width, render.height};
    const agreement::Disagreement all = agreement::disagreement(out.image, render, page, kCell);
    EXPECT_TRUE(all.cells.empty()) << name << ": " << agreement::describe(all);
}

class ShapeAgreement : public ::testing::TestWithParam<int32_t> {
protected:
    agreement::Folder folder{"kbshapeagree"};
};

TEST_P(ShapeAgreement, EveryFillAndFigureAsOnThePageImage) {
    Table table{GetParam(), 0, Match::Exact};
    if (table.mode == KB_BACKGROUND_TRANSPARENT) {
        table.polygonFill = 210; // textures over a transparent background: the drawing-object fill
        table.polygonMatch = Match::Exact;
    } else {
        table.polygonFill = 1;
        table.polygonMatch = Match::Exact;
    }
    const std::string name = table.mode == KB_BACKGROUND_TRANSPARENT ? "transparent" : "opaque";
    const std::vector<Placed> shapes = table.shapes();
    const agreement::Outputs out =
        drawShapes(name, kBitmapForm, true, kTableGrid, shapes, 0, shapes.size(), folder);
    ASSERT_GT(out.dpi, 0);
    forEachRendering(out, name, folder, [&](const Raster &render) { expectCellsMatch(out, render, shapes); });
}

// The rows in the slots of one page (as many pages as they fill).
TEST(ShapeAgreement, ArcsPiesAndChordsOnCirclesAndEllipses) {
    agreement::Folder folder{"kbshapes"};
    const std::vector<Placed> rows = arcRows();
    for (size_t first = 0; first < rows.size(); first += kArcsPerPage) {
        const size_t last = std::min(rows.size(), first + kArcsPerPage);
        const std::string name = "arcs-" + std::to_string(first / kArcsPerPage + 1);
        const agreement::Outputs out =
            drawShapes(name, kDirectForm, false, kArcGrid, rows, first, last, folder);
        ASSERT_GT(out.dpi, 0);
        forEachRendering(out, name, folder,
                         [&](const Raster &render) { expectSlotsAgree(out, render, name, rows, first, last); });
    }
}

// The settings of one drawing given in either order: the pen, the brush
// and the text colour, each set before or after the text colour green.
struct Order {
    const char *name;
    bool colourFirst;
};

constexpr int32_t kGreen = 0x00A000, kBlack = 0;

// The colour of most ink in the box, as 0x00RRGGBB, and how much ink it is.
struct Ink {
    uint32_t colour = 0xFFFFFF;
    int dots = 0;
};
Ink mainInk(const Raster &r, const Box &b) {
    std::vector<std::pair<uint32_t, int>> seen;
    int dots = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            if (!r.ink(x, y)) continue;
            ++dots;
            // Colours a step or two apart are the same colour.
            const uint32_t v = r.at(x, y) & 0xF0F0F0;
            auto it = std::find_if(seen.begin(), seen.end(), [&](const auto &e) { return e.first == v; });
            if (it == seen.end()) seen.push_back({v, 1});
            else ++it->second;
        }
    Ink ink;
    ink.dots = dots;
    int best = 0;
    for (const auto &[v, n] : seen)
        if (n > best) {
            best = n;
            ink.colour = v;
        }
    return ink;
}

// The row of figures one order draws at y: a solid box, a hatched box, a
// line, an open polyline and a text, in black and green.
void drawInOrder(int32_t h, const Order &o, int32_t y) {
    EXPECT_EQ(kbSetLong(h, KB_LONG_OUTLINE, KB_OUTLINE_ON), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_TRANSPARENT), 0);
    auto settings = [&](int32_t fill) {
        EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, o.colourFirst ? kGreen : kBlack), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 60), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_FILL, fill), 0);
        if (!o.colourFirst) {
            EXPECT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, kGreen), 0);
        }
    };
    settings(1);
    EXPECT_EQ(kbDrawBox(h, 1000, y, 4000, y + 2000, 0, 0), 0);
    settings(10);
    EXPECT_EQ(kbDrawBox(h, 5000, y, 8000, y + 2000, 0, 0), 0);
    settings(1);
    EXPECT_EQ(kbDrawLine(h, 9000, y + 1000, 12000, y + 1000), 0);
    EXPECT_EQ(kbDrawPolygon(h, KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT,
                            points(13000, y, {{0, 2000}, {1000, 0}, {2000, 2000}}).c_str()),
              0);
    EXPECT_EQ(kbSetFont(h, "Arial", 300, 0, 1, KB_FONT_NATURAL_WIDTH, 0), 0);
    EXPECT_EQ(kbDrawText(h, 16000, y, 20000, y + 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "HH"),
              0);
}

TEST(DrawingState, PenBrushAndTextColoursAsTheSettingsMadeThemOnBothPages) {
    agreement::Folder folder{"kbdrawstate"};
    const Order orders[] = {{"colour first", true}, {"colour last", false}};
    agreement::Scene scene;
    scene.name = "orders";
    scene.form = fb::onePage(kBitmapForm);
    scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0); };
    scene.draw = [&](int32_t h) {
        for (size_t i = 0; i < 2; ++i) drawInOrder(h, orders[i], 1000 + static_cast<int32_t>(i) * 3000);
    };
    const agreement::Outputs out = agreement::drawScene(scene, folder.path());
    ASSERT_GT(out.dpi, 0);
    const Raster render = agreement::readers().front().render(out.pdf, out.dpi);
    agreement::writeComparison(out.image, render, folder.file("orders.compare.ppm"));
    // A pen or brush takes the text colour it is made in; a text the one
    // set when it is drawn.
    struct Figure {
        const char *what;
        int32_t x1, x2;
        bool madeBefore; // made by a setting that may come before the colour
    };
    const Figure figures[] = {{"solid box", 1500, 3500, true},
                              {"hatched box", 5500, 7500, true},
                              {"line", 9000, 12000, true},
                              {"polyline", 13000, 15000, true},
                              {"text", 16000, 20000, false}};
    for (size_t i = 0; i < 2; ++i) {
        const int32_t y = 1000 + static_cast<int32_t>(i) * 3000;
        for (const Figure &f : figures) {
            SCOPED_TRACE(std::string(orders[i].name) + ": " + f.what);
            const Box box{dots(f.x1, out.dpi), dots(y + 200, out.dpi), dots(f.x2, out.dpi),
                          dots(y + 1800, out.dpi)};
            const Ink image = mainInk(out.image, box), pdf = mainInk(render, box);
            ASSERT_GT(image.dots, 10);
            ASSERT_GT(pdf.dots, 10);
            const bool green = orders[i].colourFirst || !f.madeBefore;
            EXPECT_LE(agreement::colourGap(image.colour, rgbOf(green ? kGreen : kBlack) & 0xF0F0F0), 16)
                << std::hex << image.colour;
            EXPECT_LE(agreement::colourGap(pdf.colour, image.colour), 16)
                << std::hex << pdf.colour << " / " << image.colour;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothBackgrounds, ShapeAgreement,
                         ::testing::Values(KB_BACKGROUND_TRANSPARENT, KB_BACKGROUND_OPAQUE),
                         [](const auto &info) {
                             return info.param == KB_BACKGROUND_OPAQUE ? "Opaque" : "Transparent";
                         });

} // namespace
