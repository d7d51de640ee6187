// Every character a line shows on the page image, shown on the PDF page in
// the same glyphs and copied back as the characters drawn: ideographs the
// Japanese CID font cannot reach, text in the Symbol face, backslashes and
// yen signs, the code page's wave dash, parallel and minus, faces named by
// kind, vertical columns, characters from other faces on bold lines, and the
// Japanese text of Latin faces. Judged by poppler and Ghostscript against the
// page image, and by pdftotext with and without the Japanese CMaps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kbrapi101.h"
#include "platform/win.h"
#include "support/cp932_text.h"
#include "support/page_agreement.h"
#include "support/sample_form.h"
#include "support/shell_command.h"

namespace {

using agreement::Box;
using agreement::Outputs;
using agreement::Raster;
using agreement::Scene;
using kbtest::occurrences;

std::string cp932(const std::string &utf8) { return fb::toCodePage932(utf8); }
std::u16string utf16(const std::string &utf8) {
    std::u16string units(utf8.size() + 1, u'\0');
    const int n = win::MultiByteToWideChar(win::CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           units.data(), static_cast<int>(units.size()));
    units.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return units;
}

// Lines one under the other from 8 mm down, in 0.01 mm; the band of line i
// in dots of `dpi`.
constexpr int32_t kTop = 800, kPitch = 1000;
constexpr int32_t kSize = 160; // tenths of a point
Box band(size_t i, int dpi, int width) { return agreement::lineBand(i, dpi, width, kTop, kPitch); }

// One line of text in a face (both UTF-8), drawn by kbDrawText in the job's
// string mode or, with `wide`, by kbDrawTextW.
struct Line {
    std::string face, text;
    bool wide = false;
};

// The lines drawn one under the other, each with result 0. In string mode
// 0 faces and texts go in code page 932.
void drawLines(int32_t h, const std::vector<Line> &lines, int32_t stringMode) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        const int32_t y = kTop + static_cast<int32_t>(i) * kPitch;
        const std::string face = stringMode == KB_STRINGS_UTF8 && !l.wide ? l.face : cp932(l.face);
        EXPECT_EQ(kbSetFont(h, face.c_str(), kSize, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0) << l.face;
        int32_t drawn;
        if (l.wide) {
            const std::u16string units = utf16(l.text);
            drawn = kbDrawTextW(h, 1000, y, 20000, y + kPitch, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                reinterpret_cast<const uint16_t *>(units.c_str()));
        } else {
            const std::string text = stringMode == KB_STRINGS_UTF8 ? l.text : cp932(l.text);
            drawn = kbDrawText(h, 1000, y, 20000, y + kPitch, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                               KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text.c_str());
        }
        EXPECT_EQ(drawn, 0) << l.face << ": " << l.text;
        EXPECT_EQ(kbGetLong(h, KB_QUERY_PDF_FAILED_CHAR), 0) << l.face << ": " << l.text;
    }
}

// The runs of ink a row of the box crosses, on the mean over its rows:
// glyphs standing apart count one a stroke, glyphs run into each other
// fewer.
double rowRuns(const Raster &r, const Box &b) {
    int runs = 0, rows = 0;
    for (int y = b.top; y < b.bottom; ++y) {
        int inRow = 0;
        for (int x = b.left; x < b.right; ++x) inRow += r.ink(x, y) && !r.ink(x - 1, y) ? 1 : 0;
        runs += inRow;
        rows += inRow > 0 ? 1 : 0;
    }
    return rows ? double(runs) / rows : 0;
}

class TextAsDrawn : public ::testing::Test {
protected:
    agreement::Folder folder{"kbasdrawn"};

