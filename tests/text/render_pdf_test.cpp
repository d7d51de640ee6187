// Line renderers on a PDF page, read back with pdftotext: alignment of the
// shown characters and UTF-16 clusters reaching the page whole.
#include "support/pdf_words.h"
#include "text/render_support.h"

#include <regex>

#include "core/page_start.h"
#include "text/pdf_font_map.h"

namespace {

using Word = kbtest::PdfWord;
using kbtest::pdfWords;

class RenderPdf : public RenderJob {};

TEST_F(RenderPdf, AlignedLinesAndWholeClusters) {
    const std::string out = (dir / "text.pdf").string();
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    ASSERT_EQ(kbSetFont(h, minchoFace().c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    // Boxes 20-80 mm across, one row each.
    ASSERT_EQ(kbDrawText(h, 2000, 500, 8000, 1500, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "LEFT"),
              0);
    // Full-width characters: the writer's widths of a face it does not
    // embed are a full em, so pdftotext's boxes are exact for them.
    const std::string rightText = cp932Of(u"\u53F3\u53F3"), midText = cp932Of(u"\u4E2D\u4E2D\u4E2D");
    ASSERT_EQ(kbDrawText(h, 2000, 1500, 8000, 2500, 0, 0, KB_ALIGN_END, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, rightText.c_str()),
              0);
    ASSERT_EQ(kbDrawText(h, 2000, 2500, 8000, 3500, 0, 0, KB_ALIGN_CENTER, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, midText.c_str()),
              0);
    // A kana with its combining voicing mark: one cluster.
    ASSERT_EQ(kbDrawTextW(h, 2000, 3500, 8000, 4500, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                          KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                          reinterpret_cast<const uint16_t *>(u"\u304B\u3099X")),
              0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);

    const auto words = pdfWords(out);
    auto find = [&](const std::string &prefix) -> const Word * {
        for (const Word &w : words)
            if (w.text.rfind(prefix, 0) == 0) return &w;
        return nullptr;
    };
    const double mm = 72.0 / 25.4, left = 20 * mm, right = 80 * mm;
    const Word *l = find("L"), *r = find("\xE5\x8F\xB3"), *m = find("\xE4\xB8\xAD");
    ASSERT_TRUE(l && r && m) << words.size() << " words";
    EXPECT_NEAR(l->xMin, left, 1.5);
    EXPECT_NEAR(r->xMax, right, 1.5);
    EXPECT_NEAR((m->xMin + m->xMax) / 2, (left + right) / 2, 1.5);
    EXPECT_LT(l->yMax, r->yMin + 0.5);
    // The kana, in UTF-8, and its mark shown too, right after it.
    const Word *kana = find("\xE3\x81\x8B");
    ASSERT_NE(kana, nullptr);
    EXPECT_EQ(kana->text, "\xE3\x81\x8B\xE3\x82\x99X");
}

} // namespace

namespace {

class RenderPdfMap : public RenderJob {};

TEST_F(RenderPdfMap, TwoUnitClustersTakeTheMappedFace) {
    for (int mapped : {0, 1}) {
        const std::string out = (dir / ("map" + std::to_string(mapped) + ".pdf")).string();
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 10000, 5000, out.c_str());
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        ASSERT_EQ(beginPageIfNeeded(h), 0);
        ASSERT_EQ(kbSetFont(h, minchoFace().c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        if (mapped) {
            ASSERT_EQ(kbSetString(h, KB_STRING_PDF_FONT_MAP, "*,Arial"), 0);
        }
        // The item's own face, as the item drawers select it.
        ASSERT_EQ(selectPdfFace(h, minchoFace().c_str(), 200, 0, 0, 100, 0), 0);
        // The mapped face is embedded, and Arial has no glyph for U+2000B:
        // that character comes, as on the page image, from the Japanese
        // face Arial falls back on.
        ASSERT_EQ(kbDrawTextW(h, 2000, 500, 8000, 1500, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                              KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                              reinterpret_cast<const uint16_t *>(u"\u6F22\U0002000B\u6F22")),
                  0);
        EXPECT_STREQ(lookupJobContext(h)->pdfFaceName, minchoFace().c_str()) << "own face kept";
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        ASSERT_EQ(kbClose(h), 0);
        FILE *p = popen(("pdffonts '" + out + "' 2>/dev/null").c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string fonts;
        char buf[1024];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) fonts.append(buf, n);
        pclose(p);
        EXPECT_EQ(fonts.find("Liberation") != std::string::npos || fonts.find("Arial") != std::string::npos,
                  mapped == 1)
            << fonts;
    }
}

} // namespace
