// Fonts and text: faces become standard Type1 or Japanese CID fonts as
// pdffonts reports them, the text drawn comes back from pdftotext at the
// places the text code chose, and hatched, bold and outlined text leave the
// drawing state as they found it.
#include <climits>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/pdf_document.h"
#include "pdf/pdf_format.h"
#include "pdf_test_util.h"
#include "platform/gdi_font.h"
#include "platform/win_gdi.h"

namespace {

using pdftest::checkedFile;
using pdftest::run;

// Code page 932 names of the usual Japanese faces.
const char *const kMincho = "\x82\x6c\x82\x72 \x96\xbe\x92\xa9";                 // ＭＳ 明朝
const char *const kVerticalMincho = "@\x82\x6c\x82\x72 \x96\xbe\x92\xa9";        // @ＭＳ 明朝
const char *const kGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"; // ＭＳ ゴシック

// A memory device context to measure faces on, for the life of the test.
struct MeasuringDc {
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    ~MeasuringDc() { win::DeleteDC(dc); }
};

struct FontRow {
    std::string name, type, encoding, embedded, toUnicode;
    int32_t object = 0;
};

// "pdffonts": name, type (may hold spaces), encoding, emb, sub, uni, object, generation.
std::vector<FontRow> listFonts(const std::string &path) {
    pdftest::CommandResult r = run("pdffonts '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<FontRow> rows;
    for (const std::string &line : pdftest::tableRows(r.out)) {
        std::istringstream f(line);
        std::vector<std::string> words;
        for (std::string w; f >> w;) words.push_back(w);
        if (words.size() < 8) continue;
        FontRow row;
        row.name = words[0];
        const size_t n = words.size();
        row.embedded = words[n - 5];
        row.toUnicode = words[n - 3];
        row.object = std::stoi(words[n - 2]);
        row.encoding = words[n - 6];
        for (size_t i = 1; i + 6 < n; ++i) row.type += (i > 1 ? " " : "") + words[i];
        rows.push_back(row);
    }
    return rows;
}

// A CID entry's embedded CMap: its name and its entries, every one of which
// must be the entry of the Adobe CMap of that name.
struct Encoding {
    std::string name;
    std::map<uint32_t, int32_t> cids;
};
Encoding encodingOf(const std::string &path, const FontRow &font) {
    Encoding out;
    const int32_t encoding = pdftest::referencedObject(pdftest::objectText(path, font.object), "Encoding");
    if (encoding == 0) return out;
    const std::string program = pdftest::streamData(path, encoding);
    std::smatch m;
    if (!std::regex_search(program, m, std::regex("/CMapName /([A-Za-z0-9-]+) def"))) return out;
    out.name = m[1];
    out.cids = pdftest::cmapCids(program);
    const std::map<uint32_t, int32_t> adobe = pdftest::adobeJapan1Cids(out.name);
    for (const auto &[code, cid] : out.cids) {
        const auto it = adobe.find(code);
        EXPECT_TRUE(it != adobe.end() && it->second == cid)
            << out.name << ": " << std::hex << code << std::dec << " " << cid;
    }
    return out;
}

std::string pageText(const std::string &path, const std::string &options = "") {
    pdftest::CommandResult r = run("pdftotext -enc UTF-8 " + options + " '" + path + "' -");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

size_t count(const std::string &text, const std::string &piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Text is filled by the fill kind, which a new document starts at 0 (none);
// the drawings here fill with the text colour unless they choose otherwise.
pdftest::Drawing filled(const std::function<void(PdfDocument *)> &draw) {
    return [draw](PdfDocument *d) {
        pdfSetFillKind(d, 1);
        draw(d);
    };
}

// A one-page document drawn by draw; returns the checked file's path.
std::string onePage(const std::string &name, const std::function<void(PdfDocument *)> &draw) {
    return checkedFile(pdftest::buildDocument(595, 842, {filled(draw)}), name);
}

// A document of one empty page to draw on directly.
PdfDocument *openDocument(int32_t fontSizeMode = 0) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    if (fontSizeMode) pdfSetFontSizeMode(d, fontSizeMode);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfSetFillKind(d, 1);
    return d;
}

std::string finishDocument(PdfDocument *d, const std::string &name) {
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    std::string path = checkedFile(pdftest::fileBytes(d), name);
    destroyPdfDocument(d);
    return path;
}

// Shows a code-page text character by character from x, full-width cells
// step units wide and half-width cells half that.
void showTextA(PdfDocument *d, int32_t x, int32_t y, const char *text, int32_t step) {
    for (size_t i = 0; text[i];) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int32_t n = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && text[i + 1] ? 2 : 1;
        int16_t handed = 0;
        EXPECT_EQ(pdfShowCharA(d, x, y, text + i, n, &handed), 0);
        x += n == 2 ? step : step / 2;
        i += static_cast<size_t>(n);
    }
}

void showTextW(PdfDocument *d, int32_t x, int32_t y, std::u16string_view text, int32_t step) {
    for (char16_t unit : text) {
        int16_t handed = 0;
        EXPECT_EQ(pdfShowCharW(d, x, y, &unit, 1, &handed), 0);
        x += unit >= 0x3000 ? step : step / 2;
    }
}

// ---- standard fonts ----

TEST(PdfFonts, TheFourteenStandardFacesAreType1WithTheirEncodings) {
    static const char *const kNames[] = {
        "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
        "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
        "Symbol",      "ZapfDingbats"};
    MeasuringDc m;
    std::string path = onePage("fonts-standard", [&](PdfDocument *d) {
        int32_t y = 40;
        for (const char *name : kNames) {
            EXPECT_EQ(pdfSetFont(d, m.dc, name, 120, 0, 0, 100, 0), 0) << name;
            showTextA(d, 40, y, "Abc", 30);
            y += 40;
        }
    });
    std::vector<FontRow> fonts = listFonts(path);
    ASSERT_EQ(fonts.size(), 14u);
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(fonts[i].name, kNames[i]);
        EXPECT_EQ(fonts[i].type, "Type 1");
        EXPECT_EQ(fonts[i].embedded, "no");
        // Symbol and ZapfDingbats keep their built-in encodings.
        EXPECT_EQ(fonts[i].encoding, i < 12 ? std::string("WinAnsi") : fonts[i].name) << kNames[i];
    }
    EXPECT_NE(pageText(path).find("Abc"), std::string::npos);
}

// "helvetica" is no standard name: it is an ordinary face, written by the
// face the system selects for it (here one with the standard font's widths).
TEST(PdfFonts, StandardNamesMatchExactly) {
    MeasuringDc m;
    std::string path = onePage("fonts-lowercase", [&](PdfDocument *d) {
        EXPECT_EQ(pdfSetFont(d, m.dc, "helvetica", 100, 0, 0, 100, 0), 0);
        EXPECT_EQ(d->currentFace(), "helvetica");
        showTextA(d, 40, 40, "x", 20);
    });
    std::vector<FontRow> fonts = listFonts(path);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].type, "Type 1");
    EXPECT_EQ(fonts[0].name, "Helvetica");
}

