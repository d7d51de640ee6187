// Free text (kbDrawText, kbDrawTextW) on a PNG page image, a PDF page and a
// captured printer job's page, each read back by libpng and poppler: pitches
// outside their byte are refused with nothing drawn; text before any
// kbSetFont is the documented default font on all three; variation selectors
// take no room and show no box; vertical forms of an '@' face copy out of
// a printer's page as the characters drawn; charts and forms drawn or loaded
// on the page leave the font kbSetFont chose and the job's fill alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kbrapi101.h"
#include "support/cp932_text.h"
#include "support/pdf_words.h"
#include "support/form_builder.h"
#include "support/job_devices_fixture.h"
#include "support/page_raster.h"
#include "support/shell_command.h"

namespace {

using kbtest::Box;
using kbtest::Raster;
using kbtest::occurrences;

constexpr int DPI = 96; // every page is read back at the page image's resolution
constexpr int32_t PAGE_WIDTH = 21000, PAGE_HEIGHT = 29700;
const char *const REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// The face in UTF-8, the jobs' string mode.
const char *const MINCHO = "ＭＳ 明朝";

const uint16_t *units(const std::u16string &s) { return reinterpret_cast<const uint16_t *>(s.c_str()); }

// A length in 0.01 mm as dots.
int dots(int32_t v) { return static_cast<int>(v * DPI / 2540); }

// The dots of a box given in 0.01 mm.
Box area(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return Box{dots(x1), dots(y1), dots(x2), dots(y2)}; }

// Runs of inked columns (or rows) inside a box, more than `gap` dots apart:
// the letters of a spaced line, the lines of a spaced column.
int inkRuns(const Raster &r, Box b, bool columns, int gap = 3) {
    int runs = 0, blank = gap + 1;
    const int from = columns ? b.left : b.top, to = columns ? b.right : b.bottom;
    for (int i = from; i <= to; ++i) {
        bool ink = false;
        for (int j = columns ? b.top : b.left; j <= (columns ? b.bottom : b.right) && !ink; ++j)
            ink = columns ? r.inked(i, j) : r.inked(j, i);
        if (ink && blank > gap) ++runs;
        blank = ink ? 0 : blank + 1;
    }
    return runs;
}

enum class Output { Png, Pdf, CapturedPrinter, PrinterToFile };
const char *nameOf(Output o) {
    switch (o) {
    case Output::Png: return "png";
    case Output::Pdf: return "pdf";
    case Output::CapturedPrinter: return "captured printer";
    default: return "printer to a file";
    }
}
constexpr Output THREE_OUTPUTS[] = {Output::Png, Output::Pdf, Output::CapturedPrinter};

struct Page {
    Raster raster;
    std::string pdf; // the file pdftotext reads; empty for the page image
};

class FreeTextOutputs : public JobDevicesTest {
protected:
    FreeTextOutputs() : JobDevicesTest("kbfreetext") {}