    Outputs drawn(const std::string &name, const std::vector<Line> &lines, int32_t stringMode = 0) {
        Scene scene = agreement::pageScene(name);
        scene.settings = [=](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, stringMode), 0); };
        scene.draw = [&](int32_t h) { drawLines(h, lines, stringMode); };
        const Outputs out = agreement::drawScene(scene, folder.path());
        EXPECT_GT(out.dpi, 0);
        return out;
    }

    // On both readers every line is where the page image has it, as wide
    // and in the same glyphs (no cell of ink far from the page image's),
    // and falls into as many runs of ink.
    void expectLinesAsOnThePageImage(const Outputs &out, const std::vector<Line> &lines,
                                     const std::string &name) {
        for (const agreement::Reader &reader : agreement::readers()) {
            SCOPED_TRACE(reader.name);
            const Raster render = reader.render(out.pdf, out.dpi);
            agreement::writeComparison(out.image, render, folder.file(name + "." + reader.name + ".ppm"));
            for (size_t i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE(lines[i].face + ": " + lines[i].text);
                const Box b = band(i, out.dpi, out.image.width);
                const Box a = agreement::inkBox(out.image, b), r = agreement::inkBox(render, b);
                ASSERT_FALSE(a.empty());
                ASSERT_FALSE(r.empty()) << "no ink";
                EXPECT_NEAR(r.right - r.left, a.right - a.left, 0.03 * (a.right - a.left) + 1);
                EXPECT_NEAR(r.left, a.left, 2);
                // Ghostscript sets Japanese CID text about a dot lower.
                agreement::Disagreement d = agreement::disagreement(out.image, render, b);
                d.meanShift = 1.5;
                EXPECT_TRUE(d.empty()) << agreement::describe(d);
                const double runs = rowRuns(out.image, a);
                EXPECT_NEAR(rowRuns(render, a), runs, 0.15 * runs);
            }
        }
    }
};

// Ideographs the IPA faces have but the UCS-2 CMap of the CID font does not
// reach come from a subset of the face.
TEST_F(TextAsDrawn, RareIdeographsShowAndCopy) {
    const std::string rare = "乩佬偓丂劻坍嫜彣栭湗燜畱姸";
    const std::vector<Line> lines = {
        {"MS Mincho", rare, true}, {"MS Gothic", rare, true}, {"ＭＳ 明朝", "見本 " + rare + " 請求", true}};
    const Outputs out = drawn("rare", lines);
    ASSERT_GT(out.dpi, 0);
    const std::string back = agreement::pdfText(out.pdf);
    EXPECT_EQ(occurrences(back, rare), 3u) << back;
    expectLinesAsOnThePageImage(out, lines, "rare");
}

// The Symbol face shows what the standard Symbol font's encoding lacks from
// the faces the page image takes it from, as every face does.
TEST_F(TextAsDrawn, SymbolTakesWhatItLacksFromOtherFaces) {
    const std::string text = "請求書 ①㈱ ΩΣ ™€¥ Счёт";
    const std::vector<Line> lines = {{"Symbol", text, true}, {"Symbol", "abc " + text, true}};
    const Outputs out = drawn("symbol", lines);
    ASSERT_GT(out.dpi, 0);
    const std::string back = agreement::pdfText(out.pdf);
    EXPECT_EQ(occurrences(back, text), 2u) << back;
    EXPECT_NE(back.find("αβχ"), std::string::npos) << "the Symbol font's own letters: " << back;
    expectLinesAsOnThePageImage(out, lines, "symbol");
}

// A backslash is the glyph the face has for it, at its width, on the PDF
// as on the page image: a backslash in the Latin faces, the half-width yen
// sign the Japanese faces draw for it there, copied as what it shows. The
// same from code page text and UTF-8 text.
TEST_F(TextAsDrawn, BackslashesAreTheFacesOwnGlyph) {
    const std::string path = "C:\\temp\\a~b", slashes = "\\\\\\\\\\\\\\\\";
    const std::string yenPath = "C:¥temp¥a~b";
    struct Face {
        const char *name;
        bool yen; // the face draws the yen sign for the backslash
    };
    const Face faces[] = {
        {"Arial", false}, {"Times New Roman", false}, {"MS Gothic", true}, {"ＭＳ 明朝", true}};
    for (const int32_t mode : {KB_STRINGS_CP932, KB_STRINGS_UTF8}) {
        SCOPED_TRACE("string mode " + std::to_string(mode));
        std::vector<Line> lines;
        for (const Face &f : faces) {
            lines.push_back({f.name, path});
            lines.push_back({f.name, slashes});
        }
        const std::string name = "backslash" + std::to_string(mode);
        const Outputs out = drawn(name, lines, mode);
        ASSERT_GT(out.dpi, 0);
        const std::string back = agreement::pdfText(out.pdf);
        EXPECT_EQ(occurrences(back, path), 2u) << back;
        EXPECT_EQ(occurrences(back, yenPath), 2u) << back;
        EXPECT_EQ(occurrences(back, "¥¥¥¥¥¥¥¥"), 2u) << back;
        expectLinesAsOnThePageImage(out, lines, name);
    }
}