TEST(PdfFonts, Utf16TextInAStandardFontUsesItsWinAnsiCodes) {
    MeasuringDc m;
    std::string path = onePage("fonts-standard-utf16", [&](PdfDocument *d) {
        ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 200, 0, 0, 100, 0), 0);
        showTextW(d, 40, 40, u"A\u00e9\u20ac", 30);
        // A character the font has no code for comes from the face the
        // page's text output draws it with, as in every other face: from
        // that face's CID font, as its own text.
        const char16_t kanji = u'\u6f22';
        int16_t handed = 0;
        EXPECT_EQ(pdfShowCharW(d, 200, 40, &kanji, 1, &handed), 0);
    });
    std::vector<FontRow> fonts = listFonts(path);
    ASSERT_EQ(fonts.size(), 2u); // no Type0 entry over the Type1 font
    EXPECT_EQ(fonts[0].type, "Type 1");
    EXPECT_EQ(fonts[0].toUnicode, "yes");
    EXPECT_EQ(fonts[1].type, "CID TrueType");
    EXPECT_EQ(fonts[1].name, "IPAGothic");
    EXPECT_NE(pageText(path).find("A\u00e9\u20ac"), std::string::npos) << pageText(path);
    EXPECT_NE(pageText(path).find("\u6f22"), std::string::npos) << pageText(path);
}

// ---- CID fonts ----

