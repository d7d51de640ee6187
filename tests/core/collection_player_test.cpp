// kbPrintCMF and its player: where a page lands for a zoom and offsets, the
// list of files and its separators, copies, the 50 files a copy plays, bad
// files with their results and positions, and documents that a failing file
// leaves to the next one. Printed documents arrive at a queue of the private
// print server and are read back with qpdf and pdftoppm.
#include <fstream>

#include "collection_fixture.h"
#include "core/page_start.h"
#include "jobs/collection_player.h"
#include "platform/little_endian.h"
#include "support/print_server.h"

namespace {

using emfcorpus::Picture;
using kbtest::PrintServer;

// The longest wait for a document that should arrive. Tests that expect no document pass a shorter
// wait instead.
constexpr auto ARRIVAL = std::chrono::seconds(60);

// Lengths become dots by value x dpi / 2540 x zoom / 100, cut towards zero: 21000 at 600 dpi is
// 4960.6 and lands at 4960, where pageDots() would round to 4961. An offset of -500 at 300 dpi is
// -59.06 and lands at -59. In the last case one unit is one dot, so the left edge still fits 32
// bits and adding the page width is what overflows.
TEST(CollectionPlacement, WhereAPageLands) {
    struct Case {
        int32_t dpi, width, height, zoom, x, y;
        bool fits;
        win::RECT place;
    } cases[] = {
        // A4 at 100 % on a 600-dpi printer.
        {600, 21000, 29700, 100, 0, 0, true, {0, 0, 4960, 7015}},
        {600, 21000, 29700, 50, 1000, 2000, true, {236, 472, 236 + 2480, 472 + 3507}},
        {300, 21000, 29700, 200, -500, 0, true, {-59, 0, -59 + 4960, 7015}},
        {96, 10000, 5000, 100, 0, 0, true, {0, 0, 377, 188}},
        // Products of values from a file and from the caller, in 64 bits.
        {600, 0x7FFFFFFF, 29700, 100, 0, 0, true, {0, 0, 507279601, 7015}},
        {600, 0x7FFFFFFF, 29700, 1000, 0, 0, false, {}},
        {600, 21000, 29700, 0x7FFFFFFF, 0, 0, false, {}},
        {2540, 21000, 29700, 100, 0x7FFFFFFF, 0, false, {}},
    };
    for (const Case &c : cases) {
        win::RECT r{};
        EXPECT_EQ(collectionPlacement(c.dpi, c.width, c.height, c.zoom, c.x, c.y, &r), c.fits) << c.zoom;
        // When a placement does not fit, only the false result is checked; nothing is expected of
        // the rectangle.
        if (!c.fits) continue;
        EXPECT_EQ(r.left, c.place.left);
        EXPECT_EQ(r.top, c.place.top);
        EXPECT_EQ(r.right, c.place.right);
        EXPECT_EQ(r.bottom, c.place.bottom);
    }
}

// An empty item ends the list, so what follows a double or leading tab is not reached, while a
// single trailing tab adds nothing. Splitting at the tab byte is sound for code page 932 names,
// because the second byte of a character there is never as low as a tab.
TEST(CollectionList, ItemsUpToTheSeparator) {
    struct Case {
        const char *text;
        std::vector<std::string> items; // until the first empty one
    } cases[] = {
        {"a.cmf", {"a.cmf"}},
        {"a.cmf\tb.cmf", {"a.cmf", "b.cmf"}},
        {"a.cmf\tb.cmf\t", {"a.cmf", "b.cmf"}},
        {"a\t\tb", {"a"}},
        {"\ta", {}},
        {"", {}},
        {"\x93\xfa\x96\x7b.cmf\tc", {"\x93\xfa\x96\x7b.cmf", "c"}}, // code page 932 names
    };
    for (const Case &c : cases) {
        const int32_t length = static_cast<int32_t>(std::strlen(c.text));
        int32_t position = 0;
        std::vector<std::string> got;
        while (position < length) {
            // One byte more than the longest entry, for the closing zero.
            char item[cmf::LIST_ENTRY_MAX + 1];
            if (nextListItem(&position, length, c.text, item, sizeof item, '\t') == 0) break;
            got.emplace_back(item);
        }
        EXPECT_EQ(got, c.items) << c.text;
    }
    // An item longer than its buffer: cut, terminated, its whole length told.
    const std::string longName(300, 'x');
    char small[8];
    int32_t position = 0;
    // Seven characters and a zero fill the buffer of 8. The returned 300 is larger than the
    // buffer, which is how a caller can tell a cut name from a whole one.
    EXPECT_EQ(nextListItem(&position, 300, longName.c_str(), small, sizeof small, '\t'), 300);
    EXPECT_EQ(std::string(small), "xxxxxxx");
    EXPECT_EQ(position, 300);
}

// Prints through a private cupsd to the queue kbq and measures what arrives. A test writes
// collections with marks(), plays them, fetches the PDF with received() and compares the ink on
// its pages with the boxes it asked for. Each page has a single box, so its bounding box tells
// which page it is and where it was put.
class CollectionPlayer : public CollectionTest {
protected:
    // A fatal failure in the base SetUp returns from that function only, so it has to be asked for
    // here before going on. Without cupsd the tests of this fixture are skipped, not failed.
    void SetUp() override {
        CollectionTest::SetUp();
        if (HasFatalFailure()) return;
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        ASSERT_TRUE(server.addQueue("kbq", "iso_a4_210x297mm", "600dpi"));
    }
    // GoogleTest runs this after a skipped or failed SetUp as well, so stop() is also called on a
    // server that was not started. The order is the reverse of SetUp.
    void TearDown() override {
        server.stop();
        CollectionTest::TearDown();
    }