    // `draw` on the first page of a new A4 job of output `o`, in UTF-8
    // strings; page `page` read back at 96 dpi (a page image's file holds
    // its last page).
    Page print(Output o, const std::string &name, const std::function<void(int32_t)> &draw,
               const std::function<void(int32_t)> &beforeStart = {}, int page = 1) {
        const std::string file = path(name + (o == Output::Png ? ".png" : ".pdf"));
        const int32_t h = open(o, file);
        EXPECT_GT(h, 0) << nameOf(o) << ": open error " << kbGetOpenError();
        if (h <= 0) return {};
        if (o == Output::CapturedPrinter) {
            EXPECT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), KB_OK);
        }
        EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), KB_OK);
        if (beforeStart) beforeStart(h);
        const bool named = o == Output::Png || o == Output::PrinterToFile;
        EXPECT_EQ(kbStartDoc(h, name.c_str(), named ? file.c_str() : nullptr), KB_OK);
        draw(h);
        EXPECT_EQ(kbEndPage(h), KB_OK);
        EXPECT_EQ(kbEndDoc(h), KB_OK);
        EXPECT_EQ(kbClose(h), KB_OK);
        keep(file, o);
        if (o == Output::Png) return {kbtest::readPngRaster(file), ""};
        return {kbtest::renderPdfPage(file, DPI, page), file};
    }

    // KB_FREE_TEXT_DUMP=<folder> keeps every page written, for looking at.
    static void keep(const std::string &file, Output o) {
        const char *folder = std::getenv("KB_FREE_TEXT_DUMP");
        if (!folder) return;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path from(file);
        std::string kind = nameOf(o);
        std::replace(kind.begin(), kind.end(), ' ', '-');
        std::filesystem::copy_file(from,
                                   std::filesystem::path(folder) /
                                       (from.stem().string() + "-" + kind + from.extension().string()),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }

    // A job of output `o` writing `file` (page images and printers printing
    // to a file are given it at kbStartDoc).
    int32_t open(Output o, const std::string &file) {
        switch (o) {
        case Output::Png: return kbCreate(KB_KIND_PNG, 0, 0, 0, PAGE_WIDTH, PAGE_HEIGHT, nullptr);
        case Output::Pdf: return kbCreate(KB_KIND_PDF, 0, 0, 0, PAGE_WIDTH, PAGE_HEIGHT, file.c_str());
        case Output::CapturedPrinter:
            return kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, static_cast<KBHDC>(-1), 0, 0, file.c_str());
        default:
            return kbCreate(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printerDc), static_cast<KBHDC>(-1), 0,
                            0, nullptr);
        }
    }

    // pdftotext's plain text of the page.
    static std::string textOf(const Page &p) {
        int status = 0;
        const std::string text = kbtest::runShell("pdftotext -raw '" + p.pdf + "' -", &status);
        EXPECT_EQ(status, 0);
        return text;
    }
};

// Character and line pitches from -128 to 127 points draw every letter and
// line; any other is refused with nothing drawn, on every output.
TEST_F(FreeTextOutputs, PitchesOutsideTheirRangeAreRefusedAndDrawNothing) {
    const struct {
        int32_t pitch, result;
    } cases[] = {{127, KB_OK},
                 {128, KB_ERR_BAD_ARGUMENT},
                 {200, KB_ERR_BAD_ARGUMENT},
                 {-128, KB_OK},
                 {-129, KB_ERR_BAD_ARGUMENT}};
    constexpr int32_t ROW = 1500, COLUMN = 3800, COLUMN_TOP = 15000;
    // Character pitches in rows at the top, line pitches in columns far
    // below them (lines 128 points apart upwards leave their box).
    auto rowBox = [&](size_t i) { return area(1000, 1000 + ROW * int32_t(i), 20000, 2200 + ROW * int32_t(i)); };
    auto columnBox = [&](size_t i) {
        return area(1000 + COLUMN * int32_t(i), COLUMN_TOP, 4000 + COLUMN * int32_t(i), 28000);
    };
    for (const Output o : THREE_OUTPUTS) {
        SCOPED_TRACE(nameOf(o));
        const Page p = print(o, "pitches", [&](int32_t h) {
            ASSERT_EQ(kbSetFont(h, MINCHO, 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), KB_OK);
            for (size_t i = 0; i < std::size(cases); ++i) {
                const int32_t y = 1000 + ROW * int32_t(i), x = 1000 + COLUMN * int32_t(i);
                EXPECT_EQ(kbDrawText(h, 1000, y, 20000, y + 1200, cases[i].pitch, 0, KB_ALIGN_START,
                                     KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                     "abc"),
                          cases[i].result)
                    << "character pitch " << cases[i].pitch;
                EXPECT_EQ(kbDrawText(h, x, COLUMN_TOP, x + 3000, 28000, 0, cases[i].pitch, KB_ALIGN_START,
                                     KB_DIRECTION_HORIZONTAL, KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF,
                                     KB_WORD_WRAP_OFF, "a\r\nb"),
                          cases[i].result)
                    << "line pitch " << cases[i].pitch;
            }
        });
        ASSERT_GT(p.raster.width, 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].pitch);
            const int rowInk = kbtest::inkCount(p.raster, rowBox(i));
            const int columnInk = kbtest::inkCount(p.raster, columnBox(i));
            if (cases[i].result != KB_OK) {
                EXPECT_EQ(rowInk, 0) << "a refused character pitch draws nothing";
                EXPECT_EQ(columnInk, 0) << "a refused line pitch draws nothing";
            } else if (cases[i].pitch > 0) {
                // 127 points (45 mm) apart: three letters, two lines.
                EXPECT_EQ(inkRuns(p.raster, rowBox(i), true), 3) << "letters";
                EXPECT_EQ(inkRuns(p.raster, columnBox(i), false), 2) << "lines";
            } else {
                EXPECT_GT(rowInk + columnInk, 0) << "drawn";
            }
        }
    }
}