TEST(PdfFonts, JapaneseFaceIsANonEmbeddedCidFontWithBothEncodings) {
    MeasuringDc m;
    std::string path = onePage("fonts-cid", [&](PdfDocument *d) {
        ASSERT_EQ(pdfSetFont(d, m.dc, kMincho, 120, 0, 0, 100, 0), 0);
        showTextA(d, 40, 40, "\x93\xfa\x96\x7b\x8c\xea ABC", 24); // 日本語 ABC
        showTextW(d, 40, 100, u"\u6f22\u5b57\u304b\u306a", 24);   // 漢字かな
        showTextA(d, 40, 160, "\x8a\xbf", 24);                    // back to double-byte text: 漢
    });
    std::vector<FontRow> fonts = listFonts(path);
    ASSERT_EQ(fonts.size(), 2u);
    for (const FontRow &f : fonts) {
        EXPECT_EQ(f.type, "CID TrueType");
        EXPECT_EQ(f.embedded, "no");
    }
    // Each entry carries its CMap, the Adobe CMap's entries for the codes
    // it shows, and a ToUnicode map, so that readers without the Japanese
    // CMaps read its text.
    const Encoding codePage = encodingOf(path, fonts[0]), unicode = encodingOf(path, fonts[1]);
    EXPECT_EQ(codePage.name, "90ms-RKSJ-H");
    EXPECT_EQ(unicode.name, "UniJIS-UCS2-H");
    EXPECT_EQ(codePage.cids.size(), 4u);        // 日本語漢; ASCII goes as UTF-16
    EXPECT_EQ(unicode.cids.size(), 8u);         // " ABC" and 漢字かな
    EXPECT_EQ(codePage.cids.count(0x93fa), 1u); // 日
    EXPECT_EQ(unicode.cids.count(0x6f22), 1u);  // 漢
    for (const FontRow &f : fonts) {
        EXPECT_EQ(f.encoding, "Custom");
        EXPECT_EQ(f.toUnicode, "yes");
    }
    EXPECT_EQ(fonts[0].name, fonts[1].name);
    const std::string text = pageText(path);
    EXPECT_NE(text.find("\u65e5\u672c\u8a9e ABC"), std::string::npos) << text;
    EXPECT_NE(text.find("\u6f22\u5b57\u304b\u306a"), std::string::npos) << text;
    // The CID font's widths: CIDs of the default width have no entry.
    std::smatch match;
    const std::string type0 = pdftest::objectText(path, fonts[0].object);
    ASSERT_TRUE(std::regex_search(type0, match, std::regex("/DescendantFonts \\[ *(\\d+) 0 R *\\]"))) << type0;
    const std::string cidFont = pdftest::objectText(path, std::stoi(match[1]));
    EXPECT_NE(cidFont.find("/DW 1000"), std::string::npos) << cidFont;
    ASSERT_TRUE(std::regex_search(cidFont, match, std::regex("/W *\\[(.*)\\]"))) << cidFont;
    const std::string widths = match[1];
    EXPECT_EQ(widths.find("1000"), std::string::npos) << widths;
    EXPECT_FALSE(widths.empty()) << "the half-width \" ABC\" have their entries";
}

// A character beyond the basic plane that the CID font's collection has
// goes to a subset of its face, as its own one-byte code: readers take no
// four-byte codes in a ToUnicode map, and copy it as that character.
TEST(PdfFonts, CharactersBeyondTheBasicPlaneGoToASubsetOfTheirFace) {
    MeasuringDc m;
    std::string path = onePage("fonts-cid-pair", [&](PdfDocument *d) {
        ASSERT_EQ(pdfSetFont(d, m.dc, kMincho, 120, 0, 0, 100, 0), 0);
        const std::u16string pair = u"\U0002000B\u6f22"; // 𠀋漢
        int16_t handed = 0;
        EXPECT_EQ(pdfShowCharW(d, 40, 40, pair.data(), 1, &handed), 0);
        EXPECT_EQ(pdfShowCharW(d, 64, 40, pair.data() + 2, 1, &handed), 0);
    });
    std::set<std::string> forms;
    for (const FontRow &f : listFonts(path)) forms.insert(f.type + " " + f.embedded + " " + f.toUnicode);
    EXPECT_EQ(forms, (std::set<std::string>{"CID TrueType no yes", "TrueType yes yes"}));
    EXPECT_NE(pageText(path).find("\U0002000B\u6f22"), std::string::npos);
}