// The Japanese CID fonts carry their CMaps and ToUnicode maps: a reader
// without the Japanese CMaps copies the text, and the code page's wave dash,
// parallel and minus (and the same characters from UTF-16 text) copy as the
// characters drawn, not as the JIS characters the Adobe collection names.
TEST_F(TextAsDrawn, JapaneseTextCopiesWithoutTheReadersCMaps) {
    const std::string text = "請求書 ～∥－ a~b ｶﾅ 2026";
    const std::vector<Line> lines = {{"MS Gothic", text},         {"MS Gothic", text, true},
                                     {"ＭＳ Ｐ明朝", text},       {"ＭＳ Ｐ明朝", text, true},
                                     {"Arial", "Invoice 2026 ~"}, {"Tahoma", "Invoice ~"}};
    const Outputs out = drawn("copy", lines);
    ASSERT_GT(out.dpi, 0);
    int status = -1;
    const std::string isolated = agreement::runTool("unshare -r -m true", &status);
    std::vector<std::pair<std::string, std::string>> copies = {
        {"pdftotext", agreement::pdfText(out.pdf)},
        {"Ghostscript",
         agreement::runTool("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + out.pdf +
                            "'")}};
    if (status == 0) {
        // poppler's data folder, with the CMaps, out of reach.
        const std::string empty = folder.file("no-poppler-data");
        agreement::runTool("mkdir -p '" + empty + "'");
        copies.emplace_back("pdftotext without CMaps",
                            agreement::runTool("unshare -r -m sh -c \"mount --bind '" + empty +
                                               "' /usr/share/poppler && pdftotext -raw -enc UTF-8 '" + out.pdf +
                                               "' -\" 2>/dev/null"));
    } else {
        ADD_FAILURE() << "no mount namespace to hide the CMaps in: " << isolated;
    }
    for (const auto &[reader, back] : copies) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(occurrences(back, text), 4u) << back;
        EXPECT_NE(back.find("Invoice 2026 ~"), std::string::npos) << back;
        EXPECT_NE(back.find("Invoice ~"), std::string::npos) << back;
        for (const char *jis : {"〜", "‖", "−"}) EXPECT_EQ(back.find(jis), std::string::npos) << jis << back;
    }
    // Every font carries its ToUnicode map.
    std::istringstream rows(agreement::runTool("pdffonts '" + out.pdf + "'"));
    std::string row;
    int fonts = 0;
    for (int skip = 0; skip < 2 && std::getline(rows, row); ++skip) {}
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        ASSERT_GE(words.size(), 6u) << row;
        EXPECT_EQ(words[words.size() - 3], "yes") << row;
        ++fonts;
    }
    EXPECT_GE(fonts, 6);
}

// Face names of the home system that this one has not: the Mincho, Gothic,
// narrow and serif faces they name, on the page image and in the PDF.
TEST_F(TextAsDrawn, FacesNamedByKindAreTheSameFaceOnBothOutputs) {
    struct Name {
        const char *face, *drawn, *postScript;
    };
    const Name names[] = {
        {"HG明朝E", "IPAMincho", "IPAMincho"},
        {"HGS明朝E", "IPAMincho", "IPAMincho"},
        {"HGP明朝E", "IPAPMincho", "IPAPMincho"},
        {"HGｺﾞｼｯｸE", "IPAGothic", "IPAGothic"},
        {"HGPｺﾞｼｯｸE", "IPAPGothic", "IPAPGothic"},
        {"Arial Narrow", "Liberation Sans Narrow", "LiberationSansNarrow"},
        // Liberation Serif has the widths of the standard Times font.
        {"Georgia", "Liberation Serif", "Times-Roman"},
        {"Book Antiqua", "Liberation Serif", "Times-Roman"},
        {"Palatino Linotype", "Liberation Serif", "Times-Roman"},
        {"Garamond", "Liberation Serif", "Times-Roman"},
    };
    std::vector<Line> lines;
    for (const Name &n : names) {
        EXPECT_EQ(agreement::pageImageFace(cp932(n.face)), n.drawn) << n.face;
        const bool japanese = std::string(n.drawn).starts_with("IPA");
        lines.push_back({n.face, japanese ? "請求書 見本 Invoice 2026" : "Invoice 2026 Total", false});
    }
    const Outputs out = drawn("kinds", lines);
    ASSERT_GT(out.dpi, 0);
    const std::string fonts = agreement::runTool("pdffonts '" + out.pdf + "'");
    for (const Name &n : names) EXPECT_NE(fonts.find(n.postScript), std::string::npos) << n.postScript << fonts;
    expectLinesAsOnThePageImage(out, lines, "kinds");
}