// Text drawn before any kbSetFont is set in the documented default font
// ("ＭＳ 明朝" at KB_FONT_DEFAULT_SIZE): the same on every output as the
// same text after kbSetFont with that face and size, every character in a
// cell of its own.
TEST_F(FreeTextOutputs, TextBeforeAnyFontIsInTheDefaultFont) {
    const std::string text = "請求書 No.1";
    const Box unset = area(2000, 2000, 19000, 3500), chosen = area(2000, 4000, 19000, 5500);
    std::vector<Box> defaults;
    for (const Output o : THREE_OUTPUTS) {
        SCOPED_TRACE(nameOf(o));
        const Page p = print(o, "default", [&](int32_t h) {
            for (const int32_t y : {2000, 4000}) {
                if (y == 4000) {
                    ASSERT_EQ(kbSetFont(h, MINCHO, KB_FONT_DEFAULT_SIZE, 0, 0, KB_FONT_NATURAL_WIDTH, 0),
                              KB_OK);
                }
                EXPECT_EQ(kbDrawText(h, 2000, y, 19000, y + 1500, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                     KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text.c_str()),
                          KB_OK);
            }
        });
        ASSERT_GT(p.raster.width, 0);
        const Box a = kbtest::inkIn(p.raster, unset), b = kbtest::inkIn(p.raster, chosen);
        ASSERT_FALSE(a.empty()) << "the text before kbSetFont is drawn";
        EXPECT_NEAR(a.width(), b.width(), 1) << kbtest::show(a) << " " << kbtest::show(b);
        EXPECT_NEAR(a.height(), b.height(), 1) << kbtest::show(a) << " " << kbtest::show(b);
        EXPECT_NEAR(a.left, b.left, 1);
        // 10.5 pt is 14 dots at 96 dpi: the ideographs nearly fill it.
        EXPECT_GE(a.height(), 11) << kbtest::show(a);
        // Three ideographs, a space and four letters side by side, each in
        // a cell of its own: over five times as wide as high.
        EXPECT_GT(a.width(), 5 * a.height()) << kbtest::show(a);
        defaults.push_back(a);
        if (!p.pdf.empty()) {
            const std::string copied = textOf(p);
            EXPECT_EQ(occurrences(copied, text), 2u) << copied;
        }
    }
    for (const Box &b : defaults) {
        EXPECT_NEAR(b.left, defaults[0].left, 2) << kbtest::show(b) << " " << kbtest::show(defaults[0]);
        EXPECT_NEAR(b.width(), defaults[0].width(), 2) << kbtest::show(b) << " " << kbtest::show(defaults[0]);
        EXPECT_NEAR(b.height(), defaults[0].height(), 2) << kbtest::show(b) << " " << kbtest::show(defaults[0]);
    }
}