// A vertical face is embedded as subsets, with its vertical forms, in
// either font-size mode: its upright characters through the subset's
// Type0 form in vertical writing mode; one that cannot be embedded is a CID
// font with the vertical encodings.
TEST(PdfFonts, VerticalFaceTakesTheVerticalEncodings) {
    MeasuringDc m;
    for (int32_t mode : {0, 1}) {
        PdfDocument *d = openDocument(mode);
        ASSERT_EQ(pdfSetFont(d, m.dc, kVerticalMincho, 120, 0, 0, 100, 0), 0);
        showTextA(d, 300, 40, "\x93\xfa\x96\x7b", 0);
        showTextW(d, 300, 100, u"\u6f22", 0);
        std::string path = finishDocument(d, "fonts-vertical-" + std::to_string(mode));
        std::vector<FontRow> fonts = listFonts(path);
        std::set<std::string> forms;
        for (const FontRow &f : fonts) {
            forms.insert(f.type + " " + f.encoding);
            EXPECT_EQ(f.embedded, "yes");
        }
        EXPECT_EQ(forms, (std::set<std::string>{"TrueType WinAnsi", "CID TrueType Identity-V"}))
            << "mode " << mode;
    }
    // A face no subset can be made of (it lacks the hinting programs a subset
    // carries). The kanji it lacks come from a subset of the Japanese face
    // the page image falls back on, in its vertical forms.
    PdfDocument *d = openDocument(1);
    EXPECT_NE(pdfSetFont(d, m.dc, "@DejaVu Math TeX Gyre", 120, 0, 0, 100, 0), 0);
    showTextA(d, 300, 40, "\x93\xfa\x96\x7b", 0);
    showTextW(d, 300, 100, u"\u6f22", 0);
    const std::string path = finishDocument(d, "fonts-vertical-cid");
    std::vector<FontRow> fonts = listFonts(path);
    std::set<std::string> forms;
    for (const FontRow &f : fonts)
        forms.insert(f.type + " " + (f.encoding == "Custom" ? encodingOf(path, f).name : f.encoding));
    EXPECT_EQ(forms, (std::set<std::string>{"CID TrueType 90ms-RKSJ-V", "CID TrueType UniJIS-UCS2-V",
                                            "CID TrueType Identity-V"}));
}

TEST(PdfFonts, AFontChosenInsideAClipIsChosenAgainAfterIt) {
    MeasuringDc m;
    PdfDocument *d = openDocument();
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 105, 0, 0, 100, 0), 0);
    ASSERT_EQ(pdfBeginClip(d, 0, 0, 400, 400), 0);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 200, 0, 0, 100, 0), 0);
    const std::string tf = "/F" + std::to_string(d->currentFont()) + " 20 Tf ";
    ASSERT_EQ(pdfEndClip(d), 0);
    const std::string content(d->content());
    const size_t restored = content.rfind("Q\r\n");
    ASSERT_NE(restored, std::string::npos) << content;
    EXPECT_EQ(content.substr(restored), "Q\r\n" + tf) << content;
    // Text after the clip shows in the font chosen last.
    showTextA(d, 40, 40, "x", 20);
    // A clip without a change of font leaves the selection alone.
    const size_t selections = count(std::string(d->content()), " Tf ");
    ASSERT_EQ(pdfBeginClip(d, 0, 0, 400, 400), 0);
    ASSERT_EQ(pdfEndClip(d), 0);
    EXPECT_EQ(count(std::string(d->content()), " Tf "), selections);
    finishDocument(d, "fonts-clip");
}

TEST(PdfFonts, EachFaceIsWrittenOncePerDocumentAndSelectedOnlyWhenItChanges) {
    MeasuringDc m;
    PdfDocument *d = openDocument();
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial CYR", 105, 0, 0, 100, 0), 0);
    const int32_t objects = d->objectCount();
    const int32_t arial = d->currentFont();
    const std::string first(d->content());
    EXPECT_NE(first.find("/F" + std::to_string(arial) + " 10.5 Tf "), std::string::npos) << first;
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial CYR", 105, 0, 0, 100, 0), 0);
    EXPECT_EQ(std::string(d->content()), first);                    // nothing written the second time
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 105, 0, 0, 100, 90), 0); // only the angle differs
    EXPECT_EQ(d->objectCount(), objects);                           // the folded name is the same face
    EXPECT_EQ(d->currentFont(), arial);
    EXPECT_EQ(count(std::string(d->content()), " Tf "), 2u);
    // A second page lists the font again although no object is written.
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 105, 0, 0, 100, 90), 0);
    showTextA(d, 40, 40, "x", 20);
    pdfEndPageContent(d);
    pdfEndPage(d);
    // Page 2 and its content: Arial is written as the standard font of its
    // widths, which serves UTF-16 text itself.
    EXPECT_EQ(d->objectCount(), objects + 2);
    // The entry too is written once.
    pdfNewPage(d);
    pdfBeginPageContent(d);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 105, 0, 0, 100, 90), 0);
    showTextA(d, 40, 40, "x", 20);
    pdfEndPageContent(d);
    pdfEndPage(d);
    EXPECT_EQ(d->objectCount(), objects + 4);
    pdfFinishDocument(d);
    std::string path = checkedFile(pdftest::fileBytes(d), "fonts-once");
    destroyPdfDocument(d);
    pdftest::CommandResult page2 = run("qpdf --show-object=" + std::to_string(objects + 1) + " '" + path + "'");
    EXPECT_NE(page2.out.find("/F" + std::to_string(arial) + " " + std::to_string(arial) + " 0 R"),
              std::string::npos)
        << page2.out;
}