    // A collection of one page per box (0.01 mm), each a black box alone.
    std::string marks(const std::string &name, const std::vector<win::RECT> &boxes) {
        const std::string file = path(name);
        const int32_t h = collectionJob(file);
        EXPECT_EQ(kbStartDoc(h, "marks", nullptr), 0);
        for (const win::RECT &b : boxes) {
            // The rectangle is drawn straight on the DC, past the kb drawing calls, so the page
            // has to be opened by hand first.
            EXPECT_EQ(beginPageIfNeeded(h), 0);
            win::HDC dc = liveJob(h)->outputDc;
            win::HGDIOBJ pen = win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
            win::HGDIOBJ brush = win::SelectObject(dc, win::GetStockObject(win::BLACK_BRUSH));
            // With a null pen GDI's Rectangle paints one row and one column less; the added 1
            // makes up for them.
            win::Rectangle(dc, pageDots(h, b.left), pageDots(h, b.top), pageDots(h, b.right) + 1,
                           pageDots(h, b.bottom) + 1);
            // The DC gets its former pen and brush back before the page ends.
            win::SelectObject(dc, pen);
            win::SelectObject(dc, brush);
            EXPECT_EQ(kbEndPage(h), 0);
        }
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        return file;
    }
    // The document a queue received, as a PDF file; "" when none came.
    std::string received(std::chrono::seconds wait = ARRIVAL) {
        kbtest::CaptureListener *l = server.listener("kbq");
        if (!l || !l->waitFor(++documents, wait)) {
            --documents;
            return "";
        }
        // Numbered names keep the PDFs of one test apart, so a later document does not replace an
        // earlier one.
        const std::string pdf = path("received" + std::to_string(documents) + ".pdf");
        std::ofstream(pdf, std::ios::binary) << l->documents()[documents - 1];
        return pdf;
    }
    // The ink's bounding box on a printed page at 96 dpi (left, top, right,
    // bottom; right < left when there is none).
    win::RECT inkOnPage(const std::string &pdf, int page) {
        const Picture p = renderPdfPage(pdf, page, 96);
        // Starts inside out, so the first dark pixel sets all four sides, and a page without ink
        // keeps right and bottom at -1.
        win::RECT b{p.width, p.height, -1, -1};
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y)[0] < 128) {
                    b.left = std::min<win::LONG>(b.left, x);
                    b.top = std::min<win::LONG>(b.top, y);
                    b.right = std::max<win::LONG>(b.right, x);
                    b.bottom = std::max<win::LONG>(b.bottom, y);
                }
        return b;
    }
    // Rounds to the nearest pixel at 96 dpi, the resolution inkOnPage() renders at: 2000 gives
    // 75.6 and so 76. The two must use the same resolution.
    static int px(int32_t mm100) { return static_cast<int>(mm100 * 96 / 2540.0 + 0.5); }
    void expectBoxAt(const std::string &pdf, int page, const win::RECT &mm100, const std::string &what) {
        // The 2 pixels allowed are about half a millimetre. They take up rounding on the way from
        // collection to printer to picture, and the fact that right and bottom are the last dark
        // pixels, not the edge beyond them.
        const win::RECT b = inkOnPage(pdf, page);
        EXPECT_NEAR(b.left, px(mm100.left), 2) << what << " page " << page;
        EXPECT_NEAR(b.top, px(mm100.top), 2) << what << " page " << page;
        EXPECT_NEAR(b.right, px(mm100.right), 2) << what << " page " << page;
        EXPECT_NEAR(b.bottom, px(mm100.bottom), 2) << what << " page " << page;
    }

    PrintServer server;
    // How many documents received() has handed out. It asks the listener for the one after these,
    // so successive calls give the documents in the order they arrived.
    size_t documents = 0;
};