// The numbers before "Tm" in the inflated content of a PDF file: one text
// matrix a character.
std::vector<std::vector<double>> textMatrices(const std::string &pdf) {
    const std::string plain = pdf + ".qdf";
    agreement::runTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + plain + "'");
    std::ifstream in(plain, std::ios::binary);
    std::vector<std::vector<double>> matrices;
    for (std::string row; std::getline(in, row);) {
        if (!row.ends_with(" Tm") && !row.ends_with(" Tm\r")) continue;
        std::istringstream numbers(row);
        std::vector<double> m;
        for (double v; numbers >> v;) m.push_back(v);
        if (m.size() == 6) matrices.push_back(m);
    }
    return matrices;
}

// Characters a bold or italic line takes from another face stand on the
// line's own baseline, whichever of that face's designs draws them: one
// baseline in every text matrix, and the line read back whole by pdftotext
// and Ghostscript.
TEST_F(TextAsDrawn, CharactersFromOtherFacesStandOnTheLinesBaseline) {
    struct Styled {
        const char *face, *text;
        int32_t italic, bold;
    };
    const Styled lines[] = {
        {"Symbol", "Ωμέγα Σ 12", 1, 1},
        {"Arial", "Bold 請求書 Total", 0, 1},
    };
    for (const Styled &l : lines) {
        SCOPED_TRACE(l.face);
        Scene scene = agreement::pageScene("baseline");
        scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0); };
        scene.draw = [&](int32_t h) {
            EXPECT_EQ(kbSetFont(h, l.face, 140, l.italic, l.bold, KB_FONT_NATURAL_WIDTH, 0), 0);
            EXPECT_EQ(kbDrawText(h, 1000, kTop, 20000, kTop + kPitch, 0, 0, KB_ALIGN_START,
                                 KB_DIRECTION_HORIZONTAL, KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF,
                                 KB_WORD_WRAP_OFF, l.text),
                      0);
        };
        const Outputs out = agreement::drawScene(scene, folder.path());
        ASSERT_GT(out.dpi, 0);
        const std::vector<std::vector<double>> matrices = textMatrices(out.pdf);
        ASSERT_FALSE(matrices.empty());
        for (const std::vector<double> &m : matrices) EXPECT_EQ(m[5], matrices.front()[5]) << "baseline";
        EXPECT_NE(agreement::pdfText(out.pdf).find(l.text), std::string::npos) << agreement::pdfText(out.pdf);
        EXPECT_NE(agreement::pdfText(out.pdf, false).find(l.text), std::string::npos);
        const std::string gs = agreement::runTool(
            "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + out.pdf + "'");
        EXPECT_NE(gs.find(l.text), std::string::npos) << gs;
        const Raster render = agreement::readers().front().render(out.pdf, out.dpi);
        agreement::Disagreement d =
            agreement::disagreement(out.image, render, band(0, out.dpi, out.image.width));
        EXPECT_TRUE(d.empty()) << agreement::describe(d);
    }
}

// The first `count` ideographs of code page 932 (from 0x889F on), in UTF-8.
std::string kanji(size_t count) {
    std::string text;
    for (int lead = 0x88; lead <= 0x9F && text.size() < count * 3; ++lead)
        for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && text.size() < count * 3; ++trail) {
            if (trail == 0x7F) continue;
            const char bytes[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
            char16_t unit = 0;
            if (win::MultiByteToWideChar(win::CP_932, 0, bytes, 2, &unit, 1) != 1) continue;
            char utf8[4] = {};
            const int n =
                win::WideCharToMultiByte(win::CP_UTF8, 0, &unit, 1, utf8, sizeof utf8, nullptr, nullptr);
            text.append(utf8, static_cast<size_t>(n));
        }
    return text;
}

