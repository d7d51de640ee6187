// TEXT2 items with every ruled-line style, listed or not: the text is drawn
// under every code on the page image and on the PDF page (as poppler and
// Ghostscript show it), the listed styles rule it as their table says and a
// code the table does not list rules it with a one-dot solid line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/form_format.h"
#include "kbrapi101.h"
#include "support/page_agreement.h"
#include "support/sample_form.h"

namespace {

using agreement::Box;
using agreement::Raster;

enum class Rule { None, Broken, Solid };

struct Style {
    uint8_t code;
    Rule rule;
};
// 1-4 are dashed and dotted, 5-7 solid (6 doubled, 7 half a millimetre);
// 8, 9 and 200 are not in the table.
const Style kStyles[] = {{0, Rule::None},   {1, Rule::Broken}, {2, Rule::Broken}, {3, Rule::Broken},
                         {4, Rule::Broken}, {5, Rule::Solid},  {6, Rule::Solid},  {7, Rule::Solid},
                         {8, Rule::Solid},  {9, Rule::Solid},  {200, Rule::Solid}};
constexpr int kStyleCount = sizeof kStyles / sizeof kStyles[0];

// Item boxes in twips: an underlined column and a struck-through one.
constexpr int32_t kLeft = 720, kTop = 720, kWidth = 2880, kHeight = 480, kColumnStep = 3600, kRowStep = 600;
constexpr uint32_t kBlack = 0x000000;
constexpr int kUnderlineAt = 32, kStrikeAt = 33, kUnderlineOffsetAt = 40;
constexpr int kRuleTouching = 50; // underline offset 0 mm from the line box

Box itemBox(int column, int row) {
    return {kLeft + column * kColumnStep, kTop + row * kRowStep, kLeft + column * kColumnStep + kWidth,
            kTop + row * kRowStep + kHeight};
}

fb::Item ruledText(int column, int row, uint8_t code) {
    const Box b = itemBox(column, row);
    return fb::item(form::KIND_TEXT2)
        .i16(6, 1)
        .i16(8, 1)
        .i16(16, 100)
        .i16(18, 0)
        .i16(24, 140)
        .u8(28, 128)
        .u8(29, 128)
        .u8(column == 0 ? kUnderlineAt : kStrikeAt, code)
        .i16(kUnderlineOffsetAt, kRuleTouching)
        .i32(44, b.left)
        .i32(48, b.top)
        .i32(52, b.right - b.left)
        .i32(56, b.bottom - b.top)
        .i32(60, kBlack)
        .i32(64, 0xFFFFFF)
        .withText("HOH");
}

// The draw results of the two jobs of the scene, PNG first.
agreement::Scene ruledScene(int32_t (&drawResults)[2], int &drawn) {
    fb::Form f;
    f.version = 801;
    f.fonts.push_back({0, 0, fb::toCodePage932("ＭＳ ゴシック")});
    fb::Section s;
    s.name = "MAIN";
    s.paperWidth = s.areaWidth = 8640; // 6 x 5 inches: a small page read fast
    s.paperHeight = s.areaHeight = 7200;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < kStyleCount; ++row)
            s.items.push_back(ruledText(column, row, kStyles[row].code));
    f.sections = {s};
    agreement::Scene scene;
    scene.name = "text2-rules";
    scene.form = f;
    scene.draw = [&drawResults, &drawn](int32_t h) { drawResults[drawn++ % 2] = kbDrawForm(h, KB_DRAW_ALL); };
    return scene;
}

// The item's box in dots of the raster.
Box dotsOf(const Box &twips, int dpi) {
    return {twips.left * dpi / 1440, twips.top * dpi / 1440, twips.right * dpi / 1440,
            twips.bottom * dpi / 1440};
}

// The longest run of ink along one row of the box, and the box's ink width.
struct RowInk {
    int longestRun = 0, inkWidth = 0;
};
RowInk rowInk(const Raster &r, const Box &within) {
    RowInk out;
    const Box ink = agreement::inkBox(r, within);
    if (ink.empty()) return out;
    out.inkWidth = ink.right - ink.left;
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left, run = 0; x < ink.right; ++x) {
            run = r.ink(x, y) ? run + 1 : 0;
            out.longestRun = std::max(out.longestRun, run);
        }
    return out;
}

void expectRuled(const Raster &r, int dpi, const char *output, int32_t drawResult) {
    EXPECT_EQ(drawResult, 0) << output;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < kStyleCount; ++row) {
            const Style &style = kStyles[row];
            const std::string what = std::string(output) + (column == 0 ? ", underline " : ", strike ") +
                                     std::to_string(style.code);
            const Box box = dotsOf(itemBox(column, row), dpi);
            const Box ink = agreement::inkBox(r, box);
            ASSERT_FALSE(ink.empty()) << what << ": no ink";
            // "HOH" at 14 pt: some 8 mm of text.
            EXPECT_GT(ink.right - ink.left, dpi * 25 / 100) << what << " " << agreement::describe(ink);
            const RowInk rows = rowInk(r, box);
            // A solid rule runs under or through the whole text; the letters
            // alone have no row inked across more than an "H"'s bar.
            if (style.rule == Rule::Solid) EXPECT_GE(rows.longestRun * 100, rows.inkWidth * 95) << what;
            else EXPECT_LT(rows.longestRun * 100, rows.inkWidth * 80) << what;
        }
}

TEST(Text2RuleStyles, EveryStyleCodeDrawsItsTextOnPngAndPdfPages) {
    agreement::Folder folder("kbrules");
    int32_t drawResult[2] = {-1, -1};
    int drawn = 0;
    const agreement::Outputs out = agreement::drawScene(ruledScene(drawResult, drawn), folder.path());
    ASSERT_GT(out.dpi, 0);
    ASSERT_EQ(drawn, 2);
    expectRuled(out.image, out.dpi, "page image", drawResult[0]);
    for (const agreement::Reader &reader : agreement::readers()) {
        const Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render,
                                   folder.file(std::string("rules.") + reader.name + ".ppm"));
        expectRuled(render, out.dpi, reader.name, drawResult[1]);
    }
}

} // namespace
