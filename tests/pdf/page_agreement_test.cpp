// A job's PDF page as poppler and Ghostscript show it against the page image
// of the same job, and its text as pdftotext reads it back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/basic_item_format.h"
#include "core/device_kind.h"
#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "support/page_agreement.h"
#include "support/sample_form.h"

namespace {

using agreement::Outputs;
using agreement::Scene;

struct Filled {
    const char *name;
    const char *value;
};

const Filled kInvoice[] = {
    {"CUSTOMER", "株式会社 山田商事"},
    {"DATE", "2026/12/18"},
    {"NO", "2026-0042"},
    {"ITEM1", "ボールペン 黒"},
    {"QTY1", "120"},
    {"PRICE1", "85"},
    {"AMOUNT1", "10200"},
    {"ITEM2", "ノート A4"},
    {"QTY2", "50"},
    {"PRICE2", "230"},
    {"AMOUNT2", "11500"},
    {"ITEM3", "封筒 長形3号"},
    {"QTY3", "400"},
    {"PRICE3", "12"},
    {"AMOUNT3", "4800"},
    {"TOTAL", "26500"},
};

std::string cp932(const char *utf8) { return fb::toCodePage932(utf8); }
const uint16_t *units(const std::u16string &text) { return reinterpret_cast<const uint16_t *>(text.c_str()); }

// An A4 page without margins whose font table holds `faces` (UTF-8);
// `unicodeFonts` gives sizes as em heights (else as cell heights).
fb::Form page(const std::vector<const char *> &faces = {}, std::vector<fb::Item> items = {},
              bool unicodeFonts = false) {
    fb::Form f;
    f.version = 501;
    if (unicodeFonts) f.formFlags = form::FORM_FLAG_UNICODE_FONTS;
    for (size_t i = 0; i < faces.size(); ++i) f.fonts.push_back({static_cast<int>(i), 0, cp932(faces[i])});
    fb::Section s;
    s.name = "MAIN";
    s.items = std::move(items);
    f.sections = {s};
    return f;
}

// A version-1 text item of one line, `size` in tenths of a point.
fb::Item textItem(int kind, int32_t x, int32_t y, int32_t w, int32_t h, const std::string &text, int face,
                  int size, int angle = 0, int direction = 0) {
    fb::Item it = kind == form::KIND_TEXT ? fb::text(x, y, w, h, text, face) : fb::data(x, y, w, h, text, face);
    return it.i16(8, 1).i16(20, angle).i16(22, direction).i16(24, size).u8(28, 128).u8(29, 128).i32(60, 0);
}

// Whether the scene is being drawn on its PDF page (else on the page image).
bool onPdf(int32_t h) {
    const JobContext *job = liveJob(h);
    return job && isPdf(*job);
}

// The job's output dots per inch: page images and PDF pages differ.
double dotsPerInch(int32_t h) {
    const JobContext *job = liveJob(h);
    return job ? job->outputDpi * job->zoom / 100.0 : 0;
}

// A PNG written with zlib alone, from every pixel's 0xRRGGBBAA: RGBA, or
// RGB with a transparent colour key (a tRNS chunk), which the devices draw
// through a transparency mask.
void writePng(const std::string &path, uint32_t width, uint32_t height, bool colourKey,
              const std::function<uint32_t(uint32_t x, uint32_t y)> &rgba) {
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = rgba(x, y);
            for (int shift : {24, 16, 8, 0})
                if (shift != 0 || !colourKey) raw.push_back(static_cast<char>(v >> shift));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef *>(raw.data()), static_cast<uLong>(raw.size())),
              Z_OK);
    packed.resize(packedSize);
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const char *type, const std::string &body) {
        const std::string typed = std::string(type, 4) + body;
        return be32(static_cast<uint32_t>(body.size())) + typed +
               be32(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), static_cast<uInt>(typed.size())));
    };
    const std::string header = be32(width) + be32(height) + std::string{8, colourKey ? '\2' : '\6', 0, 0, 0};
    std::ofstream out(path, std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n", 8) << chunk("IHDR", header);
    // The key: white, as 16-bit red, green and blue.
    if (colourKey) out << chunk("tRNS", std::string{0, '\xFF', 0, '\xFF', 0, '\xFF'});
    out << chunk("IDAT", packed) << chunk("IEND", "");
}