// A chart and a form's items choose faces, pens and fills of their own: free
// text and a box drawn after them are drawn with the font kbSetFont chose
// and the fill set before, as the same text and box before them, on every
// output.
TEST_F(FreeTextOutputs, TextAndBoxesAfterAChartOrAFormKeepTheJobsFontAndFill) {
    const std::string title = "四半期別売上";
    const std::string small = cp932Of(u"ＭＳ ゴシック");
    fb::Form form = fb::onePage(501, {fb::text(1440, 14400, 5760, 720, cp932Of(u"小さな字の項目")).i16(24, 80)});
    form.fonts = {{0, 0, small}};
    const std::string formFile = path("items.frm");
    ASSERT_TRUE(fb::writeForm(form, formFile));
    // A form is loaded before the document: on page images a form loaded
    // on a page begins the page again.
    const struct {
        const char *what;
        std::function<void(int32_t)> load, draw;
    } between[] = {
        {"chart",
         {},
         [](int32_t h) {
             EXPECT_EQ(kbDrawGraph(h, KB_CHART_VERTICAL_BARS, 1000, 9000, 15000, 7000, "10,20,30,40",
                                   "ＭＳ ゴシック,8,ＭＳ ゴシック,8,ＭＳ ゴシック,8", "0,100,20,0,売上,1",
                                   "North,255,16777215,0,1,0,1", "Q1,0,Q2,0,Q3,0,Q4,0"),
                       KB_OK);
         }},
        {"form", [&](int32_t h) { EXPECT_EQ(kbSetForm(h, formFile.c_str(), 1, nullptr, 100, 0, 0), KB_OK); },
         [](int32_t h) { EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK); }},
    };
    constexpr int32_t BEFORE = 2000, AFTER = 20000;
    auto textBox = [](int32_t y) { return area(1000, y, 19000, y + 1500); };
    auto fillBox = [](int32_t y) { return area(1000, y + 2000, 5000, y + 4000); };
    constexpr uint32_t FILL = 0x00C000; // 0x00BBGGRR: green
    for (const Output o : THREE_OUTPUTS) {
        for (const auto &b : between) {
            SCOPED_TRACE(std::string(nameOf(o)) + ", after a " + b.what);
            auto row = [&](int32_t h, int32_t y) {
                EXPECT_EQ(kbDrawText(h, 1000, y, 19000, y + 1500, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                     KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, title.c_str()),
                          KB_OK);
                EXPECT_EQ(kbDrawBox(h, 1000, y + 2000, 5000, y + 4000, 0, 0), KB_OK);
            };
            const Page p = print(o, std::string("after-") + b.what, [&](int32_t h) {
                ASSERT_EQ(kbSetFont(h, "ＭＳ Ｐゴシック", 120, 0, 1, KB_FONT_NATURAL_WIDTH, 0), KB_OK);
                ASSERT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), KB_OK);
                ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, FILL), KB_OK);
                ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 1), KB_OK);
                row(h, BEFORE);
                b.draw(h);
                row(h, AFTER);
            }, b.load);
            ASSERT_GT(p.raster.width, 0);
            const Box before = kbtest::inkIn(p.raster, textBox(BEFORE)), after = kbtest::inkIn(p.raster, textBox(AFTER));
            ASSERT_FALSE(before.empty());
            EXPECT_NEAR(after.width(), before.width(), 2) << kbtest::show(before) << " " << kbtest::show(after);
            EXPECT_NEAR(after.height(), before.height(), 1) << kbtest::show(before) << " " << kbtest::show(after);
            const int inkBefore = kbtest::inkCount(p.raster, textBox(BEFORE));
            EXPECT_NEAR(kbtest::inkCount(p.raster, textBox(AFTER)), inkBefore, inkBefore / 10) << "the weight";
            // The share of the box inside its outline in the fill's colour
            // (PDF pages render it a level off).
            auto filled = [&](int32_t y) {
                const Box f = fillBox(y);
                const uint32_t want = kbtest::rgbOf(FILL);
                int n = 0, all = 0;
                for (int yy = f.top + 3; yy <= f.bottom - 3; ++yy)
                    for (int x = f.left + 3; x <= f.right - 3; ++x, ++all) {
                        const uint32_t c = p.raster.at(x, yy);
                        bool near = true;
                        for (int shift : {0, 8, 16})
                            near = near && std::abs(int((c >> shift) & 0xFF) - int((want >> shift) & 0xFF)) <= 2;
                        n += near;
                    }
                return static_cast<double>(n) / all;
            };
            EXPECT_GT(filled(BEFORE), 0.95);
            EXPECT_NEAR(filled(AFTER), filled(BEFORE), 0.02) << "the fill";
            if (p.pdf.empty()) continue;
            // The copied line: one word, as wide and as high as before.
            std::vector<kbtest::PdfWord> lines;
            for (const kbtest::PdfWord &w : kbtest::pdfWords(p.pdf, 1))
                if (w.text == title) lines.push_back(w);
            ASSERT_EQ(lines.size(), 2u) << "each line one word";
            EXPECT_NEAR(lines[1].xMax - lines[1].xMin, lines[0].xMax - lines[0].xMin, 0.5);
            EXPECT_NEAR(lines[1].yMax - lines[1].yMin, lines[0].yMax - lines[0].yMin, 0.5);
        }
    }
}

