// Free shapes drawn on a PNG job and a PDF job: the PDF page as pdftoppm
// and Ghostscript render it at the page image's resolution agrees with the
// page image cell by cell, shape by shape, with no ink where the page image
// has none.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kbrapi101.h"
#include "support/page_agreement.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int kCell = 50; // dots of a compared cell

// A slot of the page, 0.01 mm from the form's origin; a shape is drawn
// inside it, leaving a margin for its outline.
struct Slot {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t cx() const { return left + width / 2; }
    int32_t cy() const { return top + height / 2; }
};

// One shape of the table: the settings it needs and the drawing, in its
// slot. Every row starts from the default drawing state (`plainState`).
struct ShapeRow {
    std::string name;
    std::function<void(int32_t handle, const Slot &slot)> draw;
};

constexpr int32_t kSlotSize = 3000; // 30 mm
constexpr int32_t kColumns = 6;

// The settings every row starts from: a 0.3 mm solid black pen, solid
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
    const double a = degrees * PI / 180;
    x = s.cx() + static_cast<int32_t>(std::lround(2000 * std::cos(a)));
    y = s.cy() - static_cast<int32_t>(std::lround(2000 * std::sin(a)));
}

std::vector<ShapeRow> arcRows() {
    std::vector<ShapeRow> rows;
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

Slot slotOf(size_t i) {
    return {static_cast<int32_t>(i % kColumns) * kSlotSize + 500,
            static_cast<int32_t>(i / kColumns) * kSlotSize + 500, kSlotSize, kSlotSize};
}

// The slot in dots of the page image.
agreement::Box dotsOf(const Slot &s, int dpi) {
    auto dots = [dpi](int32_t v) { return static_cast<int>(std::lround(v * dpi / 2540.0)); };
    return {dots(s.left), dots(s.top), dots(s.left + s.width), dots(s.top + s.height)};
}

fb::Form a4Page() {
    fb::Form f;
    f.version = 501;
    fb::Section s;
    s.name = "MAIN";
    f.sections = {s};
    return f;
}

class ShapeAgreement : public ::testing::Test {
protected:
    agreement::Folder folder{"kbshapes"};

    // The rows in the slots of one page (as many pages as they fill), each
    // slot of the PDF renderings compared with the page image's.
    void expectRowsAgree(const std::string &name, const std::vector<ShapeRow> &rows) {
        const size_t perPage = kColumns * 9;
        for (size_t first = 0; first < rows.size(); first += perPage) {
            const size_t last = std::min(rows.size(), first + perPage);
            agreement::Scene scene;
            scene.name = name + "-" + std::to_string(first / perPage + 1);
            scene.form = a4Page();
            scene.draw = [&](int32_t h) {
                for (size_t i = first; i < last; ++i) {
                    plainState(h);
                    rows[i].draw(h, slotOf(i - first));
                }
            };
            const agreement::Outputs out = agreement::drawScene(scene, folder.path());
            ASSERT_GT(out.dpi, 0);
            for (const agreement::Reader &reader : agreement::readers()) {
                SCOPED_TRACE(reader.name);
                const agreement::Raster render = reader.render(out.pdf, out.dpi);
                agreement::writeComparison(out.image, render,
                                           folder.file(scene.name + "." + reader.name + ".compare.ppm"));
                for (size_t i = first; i < last; ++i) {
                    const agreement::Box box = dotsOf(slotOf(i - first), out.dpi);
                    EXPECT_FALSE(agreement::inkBox(out.image, box).empty()) << rows[i].name << " drew nothing";
                    const agreement::Disagreement d = agreement::disagreement(out.image, render, box, kCell);
                    EXPECT_TRUE(d.cells.empty()) << rows[i].name << ": " << agreement::describe(d);
                }
                // Nothing outside the slots.
                const agreement::Box page{0, 0, render.width, render.height};
                const agreement::Disagreement all = agreement::disagreement(out.image, render, page, kCell);
                EXPECT_TRUE(all.cells.empty()) << scene.name << ": " << agreement::describe(all);
            }
        }
    }
};

TEST_F(ShapeAgreement, ArcsPiesAndChordsOnCirclesAndEllipses) { expectRowsAgree("arcs", arcRows()); }

} // namespace