TEST(PdfFonts, FontsNamedBeforeAPageOpensAreInThatPagesResources) {
    MeasuringDc m;
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfSetPageGeometry(d, 300, 300, 0, 0, 300, 300);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfSetFillKind(d, 1);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Courier", 120, 0, 0, 100, 0), 0);
    showTextA(d, 20, 20, "one", 20);
    pdfEndPageContent(d);
    pdfEndPage(d);
    // Selected between pages: the operators open the next page's content.
    ASSERT_EQ(pdfSetFont(d, m.dc, "Times-Roman", 120, 0, 0, 100, 0), 0);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    std::string path = checkedFile(pdftest::fileBytes(d), "fonts-between-pages");
    destroyPdfDocument(d);
    pdftest::CommandResult r = run("pdffonts -f 2 -l 2 '" + path + "'");
    EXPECT_NE(r.out.find("Times-Roman"), std::string::npos) << r.out;
}

TEST(PdfFonts, AFaceThatCannotBeMeasuredKeepsThePreviousFont) {
    MeasuringDc m;
    PdfDocument *d = openDocument();
    ASSERT_EQ(pdfSetFont(d, m.dc, "Courier", 100, 0, 0, 100, 0), 0);
    const int32_t courier = d->currentFont();
    const std::string before(d->content());
    // No device context to measure on: neither the face nor its fallback.
    EXPECT_NE(pdfSetFont(d, nullptr, kGothic, 100, 0, 0, 100, 0), 0);
    EXPECT_EQ(d->currentFont(), courier);
    EXPECT_EQ(std::string(d->content()), before);
    EXPECT_EQ(std::string(d->content()).find("/F0 "), std::string::npos);
    destroyPdfDocument(d);
}

// ---- text ----

TEST(PdfText, JapaneseAndLatinTextComeBackIncludingTheYenSign) {
    MeasuringDc m;
    const char16_t backslash[] = {0x005C, 0};
    std::string path = onePage("text-yen", [&](PdfDocument *d) {
        ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 120, 0, 0, 100, 0), 0);
        showTextA(d, 40, 40,
                  "\x89\xbf\x8a\x69 \x5c"
                  "100",
                  24); // 価格 ¥100 in code page 932
        int16_t handed = 0;
        EXPECT_EQ(pdfShowCharW(d, 40, 120, backslash, 1, &handed), 0);
        showTextW(d, 52, 120, u"500 Yen", 24);
    });
    EXPECT_EQ(backslash[0], 0x005C); // the caller's text is left alone
    const std::string text = pageText(path);
    EXPECT_NE(text.find("\u4fa1\u683c \u00a5100"), std::string::npos) << text;
    EXPECT_NE(text.find("\u00a5500 Yen"), std::string::npos) << text;
}

struct Box {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

std::vector<Box> wordBoxes(const std::string &path) {
    const std::string html = pageText(path, "-bbox");
    std::vector<Box> boxes;
    std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        boxes.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return boxes;
}

TEST(PdfText, CharactersStandWhereTheTextCodePutThem) {
    MeasuringDc m;
    int32_t ascent = 0, descent = 0, leading = 0, typoAscender = 0;
    // Cells far apart so that every character is its own word.
    std::string path = onePage("text-bbox", [&](PdfDocument *d) {
        ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 200, 0, 0, 100, 0), 0);
        pdfGetFontMetrics(d, &ascent, &descent, &leading, &typoAscender);
        showTextA(d, 100, 200, "\x82\x60", 0); // Ａ full width
        showTextA(d, 300, 200, "B", 0);
        showTextW(d, 500, 400, u"\u6f22", 0);
        showTextW(d, 700, 401, u"C", 0);
    });
    ASSERT_GT(ascent + descent, 0);
    ASSERT_GT(typoAscender, 0);
    std::vector<Box> boxes = wordBoxes(path);
    ASSERT_EQ(boxes.size(), 4u);
    // Upright cells: the baseline lies the face's ascent share of the em
    // below the cell's top, as the page image sets it.
    const double below = 40.0 * ascent / (ascent + descent - leading);
    struct Expected {
        double x;
        int32_t y;
    };
    const Expected cells[] = {{50, 200}, {150, 200}, {250, 400}, {350, 401}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(boxes[i].xMin, cells[i].x, 0.01) << boxes[i].text;
        // pdftotext's box reaches the descriptor's ascender above the baseline.
        const double baseline = boxes[i].yMin + typoAscender / 1000.0 * 20;
        EXPECT_NEAR(baseline, (cells[i].y + below) * 0.5, 0.05) << boxes[i].text;
    }
}

