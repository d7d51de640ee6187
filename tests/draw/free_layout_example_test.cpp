// The free-layout example program: it runs, and its PDF file and its two PNG
// pages hold what it draws, as poppler, qpdf and libpng read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "free_drawing_fixture.h"

// After the platform headers: libpng's own definitions.
#include <png.h>

namespace {

using namespace freedraw;

// A PNG page through libpng, top row first.
Raster readPng(const std::string &path) {
    Raster r;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return r;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return r;
    r.width = static_cast<int>(image.width);
    r.height = static_cast<int>(image.height);
    r.rgb.resize(static_cast<size_t>(r.width) * r.height);
    for (size_t i = 0; i < r.rgb.size(); ++i)
        r.rgb[i] = (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
    return r;
}

int channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

class FreeLayoutExample : public FreeDrawingTest {
protected:
    FreeLayoutExample() : FreeDrawingTest("kbfreelayout") {}
};

TEST_F(FreeLayoutExample, PrintsTwoPagesToPdfAndPng) {
    int status = 0;
    const std::string out =
        kbtest::runShell("cd '" + dir.string() + "' && '" KB_FREE_LAYOUT_EXAMPLE "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("free_layout.pdf: printed"), std::string::npos) << out;
    EXPECT_NE(out.find("free_layout: printed"), std::string::npos) << out;

    const std::string pdf = path("free_layout.pdf");
    kbtest::runShell("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0);
    const std::string info = kbtest::runShell("pdfinfo '" + pdf + "'", &status);
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
    const std::string text = kbtest::runShell("pdftotext -layout '" + pdf + "' -", &status);
    for (const char *words :
         {"自由レイアウトの見本", "図形と画像", "ボールペン", "26,500", "禁則", "1 / 2", "2 / 2"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    // The paragraph says what the engine does: without a form there is no
    // kinsoku (the header's word), so it claims none.
    const std::string flat = kbtest::runShell("pdftotext -raw '" + pdf + "' - | tr -d '\\n'", &status);
    EXPECT_NE(flat.find("禁則処理はフォームの禁則文字を使うため、フォームのないこの見本では行わず"),
              std::string::npos)
        << flat;
    EXPECT_EQ(flat.find("禁則処理が働きます"), std::string::npos) << flat;
    const std::string images = kbtest::runShell("pdfimages -list -f 2 -l 2 '" + pdf + "'", &status);
    EXPECT_NE(images.find("\n   2 "), std::string::npos) << images; // the picture on page 2

    // One PNG file a page, A4 at the page images' 96 dots per inch.
    const Raster one = readPng(path("free_layout-1.png")), two = readPng(path("free_layout-2.png"));
    ASSERT_EQ(one.width, 793);
    ASSERT_EQ(one.height, 1122);
    ASSERT_EQ(two.width, 793);
    const auto dot = [](int32_t v) { return static_cast<int>(px(v, 96)); };
    // Page 1: the table's frame and its shaded heading.
    EXPECT_LT(channel(one.at(dot(2000), dot(10000)), 8), 0x80);
    EXPECT_EQ(one.at(dot(5500), dot(8560)), 0xD0E0F0u);
    EXPECT_FALSE(one.inked(dot(10000), dot(20000))); // nothing below the table
    // Page 2: the panel runs from deep blue to light cyan; the same on the
    // PDF page.
    const Raster pdfTwo = renderPdf(pdf, 96, 2);
    for (const Raster *r : {&two, &pdfTwo}) {
        const uint32_t left = r->at(dot(2500), dot(7500)), right = r->at(dot(18500), dot(7500));
        EXPECT_LT(channel(left, 16), 0x30) << std::hex << left;
        EXPECT_GT(channel(right, 16), 0xA0) << std::hex << right;
        EXPECT_GT(channel(left, 0), 0x80) << std::hex << left;
        // The image's middle ring is blue.
        const uint32_t middle = r->at(dot(5000), dot(13000));
        EXPECT_GT(channel(middle, 0), 0xC0) << std::hex << middle;
        EXPECT_LT(channel(middle, 16), 0x50) << std::hex << middle;
    }
}

} // namespace