// Japanese text a Latin face takes from a Japanese face goes to that face's
// non-embedded CID font, as the face's own text does: a thousand ideographs
// in Arial make a file hardly larger than in MS Gothic and copy back whole,
// drawn as the page image draws them.
TEST_F(TextAsDrawn, JapaneseTextOfLatinFacesGoesToTheJapaneseCidFont) {
    const std::string text = kanji(1000);
    ASSERT_EQ(text.size(), 3000u);
    constexpr size_t kPerLine = 30;
    constexpr int32_t kLinePitch = 700;
    const auto ideographsIn = [&](const std::string &face) {
        Scene scene = agreement::pageScene("kanji-" + face);
        scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0); };
        scene.draw = [&](int32_t h) {
            EXPECT_EQ(kbSetFont(h, face.c_str(), 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
            for (size_t at = 0, i = 0; at < text.size(); at += 3 * kPerLine, ++i) {
                const int32_t y = 500 + static_cast<int32_t>(i) * kLinePitch;
                EXPECT_EQ(kbDrawText(h, 500, y, 20500, y + kLinePitch, 0, 0, KB_ALIGN_START,
                                     KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                     text.substr(at, 3 * kPerLine).c_str()),
                          0);
            }
        };
        return agreement::drawScene(scene, folder.path());
    };
    const Outputs latin = ideographsIn("Arial"), japanese = ideographsIn("MS Gothic");
    ASSERT_GT(latin.dpi, 0);
    const auto size = [](const Outputs &o) { return std::filesystem::file_size(o.pdf); };
    EXPECT_LE(size(latin), size(japanese) + 8192) << size(latin) << " bytes against " << size(japanese);
    std::string back;
    for (char c : agreement::pdfText(latin.pdf))
        if (c != '\n') back += c;
    EXPECT_EQ(back.find(text), 0u) << back;
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        agreement::Disagreement d = agreement::disagreement(latin.image, reader.render(latin.pdf, latin.dpi));
        d.meanShift = 1.5; // Ghostscript sets Japanese CID text about a dot lower
        EXPECT_TRUE(d.empty()) << agreement::describe(d);
        EXPECT_GT(d.glyphCount, 100);
    }
}

// The ink width of line i of a raster, in dots.
int lineWidth(const Raster &r, size_t i, int dpi) {
    const Box ink = agreement::inkBox(r, band(i, dpi, r.width));
    return ink.empty() ? 0 : ink.right - ink.left;
}

// Names of serif, fixed-pitch and proportional Gothic faces this system
// lacks take a face of their kind on both outputs: a line of narrow and wide
// letters in each is as wide as in the face of that kind, on the page image
// and on both readers, and the PDF names that face's font.
TEST_F(TextAsDrawn, FaceNamesTakeTheKindOfFaceTheyName) {
    const std::string text = "iiiiiiiiiiMMMMMMMMMM";
    struct Kind {
        const char *reference, *postScript;
        std::vector<const char *> names;
    };
    const std::vector<Kind> kinds = {
        {"MS PGothic", "IPAPGothic", {"HGP創英角ゴシックUB", "HGP創英角ｺﾞｼｯｸUB", "HGPゴシックE"}},
        {"MS Gothic", "IPAGothic", {"HG創英角ｺﾞｼｯｸUB", "HGSｺﾞｼｯｸE"}},
        {"Times New Roman", "Times-Roman", {"Times", "MS Serif", "Cambria", "Palatino", "Serif", "PT Serif"}},
        {"Courier New", "Courier", {"Consolas", "Lucida Console", "Monospace", "Ubuntu Mono"}},
    };
    std::vector<Line> lines;
    for (const Kind &k : kinds) {
        lines.push_back({k.reference, text});
        for (const char *name : k.names) lines.push_back({name, text});
    }
    const Outputs out = drawn("facekinds", lines);
    ASSERT_GT(out.dpi, 0);
    std::vector<std::pair<std::string, Raster>> outputs = {{"page image", out.image}};
    for (const agreement::Reader &reader : agreement::readers())
        outputs.emplace_back(reader.name, reader.render(out.pdf, out.dpi));
    for (const auto &[output, raster] : outputs) {
        SCOPED_TRACE(output);
        size_t i = 0;
        for (const Kind &k : kinds) {
            const int reference = lineWidth(raster, i++, out.dpi);
            ASSERT_GT(reference, 0) << k.reference;
            for (const char *name : k.names) EXPECT_NEAR(lineWidth(raster, i++, out.dpi), reference, 1) << name;
        }
    }
    const std::string fonts = agreement::runTool("pdffonts '" + out.pdf + "'");
    for (const Kind &k : kinds) EXPECT_NE(fonts.find(k.postScript), std::string::npos) << k.postScript << fonts;
    for (const char *wrong : {"IPAMincho", "IPAPMincho", "Helvetica", "LiberationSans"})
        EXPECT_EQ(fonts.find(wrong), std::string::npos) << wrong << fonts;
    expectLinesAsOnThePageImage(out, lines, "facekinds");
}