class PageAgreement : public ::testing::Test {
protected:
    agreement::Folder folder{"kbagree"};

    // The scene on both outputs, the PDF checked by qpdf and rendered by
    // every reader; returns what was drawn.
    // `meanShift`: the dots the glyphs may move on average.
    Outputs expectAgreement(const Scene &scene, double meanShift = 1) {
        const Outputs out = agreement::drawScene(scene, folder.path());
        EXPECT_GT(out.dpi, 0);
        if (out.dpi <= 0) return out;
        expectQpdfAccepts(out.pdf);
        for (const agreement::Reader &reader : agreement::readers()) {
            SCOPED_TRACE(reader.name);
            const agreement::Raster render = reader.render(out.pdf, out.dpi);
            agreement::writeComparison(out.image, render,
                                       folder.file(scene.name + "." + reader.name + ".compare.ppm"));
            agreement::Disagreement d = agreement::disagreement(out.image, render);
            d.meanShift = meanShift;
            EXPECT_TRUE(d.empty()) << scene.name << ": " << agreement::describe(d);
        }
        return out;
    }

    void expectQpdfAccepts(const std::string &pdf) {
        int status = -1;
        const std::string said = agreement::runTool("qpdf --check '" + pdf + "'", &status);
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
    }

    // Every line comes back from pdftotext, spaces included. Every word box
    // holds the page image's ink of its characters to within a point, and
    // runs no further past the ink than the characters' side bearings.
    void expectTextBack(const Outputs &out, const std::vector<std::string> &lines) {
        const std::string text = agreement::pdfText(out.pdf);
        for (const std::string &line : lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        const double dotsPerPoint = out.dpi / 72.0;
        for (const agreement::Word &w : agreement::pdfWords(out.pdf)) {
            const double size = w.yMax - w.yMin, bearing = 0.15 * size + 1;
            const agreement::Box within{static_cast<int>(std::floor((w.xMin - 1) * dotsPerPoint)),
                                        static_cast<int>(std::floor(w.yMin * dotsPerPoint)),
                                        static_cast<int>(std::ceil((w.xMax + 1) * dotsPerPoint)),
                                        static_cast<int>(std::ceil(w.yMax * dotsPerPoint))};
            const agreement::Box ink = agreement::inkBox(out.image, within);
            ASSERT_FALSE(ink.empty()) << w.text << " has no ink";
            const double left = ink.left / dotsPerPoint, right = ink.right / dotsPerPoint;
            EXPECT_GE(left, w.xMin - 1) << w.text;
            EXPECT_LE(right, w.xMax + 1) << w.text;
            EXPECT_LE(left, w.xMin + bearing) << w.text;
            // A last full stop or comma leaves half its cell without ink.
            EXPECT_LE(w.xMax - w.xMin, right - left + 2 * bearing + 0.5 * size) << w.text;
        }
    }
};

TEST_F(PageAgreement, FilledInvoice) {
    for (const bool utf8 : {true, false}) {
        Scene scene;
        scene.name = utf8 ? "invoice-utf8" : "invoice-cp932";
        scene.form = fb::sampleForm();
        if (utf8)
            scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0); };
        scene.draw = [utf8](int32_t h) {
            for (const Filled &f : kInvoice) {
                const std::string value = utf8 ? f.value : fb::toCodePage932(f.value);
                EXPECT_EQ(kbSetFieldText(h, f.name, value.c_str()), 0) << f.name;
            }
            EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        };
        const Outputs out = expectAgreement(scene);
        expectTextBack(out, {"株式会社 見本商会", "2026-0042", "ボールペン 黒", "10,200", "26,500"});
    }
}

