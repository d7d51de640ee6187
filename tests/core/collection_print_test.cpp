// The sample pages recorded into a collection and shown by readers nobody
// here wrote: every page's metafile drawn by emf2svg-conv and rsvg-convert,
// and the collection printed by kbPrintCMF on a queue of the private print
// server and by the same player on the virtual printer, rendered by
// pdftoppm. Each picture must show the ink of the page image of the same
// drawing, cell by cell. The reference printer is a 96-dpi queue, so the
// recording and the page images are laid out in the same dots.
#include <cmath>
#include <fstream>

#include "collection_fixture.h"
#include "jobs/collection_player.h"
#include "support/print_server.h"
#include "support/shell_command.h"

namespace {

using emfcorpus::Agreement;
using emfcorpus::Picture;
using kbtest::PrintServer;

constexpr auto ARRIVAL = std::chrono::seconds(60);

class CollectionPrint : public CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        if (HasFatalFailure()) return;
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        ASSERT_TRUE(server.addQueue("kb96", "iso_a4_210x297mm", "96dpi"));
        ASSERT_TRUE(server.addQueue("kb600", "iso_a4_210x297mm", "600dpi"));
        reference = win::CreateDCA("WINSPOOL", "kb96", nullptr, nullptr);
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(win::GetDeviceCaps(reference, win::LOGPIXELSX), 96);
    }
    void TearDown() override {
        if (reference) win::DeleteDC(reference);
        server.stop();
        CollectionTest::TearDown();
    }
    // The one document a queue received, as a PDF file.
    std::string received(const std::string &queue) {
        kbtest::CaptureListener *l = server.listener(queue);
        EXPECT_TRUE(l && l->waitFor(1, ARRIVAL)) << queue << " received nothing";
        if (!l || l->documents().empty()) return "";
        const std::string pdf = path(queue + ".pdf");
        std::ofstream(pdf, std::ios::binary) << l->documents()[0];
        return pdf;
    }
    // Every page of a PDF against the page images at 96 dpi.
    void expectPagesShowPageImages(const std::string &pdf, const std::vector<Picture> &images,
                                   const std::string &as) {
        ASSERT_EQ(pdfPageCount(pdf), static_cast<int>(images.size())) << as;
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(samplePages()[i].what);
            const Picture printed = renderPdfPage(pdf, static_cast<int>(i) + 1, 96);
            ASSERT_GT(printed.width, 0);
            keep(as + "-" + std::to_string(i), {&images[i], &printed});
            expectAgreement(emfcorpus::compareInk(images[i], printed, 0, 0, 2, 40), as, 0.9, 0.95);
        }
    }
    static void expectAgreement(const Agreement &a, const std::string &what, double overlap, double cells) {
        EXPECT_GE(a.overlap, overlap) << what;
        EXPECT_GE(a.cells, cells) << what << " (" << a.cellsCounted << " cells)";
        EXPECT_EQ(a.missing, 0) << what << ": ink missing in the cells at" << a.missingAt;
    }

    PrintServer server;
    win::HDC reference = nullptr;
};

TEST_F(CollectionPrint, EveryPageReadByEmf2svgShowsThePageImage) {
    const CollectionBytes c = sampleCollection(path("samples.cmf"), reference);
    ASSERT_EQ(c.entries.size(), samplePages().size());
    const std::vector<Picture> images = pageImages(samplePages(), reference);
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string what = samplePages()[i].what;
        SCOPED_TRACE(what);
        const std::vector<uint8_t> emf = c.page(i);
        const std::string file = path("page" + std::to_string(i) + ".emf");
        ASSERT_TRUE(emfcorpus::writeFile(file, std::string(emf.begin(), emf.end())));
        emfcorpus::Header hd;
        ASSERT_TRUE(emfcorpus::readHeader(emf, &hd));
        // emf2svg draws the bounds in reference pixels.
        const double zx = images[i].width / (hd.widthMm() * hd.pixelsPerMmX);
        const double zy = images[i].height / (hd.heightMm() * hd.pixelsPerMmY);
        std::string log;
        ASSERT_TRUE(emfcorpus::renderWithEmf2svg(file, file + ".png", zx, zy, &log)) << log;
        const Picture svg = emfcorpus::readPng(file + ".png");
        ASSERT_GT(svg.width, 0);
        const int dx = static_cast<int>(std::lround((hd.boundsLeft - hd.frameLeftMm * hd.pixelsPerMmX) * zx));
        const int dy = static_cast<int>(std::lround((hd.boundsTop - hd.frameTopMm * hd.pixelsPerMmY) * zy));
        keep("emf2svg-" + std::to_string(i), {&images[i], &svg});
        // emf2svg fills pattern brushes black, leaves out opaque text boxes
        // and draws text in faces of its own, so it agrees less than a printer.
        expectAgreement(emfcorpus::compareInk(images[i], svg, dx, dy, 3, 40), what, 0.75, 0.85);
    }
}

TEST_F(CollectionPrint, PrintedOnAQueueThePagesShowThePageImages) {
    const std::string file = path("samples.cmf");
    sampleCollection(file, reference);
    const std::vector<Picture> images = pageImages(samplePages(), reference);
    int32_t failed = -1;
    ASSERT_EQ(kbPrintCMF(100, 0, 0, 1, "kb600", "samples", file.c_str(), &failed), 0);
    EXPECT_EQ(failed, 0);
    const std::string pdf = received("kb600");
    expectPagesShowPageImages(pdf, images, "kb600");
    // The barcodes scaled from the 96-dpi recording onto the 600-dpi printer
    // still read back.
    int status = -1;
    const std::string png = path("barcodes");
    kbtest::runShell("pdftoppm -png -r 300 -f 4 -l 4 -singlefile '" + pdf + "' '" + png + "'", &status);
    ASSERT_EQ(status, 0);
    // "-noscale": zxing-cpp 1.4 can stop on an assertion merging the results
    // it finds at several scales.
    const std::string read = kbtest::runShell("ZXingReader -noscale '" + png + ".png'", &status);
    EXPECT_NE(read.find("4901234567894"), std::string::npos) << read;
}

TEST_F(CollectionPrint, PlayedOnTheVirtualPrinterThePagesShowThePageImages) {
    const std::string file = path("samples.cmf");
    sampleCollection(file, reference);
    const std::vector<Picture> images = pageImages(samplePages(), reference);
    // The virtual printer writes only to a file a job names: a captured
    // printer job on it takes what kbPrintCMF plays.
    const std::string pdf = path("virtual.pdf");
    const int32_t job = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, pdf.c_str());
    ASSERT_GT(job, 0);
    int32_t failed = -1;
    EXPECT_EQ(playCollectionList(job, 100, 0, 0, 1, "", "virtual", file.c_str(), &failed), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(kbEndDoc(job), 0);
    EXPECT_EQ(kbClose(job), 0);
    expectPagesShowPageImages(pdf, images, "virtual");
    // kbPrintCMF itself has no file to give it.
    EXPECT_EQ(kbPrintCMF(100, 0, 0, 1, win::VIRTUAL_PRINTER_NAME, "virtual", file.c_str(), &failed),
              KB_ERR_START_DOC);
    EXPECT_EQ(failed, 1);
}

} // namespace
