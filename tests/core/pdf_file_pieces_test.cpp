// A PDF document written to its file piece by piece holds the same bytes as
// the one kbGetDocument hands over: many pages of text and an image far
// larger than one write, so pieces both gather and split; qpdf and poppler
// read the file.
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <vector>

#include "core_fixture.h"

namespace {

using PdfFilePieces = JobTest;

// Handed to kbGetLong once the document has ended; the answer sizes the buffer that kbGetDocument
// fills.
constexpr int32_t LONG_OUTPUT_SIZE = 22;
constexpr int PAGES = 60;
constexpr int IMAGE_SIDE = 300; // 24-bit noise: some 270 KB that deflate cannot shrink

// Builds an uncompressed BMP: 54 bytes of headers, then the pixels. A row is 300 * 3 = 900 bytes,
// already a multiple of 4, so the pixels take 270,000 bytes and the file 270,054.
std::vector<uint8_t> noiseBmp() {
    const int stride = (IMAGE_SIDE * 3 + 3) / 4 * 4;
    const uint32_t pixels = static_cast<uint32_t>(stride * IMAGE_SIDE);
    std::vector<uint8_t> bmp(54 + pixels, 0);
    // Writes the low byte first, as BMP headers require, whatever the byte order of the host.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, IMAGE_SIDE);
    put32(22, IMAGE_SIDE);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, pixels);
    // A fixed seed gives the same noise on each run.
    std::mt19937 random(35);
    for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<uint8_t>(random());
    return bmp;
}

// The pages of the document, on an open job.
void drawPages(int32_t h, const std::vector<uint8_t> &image) {
    ASSERT_EQ(kbStartDoc(h, "pieces", nullptr), 0);
    EXPECT_EQ(kbSetFont(h, "Helvetica", 120, 0, 0, 100, 0), 0);
    for (int page = 1; page <= PAGES; ++page) {
        const std::string text = "page " + std::to_string(page) + " of many pieces";
        EXPECT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, 0, 0, 0, 0, 0, text.c_str()), 0);
        // The image falls on page 30, so its one large stream has many small objects before and
        // after it.
        if (page == PAGES / 2) {
            EXPECT_EQ(kbDrawImageData(h, 1000, 4000, 9000, 12000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                      static_cast<int32_t>(image.size()), image.data()),
                      0);
        }
        ASSERT_EQ(kbEndPage(h), 0);
    }
    ASSERT_EQ(kbEndDoc(h), 0);
}

// Blanks the two date values, because the compared documents are made at different moments. The
// sizes are compared with the dates still in place.
std::string withoutDates(std::string pdf) {
    static const std::regex dates(R"(/(CreationDate|ModDate) ?\([^)]*\))");
    return std::regex_replace(pdf, dates, "/$1 ()");
}

} // namespace

TEST_F(PdfFilePieces, FileHoldsTheBytesHandedOver) {
    const std::vector<uint8_t> image = noiseBmp();
    const std::string out = path("pieces.pdf");
    const int32_t written = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, out.c_str());
    ASSERT_GT(written, 0);
    drawPages(written, image);
    EXPECT_EQ(kbClose(written), 0);

    // Without a file name the document is fetched from the job, which has to happen before
    // kbClose.
    const int32_t fetched = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, nullptr);
    ASSERT_GT(fetched, 0);
    drawPages(fetched, image);
    const int32_t size = kbGetLong(fetched, LONG_OUTPUT_SIZE);
    // 4 * 65,536 is 262,144 bytes, which the image's noise alone exceeds.
    ASSERT_GT(size, 4 * (1 << 16)) << "larger than several writes";
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    EXPECT_EQ(kbGetDocument(fetched, buffer.data()), 0);
    EXPECT_EQ(kbClose(fetched), 0);

    std::ifstream in(out, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(file.size(), buffer.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole PDFs.
    EXPECT_TRUE(withoutDates(file) == withoutDates(std::string(buffer.begin(), buffer.end())));
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
    // Extraction starts at page 60, so the text found below must come from the last page.
    EXPECT_EQ(runCommand("pdftotext -f " + std::to_string(PAGES) + " '" + out + "' '" + out + ".txt'"), 0);
    std::ifstream text(out + ".txt");
    const std::string last((std::istreambuf_iterator<char>(text)), {});
    EXPECT_NE(last.find("page " + std::to_string(PAGES) + " of many pieces"), std::string::npos) << last;
}

TEST_F(PdfFilePieces, AFileThatCannotBeMadeIsReported) {
    const std::string out = path("no-such-folder/pieces.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    drawPages(h, noiseBmp());
    // The missing folder shows up here: kbCreate still gives a handle and drawPages expects each
    // of its steps to succeed.
    EXPECT_LT(kbClose(h), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
}