std::string contentOf(const std::function<void(PdfDocument *)> &draw, const std::string &name) {
    std::string path = checkedFile(pdftest::buildDocument(595, 842, {filled(draw)}), name);
    return pdftest::streamData(path, 8);
}

TEST(PdfText, MatrixCarriesSlantRotationAndWidth) {
    MeasuringDc m;
    struct Case {
        const char *name;
        int32_t italic, width, angle;
        const char *numbers;
    };
    const Case cases[] = {
        {"plain", 0, 100, 0, "1 0 0 1 "},
        {"italic", 1, 100, 0, "1 0 0.33 1 "},
        {"angle-90", 0, 100, 90, "0 1 -1 0 "},
        {"width-120", 0, 120, 0, "1.2 0 0 1 "},
    };
    for (const Case &c : cases) {
        std::string content = contentOf(
            [&](PdfDocument *d) {
                ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 100, c.italic, 0, c.width, c.angle), 0);
                showTextA(d, 100, 100, "A", 0);
            },
            std::string("text-matrix-") + c.name);
        EXPECT_NE(content.find(std::string(" rg\r\n") + c.numbers), std::string::npos) << c.name << "\n"
                                                                                       << content;
        EXPECT_NE(content.find("Tm\r\n<41>Tj\r\nET\r\n"), std::string::npos) << c.name;
    }
}

// Vertical writing turns full-width characters a quarter turn (brackets
// and shifted punctuation take the embedded face's vertical forms and turn
// with them) and keeps Latin upright, in either font-size mode.
TEST(PdfText, VerticalWritingTurnsFullWidthCharacters) {
    MeasuringDc m;
    struct Case {
        const char *name;
        char16_t unit;
        const char *numbers;
        int32_t fontSizeMode;
    };
    const Case cases[] = {
        {"ideograph", u'\u6f22', "0 1 -1 0 ", 0},        {"bracket", u'\uff08', "0 1 -1 0 ", 0},
        {"full-stop", u'\u3002', "0 1 -1 0 ", 0},        {"latin", u'A', "1 0 0 1 ", 0},
        {"ideograph-mode-1", u'\u6f22', "0 1 -1 0 ", 1}, {"bracket-mode-1", u'\uff08', "0 1 -1 0 ", 1},
    };
    for (const Case &c : cases) {
        PdfDocument *d = openDocument(c.fontSizeMode);
        ASSERT_EQ(pdfSetFont(d, m.dc, kVerticalMincho, 200, 0, 0, 100, 0), 0);
        int16_t handed = 0;
        ASSERT_EQ(pdfShowCharW(d, 200, 200, &c.unit, 1, &handed), 0) << c.name;
        const std::string content(d->content());
        EXPECT_NE(content.find(std::string(" rg\r\n") + c.numbers), std::string::npos) << c.name << "\n"
                                                                                       << content;
        finishDocument(d, std::string("text-vertical-") + c.name);
    }
    // The embedded face has no glyph for a user-defined character: it is
    // handed back (the page draws it as a picture of its own).
    PdfDocument *d = openDocument(1);
    ASSERT_EQ(pdfSetFont(d, m.dc, kVerticalMincho, 200, 0, 0, 100, 0), 0);
    const char16_t external = u'\ue000';
    int16_t handed = 0;
    EXPECT_EQ(pdfShowCharW(d, 200, 200, &external, 1, &handed), -1);
    EXPECT_EQ(static_cast<uint16_t>(handed), 0xE000);
    finishDocument(d, "text-vertical-external");
}

// In font-size mode 1 the size is the cell height (ascent and descent): the
// em written with "Tf" leaves out the internal leading.
TEST(PdfText, CellHeightSizesWriteTheEmSize) {
    MeasuringDc m;
    PdfDocument *d = openDocument(1);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Arial", 100, 0, 0, 100, 0), 0);
    int32_t ascent = 0, descent = 0, leading = 0, typo = 0;
    pdfGetFontMetrics(d, &ascent, &descent, &leading, &typo);
    ASSERT_GT(ascent, 0);
    ASSERT_GT(leading, 0);
    const int32_t em = 100 * (ascent + descent - leading) / (ascent + descent);
    char expected[32];
    std::snprintf(expected, sizeof expected, " %d.%d Tf ", em / 10, em % 10);
    if (em % 10 == 0) std::snprintf(expected, sizeof expected, " %d Tf ", em / 10);
    const std::string text = expected;
    EXPECT_NE(std::string(d->content()).find(text), std::string::npos) << d->content() << " wanted" << text;
    finishDocument(d, "text-cell-height");
}