// Far enough apart that no box can pass for another within the tolerance, so a wrong page order
// shows up as a wrong position.
constexpr win::RECT BOX_A{2000, 2000, 6000, 4000}, BOX_B{10000, 15000, 14000, 20000},
    BOX_C{3000, 25000, 5000, 27000};

// Two pages from the first file and one from the second make three, twice over six. The expected
// order shows that a copy is the whole list played again, not each page printed twice.
TEST_F(CollectionPlayer, CopiesOfAListOfFilesOnOneDocument) {
    const std::string a = marks("a.cmf", {BOX_A, BOX_B}), c = marks("c.cmf", {BOX_C});
    int32_t failed = -1;
    ASSERT_EQ(kbPrintCMF(100, 0, 0, 2, "kbq", "two copies", (a + "\t" + c).c_str(), &failed), 0);
    // Starts at -1 so that the 0 must have been written by the call; on success no position is
    // named.
    EXPECT_EQ(failed, 0);
    const std::string pdf = received();
    ASSERT_FALSE(pdf.empty());
    ASSERT_EQ(pdfPageCount(pdf), 6) << "two copies of three pages, one document";
    const win::RECT order[] = {BOX_A, BOX_B, BOX_C, BOX_A, BOX_B, BOX_C};
    for (int i = 0; i < 6; ++i) expectBoxAt(pdf, i + 1, order[i], "in order");
}

TEST_F(CollectionPlayer, ZoomAndOffsetsPlaceThePage) {
    const std::string a = marks("a.cmf", {BOX_A, BOX_B});
    int32_t failed = -1;
    ASSERT_EQ(kbPrintCMF(50, 1000, 2000, 1, "kbq", "half", a.c_str(), &failed), 0);
    const std::string pdf = received();
    ASSERT_EQ(pdfPageCount(pdf), 2);
    // Zoom scales the page but not the offsets. BOX_A's left edge goes to 1000 + 2000 / 2 = 2000
    // and its top to 2000 + 2000 / 2 = 3000. Halving the offsets too would move the left edge to
    // 1500, about 19 pixels away and well outside the tolerance.
    auto placed = [](const win::RECT &b) {
        return win::RECT{1000 + b.left / 2, 2000 + b.top / 2, 1000 + b.right / 2, 2000 + b.bottom / 2};
    };
    expectBoxAt(pdf, 1, placed(BOX_A), "zoom 50, shifted");
    expectBoxAt(pdf, 2, placed(BOX_B), "zoom 50, shifted");
}

TEST_F(CollectionPlayer, ACopyPlaysAtMostFiftyFiles) {
    const std::string c = marks("c.cmf", {BOX_C});
    // The first file plus 59 more make 60 entries of one page each, so the page count equals the
    // number of files played. The call still returns 0 although ten entries are left out.
    std::string list = c;
    for (int i = 1; i < 60; ++i) list += "\t" + c;
    int32_t failed = -1;
    ASSERT_EQ(kbPrintCMF(100, 0, 0, 1, "kbq", "sixty", list.c_str(), &failed), 0);
    EXPECT_EQ(pdfPageCount(received()), 50);
}

// Having nothing to play counts as success with no failed position. Only a null list is an error.
// The leading tab makes the first item empty, which ends the list before the good file is reached.
TEST_F(CollectionPlayer, NothingToPlayPrintsNothing) {
    const std::string c = marks("c.cmf", {BOX_C});
    struct Case {
        const char *what;
        int32_t copies;
        std::string list;
    } cases[] = {{"an empty list", 1, ""},
                 {"no copies", 0, c},
                 {"fewer than none", -3, c},
                 {"a leading tab", 1, "\t" + c}};
    for (const Case &k : cases) {
        int32_t failed = -1;
        EXPECT_EQ(kbPrintCMF(100, 0, 0, k.copies, "kbq", "nothing", k.list.c_str(), &failed), 0) << k.what;
        EXPECT_EQ(failed, 0) << k.what;
    }
    // One wait after the loop covers all the cases, since a document from any of them would arrive
    // at the same queue.
    EXPECT_EQ(received(std::chrono::seconds(3)), "") << "no document was printed";
    EXPECT_EQ(kbPrintCMF(100, 0, 0, 1, "kbq", "nothing", nullptr, nullptr), KB_ERR_BAD_ARGUMENT);
}

