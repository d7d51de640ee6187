// Window and collection jobs of a caller without a window: KB_DESKTOP_WINDOW
// with no print server. The window job draws on the desktop's 96-dpi DC;
// the collection file reads back, its page plays onto a printer job (read
// back by pdftoppm) and emf2svg-conv draws its metafile.
#include <cstdlib>
#include <string>

#include "collection_fixture.h"
#include "jobs/collection_player.h"

namespace {

using emfcorpus::Picture;

class DesktopWindow : public CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        if (HasFatalFailure()) return;
        const char *server = std::getenv("CUPS_SERVER");
        hadServer = server != nullptr;
        if (server) savedServer = server;
        // A socket nobody listens on: no print server, no default printer.
        setenv("CUPS_SERVER", path("no-cupsd.sock").c_str(), 1);
    }
    void TearDown() override {
        if (hadServer) setenv("CUPS_SERVER", savedServer.c_str(), 1);
        else unsetenv("CUPS_SERVER");
        CollectionTest::TearDown();
    }
    // One line of text in the box (20, 20)-(150, 40) mm.
    static void drawPage(int32_t h) {
        ASSERT_EQ(kbSetFont(h, "IPAGothic", 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        EXPECT_EQ(kbDrawText(h, 2000, 2000, 15000, 4000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "Desktop window"),
                  0);
    }
    // The job's devices: the desktop's DC at 96 dpi, the virtual printer
    // (600 dpi) measuring.
    static void expectDesktopDevices(int32_t h, const char *what) {
        const JobContext *job = lookupJobContext(h);
        ASSERT_NE(job, nullptr) << what;
        EXPECT_EQ(job->window, win::GetDesktopWindow()) << what;
        EXPECT_EQ(job->outputDpi, 96) << what;
        EXPECT_EQ(job->referenceDpi, 600) << what;
        EXPECT_EQ(job->ownsWindowDc, 1) << what;
    }
    // Ink (a pixel darker than light grey) of a picture: its bounding box.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    static Box inkBox(const Picture &p) {
        Box b;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t *px = p.at(x, y);
                if (px[0] > 200 && px[1] > 200 && px[2] > 200) continue;
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
        return b;
    }
    std::string savedServer;
    bool hadServer = false;
};

TEST_F(DesktopWindow, WindowJobsOpenAndPrintOnTheDesktop) {
    struct Case {
        const char *what;
        bool create;
        KBHWND window;
    };
    const Case cases[] = {
        {"kbOpen", false, KB_DESKTOP_WINDOW},
        {"kbCreate", true, KB_DESKTOP_WINDOW},
        {"kbCreate, -1 of a 32-bit caller", true, static_cast<KBHWND>(0xFFFFFFFFu)},
    };
    for (const Case &c : cases) {
        const int32_t h = c.create ? kbCreate(KB_KIND_WINDOW, c.window, 0, 0, 21000, 29700, nullptr)
                                   : kbOpen(KB_KIND_WINDOW, c.window, 0, 0);
        ASSERT_GT(h, 0) << c.what << ": open error " << kbGetOpenError();
        expectDesktopDevices(h, c.what);
        ASSERT_EQ(kbStartDoc(h, "desktop", nullptr), 0) << c.what;
        drawPage(h);
        EXPECT_EQ(kbEndPage(h), 0) << c.what;
        EXPECT_EQ(kbEndDoc(h), 0) << c.what;
        EXPECT_EQ(kbClose(h), 0) << c.what;
    }
}

TEST_F(DesktopWindow, ACollectionJobWritesAFileThatPlays) {
    const std::string file = path("desktop.cmf");
    const int32_t h = kbCreate(KB_KIND_COLLECTION, KB_DESKTOP_WINDOW, 0, 0, 21000, 29700, file.c_str());
    ASSERT_GT(h, 0) << "open error " << kbGetOpenError();
    // The collection draws its pages on metafiles of the reference printer.
    const JobContext *ctx = lookupJobContext(h);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->window, win::GetDesktopWindow());
    EXPECT_EQ(ctx->referenceDpi, 600);
    ASSERT_EQ(kbStartDoc(h, nullptr, nullptr), 0);
    drawPage(h);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);

    const CollectionBytes c = readCollection(file);
    ASSERT_EQ(c.magic, cmf::MAGIC);
    ASSERT_EQ(c.pageCount, 1);
    EXPECT_EQ(c.pageWidth, 21000);
    EXPECT_EQ(c.pageHeight, 29700);
    ASSERT_EQ(c.entries.size(), 1u);

    // Played onto a captured printer job of the virtual printer: one page
    // whose ink lies in the text's box (96 dpi: 20 mm is 76 dots).
    const std::string pdf = path("played.pdf");
    const int32_t job = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, pdf.c_str());
    ASSERT_GT(job, 0) << "open error " << kbGetOpenError();
    int32_t failed = -1;
    EXPECT_EQ(playCollectionList(job, 100, 0, 0, 1, "", "desktop", file.c_str(), &failed), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(kbEndDoc(job), 0);
    EXPECT_EQ(kbClose(job), 0);
    ASSERT_EQ(pdfPageCount(pdf), 1);
    const Picture printed = renderPdfPage(pdf, 1, 96);
    keep("desktop-played", {&printed});
    const Box p = inkBox(printed);
    EXPECT_GE(p.left, 70);
    EXPECT_GE(p.top, 70);
    EXPECT_LE(p.right, 570);
    EXPECT_LE(p.bottom, 160);
    EXPECT_GT(p.right - p.left, 100) << "the line of text is there";

    // emf2svg-conv reads the page's metafile and draws the same line.
    const std::vector<uint8_t> emf = c.page(0);
    const std::string page = path("page.emf");
    ASSERT_TRUE(emfcorpus::writeFile(page, std::string(emf.begin(), emf.end())));
    std::string log;
    ASSERT_TRUE(emfcorpus::renderWithEmf2svg(page, page + ".png", 1, 1, &log)) << log;
    const Picture svg = emfcorpus::readPng(page + ".png");
    keep("desktop-emf2svg", {&svg});
    const Box s = inkBox(svg);
    EXPECT_GT(s.right - s.left, 20) << "emf2svg drew no text";
}

} // namespace