TEST(PdfText, BoldAndOutlineStrokeInsideTheirOwnState) {
    MeasuringDc m;
    std::string bold = contentOf(
        [&](PdfDocument *d) {
            pdfSetTextColor(d, 0x0000FF);
            pdfSetFillKind(d, 1);
            ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 105, 0, 1, 100, 0), 0);
            showTextA(d, 100, 100, "A", 0);
        },
        "text-bold");
    // Filled and stroked in one text object.
    EXPECT_NE(bold.find("q\r\nBT\r\n[] 0 d\r\n0.14 w\r\n2 Tr\r\n1 0 0 RG\r\n"), std::string::npos) << bold;
    EXPECT_NE(bold.find("ET\r\nQ\r\n"), std::string::npos);

    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfSetProperty(d, 70, "1");
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfSetFillKind(d, 1);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 105, 0, 1, 100, 0), 0);
    showTextA(d, 100, 100, "A", 0);
    EXPECT_NE(std::string(d->content()).find("0.53 w\r\n2 Tr\r\n"), std::string::npos) << d->content();
    destroyPdfDocument(d);

    // Outline only with fill kind 0: nothing but the stroke pass.
    std::string outline = contentOf(
        [&](PdfDocument *d) {
            pdfSetFillKind(d, 0);
            pdfSetTextOutline(d, 1);
            pdfSetLineWidth(d, 300);
            ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 100, 0, 0, 100, 0), 0);
            showTextA(d, 100, 100, "A", 0);
        },
        "text-outline");
    EXPECT_EQ(count(outline, "BT\r\n"), 1u) << outline;
    EXPECT_NE(outline.find("q\r\nBT\r\n1 w\r\n1 Tr\r\n"), std::string::npos) << outline;
}

// Hatched text must not leave the pattern as the fill colour: a solid square
// drawn afterwards in the same colour is solid, and so is solid text.
TEST(PdfText, HatchedTextLeavesLaterSolidFillsSolid) {
    MeasuringDc m;
    std::string path = onePage("text-hatched", [&](PdfDocument *d) {
        pdfSetPenColor(d, 0x0000FF);
        pdfSetTextColor(d, 0x0000FF);
        pdfSetBackgroundMode(d, 1);
        ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 400, 0, 0, 100, 0), 0);
        pdfSetFillKind(d, 6);
        showTextW(d, 20, 20, u"\u25a0", 0); // ■, hatched
        pdfSetFillKind(d, 1);
        pdfSetTextColor(d, 0x0000FF);        // the same colour again
        showTextW(d, 200, 20, u"\u25a0", 0); // ■, solid
        pdfSetPenColor(d, 0x0000FF);
        pdfRectangle(d, 400, 20, 480, 100); // solid square
    });
    pdftest::Raster r = pdftest::render(path);
    auto solid = [&](int x0, int y0, int x1, int y1) {
        int off = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) off += r.colour(x, y) != 0xFF0000u;
        return off;
    };
    EXPECT_EQ(solid(410, 30, 470, 90), 0);
    // The solid glyph: its middle is filled throughout.
    EXPECT_EQ(solid(215, 45, 240, 70), 0);
    // The hatched glyph is not filled throughout.
    EXPECT_GT(solid(35, 45, 60, 70), 0);
}

TEST(PdfText, WrongCountsWriteNothing) {
    MeasuringDc m;
    PdfDocument *d = openDocument();
    ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 100, 0, 0, 100, 0), 0);
    showTextA(d, 0, 0, "A", 0);
    const std::string before(d->content());
    int16_t handed = 77;
    const char16_t units[2] = {u'A', u'B'};
    EXPECT_EQ(pdfShowCharA(d, 0, 0, "AB", 0, &handed), -1);
    EXPECT_EQ(pdfShowCharA(d, 0, 0, "ABC", 3, &handed), -1);
    EXPECT_EQ(pdfShowCharW(d, 0, 0, units, 2, &handed), -1);
    EXPECT_EQ(pdfShowCharW(d, 0, 0, units, 0, &handed), -1);
    EXPECT_EQ(handed, 77);
    EXPECT_EQ(std::string(d->content()), before);
    destroyPdfDocument(d);
}