TEST_F(CollectionPlayer, BadFilesAreNamedByTheirPosition) {
    const std::string good = marks("good.cmf", {BOX_A});
    const std::vector<uint8_t> bytes = readCollection(good).bytes;
    // Works on a copy, so the variants differ from the good file only by their own change and do
    // not build on one another.
    auto variant = [&](const std::string &name, const std::function<void(std::vector<uint8_t> &)> &change) {
        std::vector<uint8_t> b = bytes;
        change(b);
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
        return p;
    };
    // The table follows directly after the head, so this is the entry of the first and only page.
    const size_t entry = cmf::HEAD_SIZE;
    // The results fall into three groups: a file that cannot be opened, one whose magic or page
    // count rules it out as a collection, and one whose table, pages or sizes do not hold up. The
    // variants are written while this array is built, so the files are there before the loop
    // starts.
    struct Case {
        const char *what;
        std::string file;
        int32_t result;
    } cases[] = {
        {"a file that does not exist", path("missing.cmf"), KB_ERR_FILE_OPEN},
        {"a folder", dir.string(), KB_ERR_FILE_OPEN},
        {"a name longer than an entry may be", std::string(300, 'n'), KB_ERR_FILE_OPEN},
        {"an empty file", variant("empty.cmf", [](auto &b) { b.clear(); }), KB_ERR_FILE_SHORT},
        {"a short head", variant("short.cmf", [](auto &b) { b.resize(100); }), KB_ERR_FILE_SHORT},
        {"another magic", variant("magic.cmf", [](auto &b) { b[0] ^= 1; }), KB_ERR_NOT_COLLECTION},
        {"no pages", variant("none.cmf", [](auto &b) { writeI32(b.data(), cmf::PAGE_COUNT_AT, 0); }),
         KB_ERR_NOT_COLLECTION},
        {"fewer than no pages",
         variant("negative.cmf", [](auto &b) { writeI32(b.data(), cmf::PAGE_COUNT_AT, -5); }),
         KB_ERR_NOT_COLLECTION},
        {"a page count whose table outgrows the file",
         variant("huge.cmf", [](auto &b) { writeI32(b.data(), cmf::PAGE_COUNT_AT, 0x7FFFFFFF); }),
         KB_ERR_FILE_SHORT},
        {"the table cut short", variant("cut.cmf", [&](auto &b) { b.resize(entry + 6); }), KB_ERR_FILE_SHORT},
        {"a page beyond the file's end",
         variant("beyond.cmf", [&](auto &b) { writeI32(b.data(), entry + cmf::ENTRY_OFFSET_AT, 0xFFFFFFF0); }),
         KB_ERR_FILE_SHORT},
        {"a page longer than the file",
         variant("longer.cmf", [&](auto &b) { writeI32(b.data(), entry + cmf::ENTRY_SIZE_AT, 0x7FFFFFFF); }),
         KB_ERR_FILE_SHORT},
        {"a page of no bytes",
         variant("zero.cmf", [&](auto &b) { writeI32(b.data(), entry + cmf::ENTRY_SIZE_AT, 0); }),
         KB_ERR_FILE_SHORT},
        {"more bytes to load than the page has",
         variant("count.cmf",
                 [&](auto &b) {
                     writeI32(b.data(), entry + cmf::ENTRY_BYTES_AT, readU32(b.data(), entry + 4) + 4);
                 }),
         KB_ERR_FILE_SHORT},
        {"page bytes that are no metafile",
         variant("garbage.cmf", [&](auto &b) { b[entry + cmf::ENTRY_SIZE + 1] ^= 0x55; }), KB_ERR_FILE_SHORT},
        {"no page size", variant("size.cmf", [](auto &b) { writeI32(b.data(), cmf::PAGE_WIDTH_AT, 0); }),
         KB_ERR_FILE_SHORT},
    };
    for (const Case &c : cases) {
        // Run alone and again behind a good file. Positions count from 1, so the bad file is
        // reported as 1 and then as 2, which shows that the number is its place in the list.
        for (const bool second : {false, true}) {
            const std::string list = second ? good + "\t" + c.file : c.file;
            int32_t failed = -1;
            EXPECT_EQ(kbPrintCMF(100, 0, 0, 1, "kbq", "bad", list.c_str(), &failed), c.result) << c.what;
            EXPECT_EQ(failed, second ? 2 : 1) << c.what;
        }
        // failedIndex may be left out.
        EXPECT_EQ(kbPrintCMF(100, 0, 0, 1, "kbq", "bad", c.file.c_str(), nullptr), c.result) << c.what;
    }
    // In the second runs the good file had already played before the failure, yet nothing may
    // reach the queue. The wait comes once, after all the runs.
    EXPECT_EQ(received(std::chrono::seconds(3)), "") << "a document whose last file failed is not printed";
    // A file without a settings text plays with the printer's own settings.
    const std::string plain = variant(
        "plain.cmf", [](auto &b) { std::fill(b.begin() + cmf::SETTINGS_AT, b.begin() + cmf::HEAD_SIZE, 0); });
    int32_t failed = -1;
    EXPECT_EQ(kbPrintCMF(100, 0, 0, 1, "kbq", "plain", plain.c_str(), &failed), 0);
    // The first document to arrive in this test, since the runs above printed none.
    EXPECT_EQ(pdfPageCount(received()), 1);
}