// The spans of rows of a box holding ink, top to bottom: the glyphs of a
// column, each a span apart from the next, glyphs run into each other one.
struct Span {
    int top, bottom;
    int left = INT32_MAX, right = INT32_MIN; // the span's ink across the column
    double centre() const { return (top + bottom) / 2.0; }
    double middle() const { return (left + right) / 2.0; }
};
std::vector<Span> inkSpans(const Raster &r, const Box &b) {
    std::vector<Span> spans;
    for (int y = b.top; y < b.bottom; ++y) {
        int left = INT32_MAX, right = INT32_MIN;
        for (int x = b.left; x < b.right; ++x)
            if (r.ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        if (left > right) continue;
        if (spans.empty() || spans.back().bottom != y) spans.push_back({y, y});
        Span &span = spans.back();
        span.bottom = y + 1;
        span.left = std::min(span.left, left);
        span.right = std::max(span.right, right);
    }
    return spans;
}

// The dictionary of the font descriptor that names `fontName`, from the
// inflated file; empty when there is none.
std::string fontDescriptor(const std::string &pdf, const std::string &fontName) {
    const std::string plain = pdf + ".qdf";
    agreement::runTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + plain + "'");
    std::ifstream in(plain, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t at = file.find("/FontName /" + fontName); at != std::string::npos;
         at = file.find("/FontName /" + fontName, at + 1)) {
        const size_t start = file.rfind("<<", at), end = file.find("endobj", at);
        const std::string dictionary = file.substr(start, end - start);
        if (dictionary.find("/FontFile") == std::string::npos) return dictionary;
    }
    return {};
}

// The Japanese CID fonts tell readers without the faces what kind of face
// each is: the descriptor's serif flag and the family class and PANOSE of
// its /Style. Ghostscript as installed here draws each face as itself, a
// Gothic as a Gothic, as the page image does; the bar is a bar, unbroken,
// on both readers.
TEST_F(TextAsDrawn, JapaneseCidFontsSayTheirKindAndPrintAsThemselves) {
    const std::string text = "請求書 見本 |a|b| 2026";
    const std::vector<Line> lines = {{"MS Gothic", text},  {"MS Mincho", text},   {"MS PGothic", text},
                                     {"MS PMincho", text}, {"MS Gothic", "||||"}, {"MS Mincho", "||||"}};
    const Outputs out = drawn("cidkinds", lines);
    ASSERT_GT(out.dpi, 0);
    struct Kind {
        const char *font;
        bool serif;
        const char *familyClass; // the first bytes of /Panose, in hexadecimal
    };
    for (const Kind &k : {Kind{"IPAGothic", false, "0801"}, Kind{"IPAMincho", true, "0105"},
                          Kind{"IPAPGothic", false, "0801"}, Kind{"IPAPMincho", true, "0105"}}) {
        SCOPED_TRACE(k.font);
        const std::string d = fontDescriptor(out.pdf, k.font);
        ASSERT_FALSE(d.empty());
        const size_t flags = d.find("/Flags ");
        ASSERT_NE(flags, std::string::npos) << d;
        const int value = std::atoi(d.c_str() + flags + 7);
        EXPECT_EQ((value & 2) != 0, k.serif) << d;
        EXPECT_EQ(value & 32, 32) << d;
        EXPECT_NE(d.find("/Style"), std::string::npos) << d;
        EXPECT_NE(d.find(std::string("/Panose <") + k.familyClass), std::string::npos) << d;
    }
    const Raster installed = agreement::renderInstalledGhostscript(out.pdf, out.dpi);
    agreement::writeComparison(out.image, installed, folder.file("cidkinds.installed-gs.ppm"));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].face + ": " + lines[i].text);
        const Box b = band(i, out.dpi, out.image.width);
        agreement::Disagreement d = agreement::disagreement(out.image, installed, b);
        d.meanShift = 1.5; // Ghostscript sets Japanese CID text about a dot lower
        EXPECT_TRUE(d.empty()) << agreement::describe(d);
    }
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const Raster render = reader.render(out.pdf, out.dpi);
        for (size_t i = 4; i < lines.size(); ++i) {
            const Box a = agreement::inkBox(out.image, band(i, out.dpi, out.image.width));
            ASSERT_FALSE(a.empty());
            EXPECT_EQ(inkSpans(out.image, a).size(), 1u) << "the page image's bars";
            EXPECT_EQ(inkSpans(render, a).size(), 1u) << lines[i].face << ": bars broken";
        }
    }
    expectLinesAsOnThePageImage(out, lines, "cidkinds");
}