// An ideographic variation sequence (葛 and the selector U+E0100, or the
// standard selector U+FE00) is drawn as its base: no box, no room of its
// own, the line as wide as without the selector, on every output, whether
// the text comes in UTF-16 or in UTF-8.
TEST_F(FreeTextOutputs, VariationSelectorsTakeNoRoomAndShowNoBox) {
    const std::u16string plain = u"葛飾区", ideographic = u"葛\U000E0100飾区", standard = u"葛\uFE00飾区";
    constexpr int32_t ROW = 2000;
    auto rowBox = [&](int i) { return area(2000, 2000 + ROW * i, 19000, 3800 + ROW * i); };
    for (const Output o : THREE_OUTPUTS) {
        SCOPED_TRACE(nameOf(o));
        const Page p = print(o, "selectors", [&](int32_t h) {
            ASSERT_EQ(kbSetFont(h, MINCHO, 240, 0, 0, KB_FONT_NATURAL_WIDTH, 0), KB_OK);
            auto drawW = [&](int row, const std::u16string &text) {
                const int32_t y = 2000 + ROW * row;
                return kbDrawTextW(h, 2000, y, 19000, y + 1800, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                   KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, units(text));
            };
            EXPECT_EQ(drawW(0, plain), KB_OK);
            EXPECT_EQ(drawW(1, ideographic), KB_OK);
            EXPECT_EQ(drawW(2, standard), KB_OK);
            const std::string utf8 = utf8Of(ideographic);
            EXPECT_EQ(kbDrawText(h, 2000, 2000 + ROW * 3, 19000, 3800 + ROW * 3, 0, 0, KB_ALIGN_START,
                                 KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                 utf8.c_str()),
                      KB_OK);
            // Spaced characters and justified ones give the selector no
            // room of its own either.
            EXPECT_EQ(kbDrawTextW(h, 2000, 2000 + ROW * 4, 19000, 3800 + ROW * 4, 10, 0, KB_ALIGN_START,
                                  KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                  units(plain)),
                      KB_OK);
            EXPECT_EQ(kbDrawTextW(h, 2000, 2000 + ROW * 5, 19000, 3800 + ROW * 5, 10, 0, KB_ALIGN_START,
                                  KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                  units(ideographic)),
                      KB_OK);
        });
        ASSERT_GT(p.raster.width, 0);
        const Box base = kbtest::inkIn(p.raster, rowBox(0));
        const int baseInk = kbtest::inkCount(p.raster, rowBox(0));
        ASSERT_FALSE(base.empty());
        for (int row = 1; row < 4; ++row) {
            SCOPED_TRACE(row);
            const Box b = kbtest::inkIn(p.raster, rowBox(row));
            EXPECT_NEAR(b.left, base.left, 1) << kbtest::show(b) << " " << kbtest::show(base);
            EXPECT_NEAR(b.width(), base.width(), 1) << kbtest::show(b) << " " << kbtest::show(base);
            // A missing-glyph box would add its frame's ink.
            EXPECT_NEAR(kbtest::inkCount(p.raster, rowBox(row)), baseInk, baseInk / 50 + 2);
        }
        const Box spaced = kbtest::inkIn(p.raster, rowBox(4)),
                  spacedSelector = kbtest::inkIn(p.raster, rowBox(5));
        EXPECT_NEAR(spacedSelector.width(), spaced.width(), 1)
            << kbtest::show(spacedSelector) << " " << kbtest::show(spaced);
        if (!p.pdf.empty()) {
            const std::string copied = textOf(p);
            EXPECT_EQ(copied.find(REPLACEMENT_CHARACTER), std::string::npos) << copied;
            // Four rows set close, two spaced (read back as separate words).
            EXPECT_EQ(occurrences(copied, utf8Of(plain)), 4u) << copied;
            EXPECT_EQ(occurrences(copied, utf8Of(u"葛")), 6u) << copied;
        }
    }
}