// Calls the list player directly on a job of its own, so the job can be inspected before the
// document ends. Each copy plays the good page, then stops at the missing file.
TEST_F(CollectionPlayer, AFailureEndsItsCopyAndTheNextCopyStillBegins) {
    const std::string good = marks("good.cmf", {BOX_A});
    const int32_t job = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
    ASSERT_GT(job, 0);
    int32_t failed = -1;
    EXPECT_EQ(playCollectionList(job, 100, 0, 0, 2, "kbq", "copies",
                                 (good + "\t" + path("missing.cmf")).c_str(), &failed),
              KB_ERR_FILE_OPEN);
    // The position within the list, not a running count over the copies, which would give 4 for
    // the second copy.
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(liveJob(job)->pageCount, 2) << "the good file's page of both copies";
    // Here the caller ends the document, so the pages that did play are printed despite the error
    // returned. kbPrintCMF, by contrast, prints nothing when its last file fails.
    EXPECT_EQ(kbEndDoc(job), 0);
    EXPECT_EQ(kbClose(job), 0);
    EXPECT_EQ(pdfPageCount(received()), 2);
}

// One job goes through all three attempts. Neither failure may leave documentStarted set, because
// the good file after them has to start the document itself and end up as its only page.
TEST_F(CollectionPlayer, AFileThatFailsBeforeItsDocumentLeavesTheStartToTheNext) {
    const std::string good = marks("good.cmf", {BOX_A});
    const int32_t job = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
    ASSERT_GT(job, 0);
    EXPECT_EQ(playCollectionFile(job, "kbq", "late", path("missing.cmf").c_str(), 100, 0, 0), KB_ERR_FILE_OPEN);
    EXPECT_EQ(liveJob(job)->documentStarted, 0);
    // A printer that is not known fails the start; the document is given up.
    EXPECT_EQ(playCollectionFile(job, "no such printer", "late", good.c_str(), 100, 0, 0),
              KB_ERR_PRINTER_NOT_LISTED);
    EXPECT_EQ(liveJob(job)->documentStarted, 0);
    EXPECT_EQ(playCollectionFile(job, "kbq", "late", good.c_str(), 100, 0, 0), 0);
    EXPECT_EQ(liveJob(job)->documentStarted, 1);
    EXPECT_EQ(kbEndDoc(job), 0);
    EXPECT_EQ(kbClose(job), 0);
    EXPECT_EQ(pdfPageCount(received()), 1);
}

// The collection's own page is upright A4, and so is the queue's paper, so a page wider than high
// can only come from the settings text put into the file.
TEST_F(CollectionPlayer, TheFirstFilesPrinterSettingsReachTheNamedPrinter) {
    const std::string good = marks("good.cmf", {BOX_A});
    std::vector<uint8_t> bytes = readCollection(good).bytes;
    const std::string landscape = "2,9,,,,,,600,,,600,,";
    // The whole field is cleared first. The new text is written without a closing zero, and the
    // zeros left behind it mark its end and remove what remained of the old one.
    std::fill(bytes.begin() + cmf::SETTINGS_AT, bytes.begin() + cmf::SETTINGS_AT + cmf::SETTINGS_SIZE, 0);
    std::copy(landscape.begin(), landscape.end(), bytes.begin() + cmf::SETTINGS_AT);
    const std::string file = path("landscape.cmf");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    int32_t failed = -1;
    ASSERT_EQ(kbPrintCMF(100, 0, 0, 1, "kbq", "landscape", file.c_str(), &failed), 0);
    const std::string pdf = received();
    ASSERT_FALSE(pdf.empty()) << "printed on the queue named, not the default printer";
    // Only the proportions matter here, so a coarse 24 dpi is enough.
    const Picture p = renderPdfPage(pdf, 1, 24);
    EXPECT_GT(p.width, p.height) << "the file's landscape setting";
}

} // namespace