TEST_F(PageAgreement, FreeTextInEveryKindOfFace) {
    for (const bool unicodeFonts : {false, true}) {
        Scene scene;
        scene.name = unicodeFonts ? "free-text-em" : "free-text-cell";
        scene.form = page({}, {}, unicodeFonts);
        scene.draw = [](int32_t h) {
            struct Line {
                const char *face;
                int size;
                const char *text;
            };
            const Line lines[] = {
                {"ＭＳ 明朝", 160, "株式会社 見本商会 Latin ABC xyz 123"},
                {"ＭＳ ゴシック", 120, "ｶﾀｶﾅ ﾃｽﾄ half-width 12,345 全角　空白"},
                {"ＭＳ Ｐゴシック", 120, "Proportional Latin ilWM in P ゴシック"},
                {"Helvetica", 120, "Helvetica ABC xyz 123"},
                {"Times-Roman", 140, "Times-Roman Quick brown fox"},
                {"Courier", 120, "Courier 0123 - ASCII hyphen"},
                {"ＭＳ 明朝", 300, "大きな文字 Big"},
            };
            int32_t y = 1000;
            for (const Line &l : lines) {
                EXPECT_EQ(kbSetFont(h, cp932(l.face).c_str(), l.size, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0)
                    << l.face;
                EXPECT_EQ(kbDrawText(h, 1000, y, 20000, y + 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                     KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                     cp932(l.text).c_str()),
                          0)
                    << l.text;
                y += l.size * 5 + 200;
            }
            EXPECT_EQ(kbSetFont(h, cp932("ＭＳ 明朝").c_str(), 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
            EXPECT_EQ(kbDrawTextW(h, 1000, y, 20000, y + 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                  units(u"UTF-16 全角ＡＢＣ half abc 漢字 - end")),
                      0);
        };
        const Outputs out = expectAgreement(scene);
        expectTextBack(out, {"株式会社 見本商会 Latin ABC xyz 123", "ｶﾀｶﾅ ﾃｽﾄ half-width 12,345",
                             "Proportional Latin ilWM in P", "Helvetica ABC xyz 123",
                             "Times-Roman Quick brown fox", "Courier 0123 - ASCII hyphen", "大きな文字 Big",
                             "UTF-16 全角ＡＢＣ half abc 漢字 - end"});
    }
}

// One line of text in a face, `size` tenths of a point, on its own band of
// the page.
struct FaceLine {
    const char *face; // UTF-8
    const char *text; // UTF-8
    int size = 120;
};

// The lines one under the other from 10 mm down, 2000 units (0.01 mm) a
// line; the band of each line in dots of `dpi`.
constexpr int32_t kLineTop = 1000, kLinePitch = 1200;
agreement::Box lineBand(size_t i, int dpi, int width) {
    const int32_t top = kLineTop + static_cast<int32_t>(i) * kLinePitch;
    return {0, static_cast<int>((top - 100) * dpi / 2540.0), width,
            static_cast<int>((top + kLinePitch - 100) * dpi / 2540.0)};
}

void drawFaceLines(int32_t h, const std::vector<FaceLine> &lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const FaceLine &l = lines[i];
        const int32_t y = kLineTop + static_cast<int32_t>(i) * kLinePitch;
        EXPECT_EQ(kbSetFont(h, cp932(l.face).c_str(), l.size, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0) << l.face;
        EXPECT_EQ(kbDrawText(h, 1000, y, 20000, y + kLinePitch, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, cp932(l.text).c_str()),
                  0)
            << l.face << ": " << l.text;
    }
}

// Each line's ink as wide as the page image's to within 3 %, and starting
// where it does, in every reader.
void expectLineWidths(const Outputs &out, const std::vector<FaceLine> &lines) {
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const agreement::Raster render = reader.render(out.pdf, out.dpi);
        for (size_t i = 0; i < lines.size(); ++i) {
            const agreement::Box band = lineBand(i, out.dpi, out.image.width);
            const agreement::Box a = agreement::inkBox(out.image, band), b = agreement::inkBox(render, band);
            ASSERT_FALSE(a.empty()) << lines[i].face;
            ASSERT_FALSE(b.empty()) << lines[i].face;
            const double wa = a.right - a.left, wb = b.right - b.left;
            EXPECT_NEAR(wb, wa, 0.03 * wa)
                << lines[i].face << ": " << agreement::describe(a) << " " << agreement::describe(b);
            EXPECT_NEAR(b.left, a.left, 2) << lines[i].face;
        }
    }
}

// The fonts pdffonts lists: name, type, encoding and whether embedded.
struct ListedFont {
    std::string name, type, encoding;
    bool embedded = false;
};
std::vector<ListedFont> listedFonts(const std::string &pdf) {
    std::vector<ListedFont> fonts;
    std::istringstream rows(agreement::runTool("pdffonts '" + pdf + "'"));
    std::string row;
    for (int skip = 0; skip < 2 && std::getline(rows, row); ++skip) {}
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        ListedFont f;
        std::string word, cid;
        fields >> f.name >> word;
        f.type = word;
        // "Type 1", "CID TrueType" and "TrueType" take one or two words.
        if (word == "Type" || word == "CID") {
            fields >> word;
            f.type += " " + word;
        }
        fields >> f.encoding >> word;
        f.embedded = word == "yes";
        fonts.push_back(f);
    }
    return fonts;
}

const char *const kLatinLine = "Invoice No. 2026-0042, Total: $1,234.50 (paid)";
const char *const kJapaneseLine = "株式会社 見本商会 請求書 第２号";

// Latin faces are written as the standard font they share their widths
// with, or embedded; Japanese faces, in either spelling, as Japanese CID
// fonts: every reader draws each line as the page image has it.
TEST_F(PageAgreement, LatinAndJapaneseFacesReadAsThePageImage) {
    const std::vector<FaceLine> lines = {
        {"Arial", kLatinLine},
        {"Times New Roman", kLatinLine},
        {"Courier New", kLatinLine},
        {"Century", kLatinLine},
        {"Tahoma", kLatinLine},
        {"MS Mincho", kLatinLine},
        {"MS Gothic", kLatinLine},
        {"MS PMincho", kLatinLine},
        {"MS PGothic", kLatinLine},
        {"MS UI Gothic", kLatinLine},
        {"ＭＳ 明朝", kLatinLine},
        {"ＭＳ ゴシック", kLatinLine},
        {"ＭＳ Ｐ明朝", kLatinLine},
        {"ＭＳ Ｐゴシック", kLatinLine},
        {"MS Mincho", kJapaneseLine},
        {"MS PGothic", kJapaneseLine},
        {"ＭＳ 明朝", kJapaneseLine},
        {"ＭＳ Ｐゴシック", kJapaneseLine},
        {"Arial", "Arial 混在 mixed テキスト 42"},
    };
    Scene scene;
    scene.name = "latin-faces";
    scene.form = page();
    scene.draw = [&](int32_t h) { drawFaceLines(h, lines); };
    const Outputs out = expectAgreement(scene);
    expectLineWidths(out, lines);
    std::vector<std::string> texts;
    for (const FaceLine &l : lines) texts.push_back(l.text);
    expectTextBack(out, texts);
    // Each line comes back on a line of its own in pdftotext's own layout too.
    const std::string plain = agreement::pdfText(out.pdf, false);
    for (const FaceLine &l : lines)
        EXPECT_NE(plain.find(l.text), std::string::npos) << l.text << " in\n" << plain;

    // Every form each font is written in: "Type 1", "CID TrueType" (not
    // embedded) or "TrueType" (embedded).
    std::map<std::string, std::set<std::string>> forms;
    for (const ListedFont &f : listedFonts(out.pdf)) {
        forms[f.name].insert(f.type);
        if (f.type == "Type 1") {
            EXPECT_EQ(f.encoding, "WinAnsi") << f.name;
            EXPECT_FALSE(f.embedded) << f.name;
        } else {
            EXPECT_EQ(f.embedded, f.type == "TrueType") << f.name << " " << f.type;
        }
    }
    for (const char *standard : {"Helvetica", "Times-Roman", "Courier"})
        EXPECT_EQ(forms[standard], std::set<std::string>{"Type 1"}) << standard;
    // The Japanese faces, in either spelling ("Century" is not installed and
    // falls back on a Japanese face, on the page image as here).
    for (const char *japanese : {"IPAMincho", "IPAPMincho", "IPAPGothic"})
        EXPECT_EQ(forms[japanese], std::set<std::string>{"CID TrueType"}) << japanese;
    // The Japanese characters of the Arial line come from the face the page
    // image falls back on, from its CID font as that face's own text.
    EXPECT_EQ(forms["IPAGothic"], std::set<std::string>{"CID TrueType"});
    // Tahoma maps to DejaVu Sans, which has no Japanese: embedded, as
    // TrueType subsets.
    EXPECT_EQ(forms["DejaVuSans"], std::set<std::string>{"TrueType"});
    for (const char *latin : {"LiberationSans", "LiberationSerif", "LiberationMono"})
        EXPECT_EQ(forms.count(latin), 0u) << latin << " is written as the standard font of its widths";
}

// Bold and italic Latin faces are the standard fonts' own bold and italic
// designs, and an embedded face's own bold and italic designs are embedded,
// as the page image draws them with the faces' own styles.
TEST_F(PageAgreement, LatinFaceStyles) {
    Scene scene;
    scene.name = "latin-styles";
    scene.form = page();
    const int styles[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    scene.draw = [&](int32_t h) {
        int32_t y = kLineTop;
        for (const char *face : {"Tahoma", "Arial", "Times New Roman", "Courier New"})
            for (const auto &style : styles) {
                EXPECT_EQ(kbSetFont(h, face, 120, style[0], style[1], KB_FONT_NATURAL_WIDTH, 0), 0);
                EXPECT_EQ(kbDrawText(h, 1000, y, 20000, y + kLinePitch, 0, 0, KB_ALIGN_START,
                                     KB_DIRECTION_HORIZONTAL, KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF,
                                     KB_WORD_WRAP_OFF, kLatinLine),
                          0);
                y += kLinePitch;
            }
    };
    const Outputs out = expectAgreement(scene);
    std::vector<FaceLine> lines(16, FaceLine{"", kLatinLine});
    expectLineWidths(out, lines);
    std::set<std::string> names;
    for (const ListedFont &f : listedFonts(out.pdf)) {
        names.insert(f.name);
        if (f.name.rfind("DejaVuSans", 0) == 0) {
            EXPECT_TRUE(f.embedded) << f.name;
        }
    }
    for (const char *embedded :
         {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"})
        EXPECT_EQ(names.count(embedded), 1u) << embedded;
    for (const char *standard : {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                 "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Courier",
                                 "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"})
        EXPECT_EQ(names.count(standard), 1u) << standard;
}

// A Latin face's words come back one by one, with the spaces between them.
TEST_F(PageAgreement, LatinFaceTextComesBackWithItsWidths) {
    Scene scene;
    scene.name = "arial";
    scene.form = page();
    scene.draw = [](int32_t h) {
        EXPECT_EQ(kbSetFont(h, "Arial", 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        EXPECT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                             "Latin ABC xyz 123 in Arial"),
                  0);
    };
    const Outputs out = agreement::drawScene(scene, folder.path());
    expectQpdfAccepts(out.pdf);
    expectTextBack(out, {"Latin ABC xyz 123 in Arial"});
    const std::vector<agreement::Word> words = agreement::pdfWords(out.pdf);
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[0].text, "Latin");
    EXPECT_EQ(words[2].text, "xyz");
}

TEST_F(PageAgreement, VerticalText) {
    for (const bool unicodeFonts : {false, true}) {
        Scene scene;
        scene.name = unicodeFonts ? "vertical-em" : "vertical-cell";
        scene.form = page({}, {}, unicodeFonts);
        scene.draw = [](int32_t h) {
            const std::string text = cp932("縦書き（テスト）です。、「括弧」ABC１２ー―");
            const std::u16string wide = u"縦書き（テスト）です。、「括弧」ABC１２ー―";
            // Upright columns (the face's writing direction) and the same
            // text lying along a horizontal line.
            EXPECT_EQ(kbSetFont(h, cp932("@ＭＳ 明朝").c_str(), 160, 0, 0, KB_FONT_NATURAL_WIDTH, 270), 0);
            EXPECT_EQ(kbDrawText(h, 2000, 2000, 3000, 25000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text.c_str()),
                      0);
            EXPECT_EQ(kbDrawTextW(h, 5000, 2000, 6000, 25000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, units(wide)),
                      0);
            EXPECT_EQ(kbSetFont(h, cp932("@ＭＳ ゴシック").c_str(), 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
            EXPECT_EQ(kbDrawText(h, 8000, 2000, 9000, 25000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text.c_str()),
                      0);
            EXPECT_EQ(kbDrawText(h, 11000, 2000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text.c_str()),
                      0);
        };
        const Outputs out = expectAgreement(scene);
        // pdftotext's own layout reads the upright columns, and the turned
        // glyphs along the line, in their order: they are in vertical
        // writing mode.
        const std::string plain = agreement::pdfText(out.pdf, false);
        const std::string column = "縦書き（テスト）です。、「括弧」";
        size_t found = 0;
        for (size_t at = plain.find(column); at != std::string::npos; at = plain.find(column, at + 1)) ++found;
        EXPECT_EQ(found, 3u) << plain;
    }
}

TEST_F(PageAgreement, RotatedFreeText) {
    Scene scene;
    scene.name = "rotated-free";
    scene.form = page();
    scene.draw = [](int32_t h) {
        const int angles[] = {0, 30, 90, 180, 270};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(kbSetFont(h, cp932("ＭＳ ゴシック").c_str(), 140, 0, 0, KB_FONT_NATURAL_WIDTH, angles[i]),
                      0);
            const int32_t x = 3000 + (i % 3) * 6000, y = 4000 + (i / 3) * 9000;
            EXPECT_EQ(kbDrawText(h, x, y, x + 5000, y + 1000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                 cp932("回転Ab12").c_str()),
                      0);
        }
    };
    expectAgreement(scene);
}

TEST_F(PageAgreement, RotatedItems) {
    std::vector<fb::Item> items;
    const int angles[] = {0, 30, 90, 180, 270};
    for (int i = 0; i < 5; ++i) {
        const int32_t x = 1700 + (i % 3) * 3400, y = 2000 + (i / 3) * 5000;
        items.push_back(textItem(form::KIND_TEXT, x, y, 2000, 400, cp932("文字Ab12"), 0, 140, angles[i]));
        items.push_back(textItem(form::KIND_DATA, x, y + 2200, 2000, 400,
                                 "F" + std::to_string(i) + "\t&&&&&&&&", 0, 140, angles[i]));
    }
    Scene scene;
    scene.name = "rotated-items";
    scene.form = page({"ＭＳ ゴシック"}, items);
    scene.draw = [](int32_t h) {
        for (int i = 0; i < 5; ++i) {
            std::string field = "F";
            field += std::to_string(i);
            EXPECT_EQ(kbSetFieldText(h, field.c_str(), cp932("値Xy9").c_str()), 0);
        }
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    };
    expectAgreement(scene);
}

TEST_F(PageAgreement, BarcodeFaceText) {
    Scene scene;
    scene.name = "barcode-face";
    scene.form = page({"CN-EAN128S"}, {textItem(form::KIND_TEXT, 1440, 1440, 4000, 600, "ABC123", 0, 240)});
    scene.draw = [](int32_t h) { EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0); };
    // The text reaches the PDF page as a picture of 1/144 inch dots, which
    // readers resample onto their own dots.
    expectAgreement(scene, 1.5);
}

// Characters the face lacks are drawn from the face the page image falls
// back on: Arabic, a character beyond the BMP, a lead byte without its
// trail byte (the code page's "・"), in a Japanese face and in a Latin one.
TEST_F(PageAgreement, CharactersTheFaceLacksComeFromThePageImagesFallback) {
    struct Line {
        const char *face;
        const char16_t *text;
        const char *bytes; // code page text instead, when set
        const char *back;  // what pdftotext gives back (UTF-8)
    };
    const Line lines[] = {
        {"ＭＳ ゴシック", u"Total 123 \u0645\u0631\u062D\u0628\u0627 456", nullptr, "456"},
        {"Arial", u"Total 123 \u0645\u0631\u062D\u0628\u0627 456", nullptr, "456"},
        {"ＭＳ 明朝", u"Math \U0001D538\U0001D538 end", nullptr, "Math \xF0\x9D\x94\xB8\xF0\x9D\x94\xB8 end"},
        {"ＭＳ ゴシック", nullptr, "Lead AB\x81", "Lead AB\xE3\x83\xBB"},
        {"Arial", nullptr, "Lead AB\x81", "Lead AB\xE3\x83\xBB"},
        {"Arial", u"Cyrillic \u0416\u0438\u0437\u043D\u044C", nullptr,
         "Cyrillic \xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C"},
    };
    Scene scene;
    scene.name = "fallback-faces";
    scene.form = page();
    scene.draw = [&](int32_t h) {
        int32_t y = kLineTop;
        for (const Line &l : lines) {
            EXPECT_EQ(kbSetFont(h, cp932(l.face).c_str(), 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
            const int32_t drawn = l.bytes ? kbDrawText(h, 1000, y, 20000, y + kLinePitch, 0, 0, KB_ALIGN_START,
                                                       KB_DIRECTION_HORIZONTAL, KB_LINES_FROM_NEAR_EDGE,
                                                       KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, l.bytes)
                                          : kbDrawTextW(h, 1000, y, 20000, y + kLinePitch, 0, 0, KB_ALIGN_START,
                                                        KB_DIRECTION_HORIZONTAL, KB_LINES_FROM_NEAR_EDGE,
                                                        KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                                        reinterpret_cast<const uint16_t *>(l.text));
            EXPECT_EQ(drawn, 0) << l.back;
            y += kLinePitch;
        }
    };
    const Outputs out = expectAgreement(scene);
    const std::string text = agreement::pdfText(out.pdf);
    for (const Line &l : lines) EXPECT_NE(text.find(l.back), std::string::npos) << l.back << " in\n" << text;
    // The page image sets Arabic letters left to right in the order they
    // come; the PDF page keeps that order, which pdftotext reads as a
    // right-to-left run and turns round.
    EXPECT_NE(text.find("\xD8\xA7\xD8\xA8\xD8\xAD\xD8\xB1\xD9\x85"), std::string::npos) << text;
}

// The same through a version-2 data item given UTF-16 text.
TEST_F(PageAgreement, Data2ItemTextTheFaceLacksComesFromThePageImagesFallback) {
    // 12 pt, natural width, font 0, black on white, at (1, 1) inch.
    const fb::Item field = fb::item(form::KIND_DATA2)
                               .i16(6, 1)
                               .i16(8, 1)
                               .u8(28, 128)
                               .u8(29, 128)
                               .i16(16, 100)
                               .i16(18, 0)
                               .i16(24, 120)
                               .i32(44, 1440)
                               .i32(48, 1440)
                               .i32(52, 8000)
                               .i32(56, 400)
                               .i32(60, 0)
                               .i32(64, 0xFFFFFF)
                               .withText("AR\t" + std::string(30, '&'));
    for (const char *face : {"ＭＳ ゴシック", "Arial"}) {
        Scene scene;
        scene.name = std::string("data2-") + (face[0] == 'A' ? "arial" : "gothic");
        scene.form = page({face}, {field});
        scene.form.version = 801;
        scene.draw = [](int32_t h) {
            EXPECT_EQ(kbSetFieldTextW(h, units(u"AR"), units(u"Total 123 \u0645\u0631\u062D\u0628\u0627 456")),
                      0);
            EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        };
        const Outputs out = expectAgreement(scene);
        // The item sets the Arabic run right to left, and the PDF page keeps
        // its order: pdftotext reads it back as it was given.
        const std::string text = agreement::pdfText(out.pdf);
        EXPECT_NE(text.find("Total 123 "), std::string::npos) << text;
        EXPECT_NE(text.find("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"), std::string::npos) << text;
        EXPECT_NE(text.find(" 456"), std::string::npos) << text;
    }
}

// A character beyond the BMP is one character; one that no face has, and a
// surrogate without its partner, are characters the page cannot show,
// handed back, their neighbours kept.
TEST_F(PageAgreement, CharactersBeyondTheBmpAndLoneSurrogates) {
    Scene scene;
    scene.name = "surrogates";
    scene.form = page();
    scene.draw = [](int32_t h) {
        EXPECT_EQ(kbSetFont(h, cp932("ＭＳ 明朝").c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        const bool onPdfPage = onPdf(h);
        EXPECT_EQ(kbDrawTextW(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                              KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                              units(u"吉野\U00020BB7太郎")),
                  onPdfPage ? KB_WARN_PDF_TEXT : 0);
        EXPECT_EQ(kbGetLong(h, KB_QUERY_PDF_FAILED_CHAR), onPdfPage ? 0xD842 : 0);
        const char16_t lone[] = {u'A', 0xD800, u'B', u'C', 0};
        const bool pdf = onPdf(h);
        EXPECT_EQ(kbDrawTextW(h, 1000, 4000, 20000, 6000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                              KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, units(lone)),
                  pdf ? KB_WARN_PDF_TEXT : 0);
        EXPECT_EQ(kbGetLong(h, KB_QUERY_PDF_FAILED_CHAR), pdf ? 0xD800 : 0);
    };
    const Outputs out = agreement::drawScene(scene, folder.path());
    expectQpdfAccepts(out.pdf);
    const std::string text = agreement::pdfText(out.pdf);
    // No installed face has U+20BB7: the page image draws its missing-glyph
    // shape, the PDF page leaves its cell empty.
    EXPECT_NE(text.find("吉野 太郎"), std::string::npos) << text;
    EXPECT_NE(text.find("A BC"), std::string::npos) << "the gap of the surrogate: " << text;
    // The lone surrogate's cell is the page image's own business; the rest
    // of the line stands where the page image has it.
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const agreement::Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render,
                                   folder.file("surrogates." + std::string(reader.name) + ".ppm"));
        const int top = static_cast<int>(4000 / 2540.0 * out.dpi);
        const agreement::Box line{0, top, out.image.width, top + 40};
        const agreement::Box a = agreement::inkBox(out.image, line), b = agreement::inkBox(render, line);
        EXPECT_NEAR(a.right, b.right, 2) << agreement::describe(a) << " " << agreement::describe(b);
        EXPECT_NEAR(a.left, b.left, 2) << agreement::describe(a) << " " << agreement::describe(b);
    }
}

// Text in a standard font: what the font's encoding lacks comes from the
// face the page image falls back on, as in every other face.
TEST_F(PageAgreement, StandardFacesTakeWhatTheyCannotEncodeFromTheFallbackFace) {
    Scene scene;
    scene.name = "standard-japanese";
    scene.form = page();
    scene.draw = [](int32_t h) {
        EXPECT_EQ(kbSetFont(h, "Helvetica", 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        EXPECT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                             cp932("日本語A").c_str()),
                  0);
        EXPECT_EQ(kbDrawTextW(h, 1000, 4000, 20000, 6000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                              KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, units(u"日本語A")),
                  0);
        EXPECT_EQ(kbGetLong(h, KB_QUERY_PDF_FAILED_CHAR), 0);
    };
    const Outputs out = agreement::drawScene(scene, folder.path());
    expectQpdfAccepts(out.pdf);
    const std::string text = agreement::pdfText(out.pdf);
    EXPECT_EQ(text.find("\xE2\x80\x9C"), std::string::npos) << "no WinAnsi stand-ins: " << text;
    size_t lines = 0;
    for (size_t at = text.find("日本語A"); at != std::string::npos; at = text.find("日本語A", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << text;
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const agreement::Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render,
                                   folder.file("standard-japanese." + std::string(reader.name) + ".ppm"));
        const agreement::Disagreement d = agreement::disagreement(out.image, render);
        EXPECT_TRUE(d.empty()) << agreement::describe(d);
    }
}

TEST_F(PageAgreement, TransparentPngOverWhiteAndOverInk) {
    const std::string logo = folder.file("logo.png"), keyed = folder.file("keyed.png");
    // A red disc on a transparent ground, its rim half transparent; and a
    // red ring on white, white the transparent colour.
    writePng(logo, 60, 60, false, [](uint32_t x, uint32_t y) {
        const double r = std::hypot(x - 29.5, y - 29.5);
        if (r < 20) return 0xE02020FFu;
        if (r < 22) return 0xE0202080u;
        return 0x00000000u;
    });
    writePng(keyed, 60, 60, true, [](uint32_t x, uint32_t y) {
        const double r = std::hypot(x - 29.5, y - 29.5);
        return r > 14 && r < 24 ? 0x2040E0FFu : 0xFFFFFFFFu;
    });
    // A black box to lie over (twips), drawn by the form first.
    const fb::Item box = fb::box(4535, 1134, 2268, 5102)
                             .i16(form::SHAPE_FILL_CODE, 1)
                             .i32(form::SHAPE_PEN_COLOUR, 0)
                             .i32(form::SHAPE_BACKGROUND_COLOUR, 0);
    Scene scene;
    scene.name = "transparent-png";
    scene.form = page({}, {box});
    scene.draw = [&](int32_t h) {
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        const double dpi = dotsPerInch(h);
        auto dots = [dpi](int32_t mm100) { return static_cast<int32_t>(mm100 * dpi / 2540); };
        // Over the white page, and over the black box.
        const auto dc = static_cast<KBHDC>(static_cast<uint32_t>(kbGetLong(h, KB_QUERY_OUTPUT_DC)));
        for (const std::string *file : {&logo, &keyed})
            for (const int32_t x : {2000, 8500})
                EXPECT_EQ(drawDib(h, 0, dc, 100, static_cast<int32_t>(dpi), file->c_str(), 0, dots(x),
                                  dots(file == &logo ? 2500 : 7000), dots(3000), dots(3000), KB_ROP_SRCCOPY, 1),
                          0);
    };
    expectAgreement(scene);
}

} // namespace