// Kinsoku takes the loaded form's lists: without a form it moves no break,
// so a line may begin with a full stop whether it is on or off; with a
// form whose lists name the full stop, that line keeps it.
TEST_F(FreeTextOutputs, WithoutAFormKinsokuMovesNoBreak) {
    // Five ideographs fill the 23 mm box at 12 pt (4.2 mm each): the full
    // stop falls at the start of the second line.
    const std::string text = "漢字の列車。次の行";
    auto lines = [&](bool withForm, int32_t kinsoku) {
        const std::string form = path("kinsoku.frm");
        if (withForm) {
            fb::Form f;
            f.kinsokuStart = cp932Of(u"。、）");
            fb::Section sec;
            sec.name = "MAIN";
            f.sections = {sec};
            EXPECT_TRUE(fb::writeForm(f, form));
        }
        const Page p = print(
            Output::Pdf, withForm ? "kinsoku-form" : "kinsoku",
            [&](int32_t h) {
                ASSERT_EQ(kbSetFont(h, MINCHO, 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), KB_OK);
                EXPECT_EQ(kbDrawText(h, 2000, 2000, 4300, 8000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                     KB_LINES_FROM_NEAR_EDGE, kinsoku, KB_WORD_WRAP_OFF, text.c_str()),
                          KB_OK);
            },
            [&](int32_t h) {
                if (withForm) {
                    EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), KB_OK);
                }
            });
        std::vector<std::string> out;
        std::string all = textOf(p);
        for (size_t at = 0, end; at < all.size(); at = end + 1) {
            end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            if (end > at && all.substr(at, end - at) != "\f") out.push_back(all.substr(at, end - at));
        }
        return out;
    };
    const std::vector<std::string> on = lines(false, KB_KINSOKU_ON), off = lines(false, KB_KINSOKU_OFF);
    ASSERT_GE(off.size(), 2u);
    EXPECT_EQ(off[1].rfind("。", 0), 0u) << off[1];
    EXPECT_EQ(on, off);
    const std::vector<std::string> formed = lines(true, KB_KINSOKU_ON);
    ASSERT_GE(formed.size(), 2u);
    EXPECT_EQ(formed[0], "漢字の列車。") << formed[0];
}

// Vertical text in an '@' face: the glyphs its vertical forms replace copy
// out of a printer's page as the characters drawn, as they do from a PDF
// job's page.
TEST_F(FreeTextOutputs, VerticalFormsCopyOutAsTheCharactersDrawn) {
    const std::u16string column = u"ー「あ」（い）、。ぁっゃ";
    for (const Output o : {Output::Pdf, Output::CapturedPrinter, Output::PrinterToFile}) {
        SCOPED_TRACE(nameOf(o));
        const Page p = print(o, "vertical", [&](int32_t h) {
            ASSERT_EQ(kbSetFont(h, (std::string("@") + MINCHO).c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 270),
                      KB_OK);
            EXPECT_EQ(kbDrawTextW(h, 15000, 2000, 19000, 28000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                                  KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, units(column)),
                      KB_OK);
        });
        ASSERT_GT(p.raster.width, 0);
        EXPECT_GT(kbtest::inkCount(p.raster, area(15000, 2000, 19000, 28000)), 500);
        std::string copied = textOf(p);
        EXPECT_EQ(copied.find(REPLACEMENT_CHARACTER), std::string::npos) << copied;
        copied.erase(std::remove_if(copied.begin(), copied.end(), [](char c) { return c == '\n' || c == ' '; }),
                     copied.end());
        // Whatever order poppler reads a column in, every character is there.
        for (const char16_t c : column) {
            const std::string one = utf8Of(std::u16string(1, c));
            EXPECT_NE(copied.find(one), std::string::npos) << one << " in " << copied;
        }
    }
}