// Vertical faces set accented Latin letters, the yen sign and what they
// take from other faces (the page image falls back on Mincho, Gothic and
// DejaVu Sans) lying along the column, each in its own room, as the page
// image does; ideographs and kana stand upright. Each glyph is a span of the
// column's rows of its own, as many as on the page image and where the page
// image has them, and the columns copy back in their order.
TEST_F(TextAsDrawn, VerticalColumnsTurnWhatThePageImageTurns) {
    const std::vector<std::string> columns = {"ÀÉÎõüç", "AÇçĄą¼¿SşB", "¥", "あ∄∉✞✟€い"};
    const std::vector<std::string> faces = {"@ＭＳ 明朝", "@ＭＳ ゴシック"};
    constexpr int32_t kColumnTop = 1000, kColumnPitch = 1500;
    Scene scene = agreement::pageScene("vertical");
    scene.draw = [&](int32_t h) {
        int32_t x = 1000;
        for (const std::string &face : faces) {
            EXPECT_EQ(kbSetFont(h, cp932(face).c_str(), kSize, 0, 0, KB_FONT_NATURAL_WIDTH, 270), 0);
            for (const std::string &column : columns) {
                const std::u16string units = utf16(column);
                EXPECT_EQ(kbDrawTextW(h, x, kColumnTop, x + 1000, 25000, 0, 0, KB_ALIGN_START,
                                      KB_DIRECTION_VERTICAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                      reinterpret_cast<const uint16_t *>(units.c_str())),
                          0);
                EXPECT_EQ(kbGetLong(h, KB_QUERY_PDF_FAILED_CHAR), 0) << face << ": " << column;
                x += kColumnPitch;
            }
        }
    };
    const Outputs out = agreement::drawScene(scene, folder.path());
    ASSERT_GT(out.dpi, 0);
    std::string copied;
    for (char c : agreement::pdfText(out.pdf, false))
        if (c != ' ' && c != '\n') copied += c;
    for (const std::string &column : columns) EXPECT_EQ(occurrences(copied, column), 2u) << column << copied;
    for (const agreement::Reader &reader : agreement::readers()) {
        SCOPED_TRACE(reader.name);
        const Raster render = reader.render(out.pdf, out.dpi);
        agreement::writeComparison(out.image, render,
                                   folder.file(std::string("vertical.") + reader.name + ".ppm"));
        for (size_t i = 0; i < faces.size() * columns.size(); ++i) {
            SCOPED_TRACE(faces[i / columns.size()] + ": " + columns[i % columns.size()]);
            const double left = (1000 + kColumnPitch * double(i) - kColumnPitch / 6.0) * out.dpi / 2540;
            const Box b{static_cast<int>(left), 0, static_cast<int>(left + kColumnPitch * out.dpi / 2540.0),
                        out.image.height};
            const std::vector<Span> a = inkSpans(out.image, b), r = inkSpans(render, b);
            ASSERT_FALSE(a.empty());
            ASSERT_EQ(r.size(), a.size()) << "glyphs run into each other";
            double along = 0;
            for (size_t k = 0; k < a.size(); ++k) {
                // Along the column each glyph is where the page image has it;
                // across it the readers set the column's line within the two
                // dots they set a horizontal line's start.
                EXPECT_NEAR(r[k].centre(), a[k].centre(), 1.5) << "glyph " << k;
                EXPECT_NEAR(r[k].middle(), a[k].middle(), 2.5) << "glyph " << k;
                along += r[k].centre() - a[k].centre();
            }
            EXPECT_LE(std::abs(along / double(a.size())), 1.0);
        }
    }
}

} // namespace