TEST(PdfText, CharactersWithoutAFontOnThePageAreHandedBack) {
    MeasuringDc m;
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfSetFillKind(d, 1);
    ASSERT_EQ(pdfSetFont(d, m.dc, "Helvetica", 100, 0, 0, 100, 0), 0);
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfNewPage(d); // a new page forgets the font until it is selected again
    pdfBeginPageContent(d);
    const std::string before(d->content());
    int16_t handed = 0;
    const char16_t unit = u'W';
    EXPECT_EQ(pdfShowCharA(d, 10, 10, "\x82\xa0", 2, &handed), -1);
    EXPECT_EQ(handed, static_cast<int16_t>(static_cast<int8_t>('\x82')));
    EXPECT_EQ(pdfShowCharW(d, 10, 10, &unit, 1, &handed), -1);
    EXPECT_EQ(handed, static_cast<int16_t>(u'W'));
    EXPECT_EQ(std::string(d->content()), before);
    finishDocument(d, "text-no-font");
}

// Registering faces for embedding needs a device context to measure on;
// after "*" every face selected is embedded.
TEST(PdfFonts, EveryFaceRegisteredIsEmbedded) {
    MeasuringDc m;
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    // Without a device context to measure on a face cannot be registered.
    EXPECT_EQ(pdfSetProperty(d, 30, "0"), 0);
    EXPECT_NE(pdfSetProperty(d, 29, kMincho), 0);
    EXPECT_EQ(pdfSetProperty(d, 30, std::to_string(win::handleValue(m.dc)).c_str()), 0);
    EXPECT_EQ(pdfSetProperty(d, 29, kMincho), 0);
    EXPECT_EQ(pdfSetProperty(d, 29, "*"), 0);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfSetFillKind(d, 1);
    ASSERT_EQ(pdfSetFont(d, m.dc, kMincho, 120, 0, 0, 100, 0), 0);
    EXPECT_EQ(pdfIsFontEmbedded(d), 1);
    showTextA(d, 40, 40, "\x93\xfa", 24);
    ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 120, 0, 0, 100, 0), 0);
    EXPECT_EQ(pdfIsFontEmbedded(d), 1);
    showTextA(d, 40, 80, "\x93\xfa", 24);
    std::string path = finishDocument(d, "fonts-register-all");
    std::vector<FontRow> fonts = listFonts(path);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].type, "TrueType");
    EXPECT_EQ(fonts[0].embedded, "yes");
    EXPECT_EQ(fonts[1].type, "TrueType");
    EXPECT_EQ(fonts[1].embedded, "yes");
}

// Sizes, widths, angles and positions at the ends of their range stay free
// of overflow and still give a readable file.
TEST(PdfText, ExtremeSelectionsAndPositions) {
    MeasuringDc m;
    const int32_t values[] = {INT32_MIN, -361, -1, 0, 1, 359, 360, INT32_MAX};
    PdfDocument *d = openDocument();
    int n = 0;
    for (const char *face : {"Helvetica", kVerticalMincho, kGothic}) {
        for (int32_t v : values) {
            pdfSetTextOutline(d, n % 2);
            ASSERT_EQ(pdfSetFont(d, m.dc, face, v, n % 2, (n / 2) % 2, v, v), 0);
            int16_t handed = 0;
            const int32_t opposite = v == INT32_MIN ? INT32_MAX : -v;
            const char16_t units[] = {u'\u6f22', u'A', u'\uff08', u'\u3002', u'\ue000'};
            for (char16_t unit : units) pdfShowCharW(d, v, opposite, &unit, 1, &handed);
            pdfShowCharA(d, v, v, "\x8a\xbf", 2, &handed);
            pdfShowCharA(d, opposite, v, "a", 1, &handed);
            ++n;
        }
    }
    finishDocument(d, "text-extremes");
}

TEST(PdfText, TextRunAdvancesByMeasuredWidths) {
    MeasuringDc m;
    win::HFONT font =
        win::CreateFontA(40, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    win::HGDIOBJ old = win::SelectObject(m.dc, font);
    std::string path = onePage("text-run", [&](PdfDocument *d) {
        ASSERT_EQ(pdfSetFont(d, m.dc, kGothic, 200, 0, 0, 100, 0), 0);
        pdfDrawTextRun(d, m.dc, 100, 100, "Run \x93\xfa\x96\x7b", 8);
    });
    win::SelectObject(m.dc, old);
    win::DeleteObject(font);
    const std::string text = pageText(path);
    EXPECT_NE(text.find("Run \u65e5\u672c"), std::string::npos) << text;
}

} // namespace