// The font kbSetFont chose (face and width) holds for free text after the
// sample invoice's items are drawn, whether by kbDrawForm, by kbDrawSection,
// by a form that opens the next page or after a form loaded on the page, and
// after a form is loaded on the page without being drawn: the page is the
// page drawn with kbSetFont given again just before the line.
TEST_F(FreeTextOutputs, FreeTextAfterAFormKeepsTheFontTheCallerChose) {
    const std::string sample = std::string(KB_SOURCE_DIR) + "/examples/sample.frm";
    const std::string gothic = "ＭＳ ゴシック";
    auto load = [&](int32_t h) { EXPECT_EQ(kbSetForm(h, sample.c_str(), 1, nullptr, 100, 0, 0), KB_OK); };
    const struct {
        const char *what;
        bool loadBefore;
        int page; // the page the line is drawn on
        std::function<void(int32_t)> draw;
    } ways[] = {
        {"kbDrawForm", true, 1, [](int32_t h) { EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK); }},
        {"kbDrawSection", true, 1, [](int32_t h) { EXPECT_EQ(kbDrawSection(h, KB_DRAW_ALL), KB_OK); }},
        {"a form opening the page", true, 2,
         [](int32_t h) {
             EXPECT_EQ(kbEndPage(h), KB_OK);
             EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
         }},
        {"a form loaded on the page", false, 1,
         [&](int32_t h) {
             load(h);
             EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
         }},
        // The form's font mode without its items.
        {"a form loaded on the page and not drawn", false, 1, load},
    };
    for (const Output o : THREE_OUTPUTS)
        for (const auto &w : ways)
            for (const std::string &face : {std::string("Arial"), gothic}) {
                SCOPED_TRACE(std::string(nameOf(o)) + ", " + w.what + ", " + face);
                auto font = [&](int32_t h) { ASSERT_EQ(kbSetFont(h, face.c_str(), 140, 0, 0, 150, 0), KB_OK); };
                auto page = [&](bool fontAgain) {
                    return print(
                        o, fontAgain ? "font-again" : "font-once",
                        [&](int32_t h) {
                            font(h);
                            w.draw(h);
                            if (fontAgain) font(h);
                            EXPECT_EQ(kbDrawText(h, 1000, 27000, 19000, 28500, 0, 0, KB_ALIGN_START,
                                                 KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF,
                                                 KB_WORD_WRAP_OFF, "WIDTH 150 ABCxyz"),
                                      KB_OK);
                        },
                        [&](int32_t h) {
                            if (w.loadBefore) load(h);
                        },
                        w.page);
                };
                const Page once = page(false), again = page(true);
                if (again.raster.width == 0 || once.raster.width == 0) {
                    ADD_FAILURE() << "a page was not read back";
                    continue;
                }
                const Box line = kbtest::inkIn(again.raster, area(0, 26000, PAGE_WIDTH, PAGE_HEIGHT));
                // 14 points at 150 percent: the line is far wider than the
                // natural width of its face would make it.
                EXPECT_GT(line.width(), dots(5500)) << kbtest::show(line);
                EXPECT_EQ(kbtest::show(kbtest::inkIn(once.raster, area(0, 26000, PAGE_WIDTH, PAGE_HEIGHT))),
                          kbtest::show(line));
                EXPECT_TRUE(once.raster.rgb == again.raster.rgb) << "the pages differ";
                if (again.pdf.empty()) continue;
                const std::vector<kbtest::PdfWord> a = kbtest::pdfWords(again.pdf, w.page),
                                                   b = kbtest::pdfWords(once.pdf, w.page);
                EXPECT_EQ(b.size(), a.size());
                for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
                    EXPECT_EQ(b[i].text, a[i].text);
                    EXPECT_NEAR(b[i].xMin, a[i].xMin, 0.05) << a[i].text;
                    EXPECT_NEAR(b[i].xMax, a[i].xMax, 0.05) << a[i].text;
                    EXPECT_NEAR(b[i].yMin, a[i].yMin, 0.05) << a[i].text;
                    EXPECT_NEAR(b[i].yMax, a[i].yMax, 0.05) << a[i].text;
                }
            }
}

} // namespace
