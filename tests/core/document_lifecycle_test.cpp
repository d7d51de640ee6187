/*
 * Drives print, PDF and page-image jobs from kbCreate through kbStartDoc, kbEndPage and kbEndDoc
 * or kbAbortDoc to kbClose. Along the way the tests compare return codes with the state left in
 * the JobContext, which lookupJobContext gives only while the job is open. Some tests change that
 * context directly to reach a state the calls alone would not give. Finished PDF files are read
 * back by qpdf and pdfinfo, run through the shell. A job must be closed before its test ends,
 * because the fixture's TearDown counts open jobs.
 */
#include "core_fixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "core/page_start.h"
#include "core/string_modes.h"
#include "jobs/page_setup.h"
#include "support/small_tmpfs.h"

namespace {

using LifecycleTest = JobTest;

bool exists(const std::string &p) { return std::filesystem::exists(p); }

// Collects only what the command writes to standard output, and drops its exit status. A command
// that cannot be started gives an empty string, the same as one that prints nothing, so callers
// must look for text they expect.
std::string commandOutput(const std::string &command) {
    std::string out;
    if (FILE *f = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    return out;
}

// Takes the number after "Pages:" in pdfinfo's report, and gives -1 when that label is absent, as
// for a file pdfinfo cannot read. The name stands between single quotes in the shell command, so
// it must not contain one itself.
int pdfPageCount(const std::string &file) {
    const std::string info = commandOutput("pdfinfo '" + file + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    // The 6 steps over the label "Pages:", and atoi skips the blanks that pad the number.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Walks one PDF job through its states and tries the calls that are out of order in each. A
// refused call must leave the state as it was: the second kbEndPage in a row fails and pageCount
// stays 1.
TEST_F(LifecycleTest, StateErrors) {
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, path("a.pdf").c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbEndPage(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbEndDoc(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbAbortDoc(h), KB_ERR_NO_DOCUMENT);
    // The internal call has its own number for a job without a document, which is not passed
    // through the public error names here.
    EXPECT_EQ(beginPageIfNeeded(h), -32);

    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->documentStarted, 1);
    EXPECT_EQ(job->pageOpen, 1) << "kbStartDoc opens the first page";
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_DOCUMENT_STARTED);
    EXPECT_EQ(kbEndDoc(h), KB_ERR_PAGE_OPEN);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndPage(h), KB_ERR_NO_PAGE);
    EXPECT_EQ(job->pageCount, 1);
    // The next drawing call opens the next page by itself.
    EXPECT_EQ(beginPageIfNeeded(h), 0);
    EXPECT_EQ(job->pageOpen, 1);
    // With a page already open the call succeeds and adds nothing, which the final count of 2
    // pages confirms.
    EXPECT_EQ(beginPageIfNeeded(h), 0);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(job->documentStarted, 0);
    EXPECT_EQ(kbEndDoc(h), KB_ERR_NO_DOCUMENT);

    // The flag is cleared by hand after the document has ended, so the refusal can come only from
    // readiness and not from a document already started.
    job->ready = 0;
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_NOT_READY);
    job->ready = 1;
    EXPECT_EQ(kbClose(h), 0);
    // The file is checked only after kbClose, since that is when a PDF job lays out its document.
    // Two pages are expected: the one kbStartDoc opened and the one beginPageIfNeeded opened.
    EXPECT_EQ(runCommand("qpdf --check '" + path("a.pdf") + "'"), 0);
    EXPECT_EQ(pdfPageCount(path("a.pdf")), 2);
}

// A missing output name is no error until kbClose, which has nowhere to put the document. The
// error does not keep the job alive: its handle is dead afterwards and must not be closed again.
TEST_F(LifecycleTest, PdfJobWithoutOutputNameReportsOnClose) {
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), KB_ERR_NO_PDF_OUTPUT);
    EXPECT_EQ(lookupJobContext(h), nullptr);
    EXPECT_EQ(kbEndPage(h), KB_ERR_BAD_HANDLE);

    // Once fetched, the document needs no file.
    const int32_t f = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, nullptr);
    ASSERT_GT(f, 0);
    lookupJobContext(f)->documentFetched = 1;
    EXPECT_EQ(kbClose(f), 0);
}

// Aborting closes the open page and the document together, so no kbEndPage is needed first. The
// later kbClose succeeds and writes nothing, although the job has an output name.
TEST_F(LifecycleTest, AbortedDocumentWritesNoFile) {
    const std::string out = path("aborted.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    EXPECT_EQ(kbAbortDoc(h), 0);
    JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->pageOpen, 0);
    EXPECT_EQ(job->documentStarted, 0);
    EXPECT_EQ(job->documentAborted, 1);
    EXPECT_EQ(kbEndPage(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_FALSE(exists(out));
}

TEST_F(LifecycleTest, PrinterJobPrintsToTheNamedFile) {
    const std::string out = path("printed.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, asApi(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "a document name longer than thirty-two characters", out.c_str()), 0);
    JobContext *job = lookupJobContext(h);
    EXPECT_GT(job->spoolJobId, 0);
    // The stored name is cut to its first 32 bytes: the 49-character name given above ends in
    // "thir".
    EXPECT_STREQ(job->documentName, "a document name longer than thir");
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(beginPageIfNeeded(h), 0);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
    EXPECT_EQ(pdfPageCount(out), 2);
}

// A refused start must be rolled back completely. The page and document flags stay 0, the calls
// that end things find no document, and the same job can start again once it is given a file name.
TEST_F(LifecycleTest, FailedStartDocLeavesNoDocument) {
    // The virtual printer refuses a document without an output file.
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, asApi(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_START_DOC);
    JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->documentStarted, 0);
    EXPECT_EQ(job->pageOpen, 0);
    EXPECT_NE(job->lastWinError, 0);
    // The system error is kept in the job and is also what kbGetOpenError reports, so a caller
    // without access to the context can read it.
    EXPECT_EQ(kbGetOpenError(), job->lastWinError);
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_START_DOC) << "tried again, not refused as started";
    EXPECT_EQ(kbEndPage(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbEndDoc(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbAbortDoc(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbStartDoc(h, "doc", path("late.pdf").c_str()), 0);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_TRUE(exists(path("late.pdf")));
}

// The job is created without an output device, and kbStartDoc makes one and owns it. The device
// fields are filled even if the document then fails to start, so they are checked before looking
// at the result.
TEST_F(LifecycleTest, PrinterMadeAtStartDocFromTheDefault) {
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->outputDc, nullptr);
    const int32_t rc = kbStartDoc(h, "doc", path("default.pdf").c_str());
    EXPECT_NE(job->outputDc, nullptr);
    EXPECT_EQ(job->ownsOutputDc, 1);
    EXPECT_NE(job->printerName[0], '\0');
    EXPECT_GT(job->outputDpi, 0);
    // Units per dot are a whole-number division of 144000 by the resolution: 600 dpi gives 240,
    // and 96 dpi gives 1500.
    EXPECT_EQ(job->outputUnitsPerDot, 144000 / job->outputDpi);
    // Whether the default printer accepts the document depends on the machine, so both outcomes
    // are allowed. Each must leave the job in a state kbClose accepts.
    if (rc == 0) {
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
    } else {
        EXPECT_EQ(kbAbortDoc(h), KB_ERR_NO_DOCUMENT) << "a failed start leaves no document";
    }
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(LifecycleTest, CapturedPrinterJobCopiesItsCaptureFile) {
    const std::string temp = path("temp");
    std::filesystem::create_directory(temp);
    const std::string out = path("captured.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    // The folder has to be set between kbCreate and kbStartDoc, because kbStartDoc chooses the
    // capture file's name in it.
    std::snprintf(job->captureFolder, sizeof job->captureFolder, "%s", temp.c_str());
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    EXPECT_STREQ(job->printerName, "Microsoft XPS Document Writer");
    const std::string capture = job->captureFileName;
    EXPECT_EQ(std::filesystem::path(capture).parent_path(), std::filesystem::path(temp));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with KBP.
    EXPECT_EQ(std::filesystem::path(capture).filename().string().rfind("KBP", 0), 0u) << capture;
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    // The copy is already complete after kbEndDoc; kbClose only clears up the capture file.
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
    // The capture file has that name only where the file system makes no
    // files without one.
    EXPECT_EQ(exists(capture), !kbtest::makesUnnamedFiles(temp));
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_FALSE(exists(capture)) << "kbClose deletes the capture file";
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(LifecycleTest, ImagePageBitmapPerPage) {
    // 210 x 297 mm on the 600-dpi printer at zoom 16 is a 96-dpi page.
    const int32_t h = kbCreate(KB_KIND_BMP, 0, asApi(printerDc), 0, 21000, 29700, path("p.bmp").c_str());
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // Fractions of a dot are dropped: 210 mm at 96 dpi is 793.7 dots and gives 793, and 297 mm is
    // 1122.5 and gives 1122.
    EXPECT_EQ(job->outputBitmapWidth, 793);
    EXPECT_EQ(job->outputBitmapHeight, 1122);
    win::BITMAP bm{};
    ASSERT_NE(win::GetObjectA(job->outputBitmap, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 793);
    EXPECT_EQ(bm.bmHeight, 1122);
    // While a page is open the job draws on the bitmap's DC and keeps the printer's DC aside, to
    // be put back when the page ends or is aborted.
    EXPECT_EQ(job->savedOutputDc, printerDc);
    // The last pixel of the last row is white, so the new bitmap is cleared right to its far
    // corner.
    EXPECT_EQ(win::GetPixel(job->outputDc, 792, 1121), win::RGB(255, 255, 255));
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(job->outputDc, printerDc) << "the page bitmap goes with the page";
    EXPECT_EQ(job->outputBitmap, nullptr);

    // An aborted page also gives the printer back as output.
    EXPECT_EQ(beginPageIfNeeded(h), 0);
    EXPECT_NE(job->outputDc, printerDc);
    EXPECT_EQ(kbAbortDoc(h), 0);
    EXPECT_EQ(job->outputDc, printerDc);
    EXPECT_EQ(kbClose(h), 0);
}

// kbStartDoc opens the first page itself, so a page that cannot be made fails the whole start. The
// document flag is taken back and the output DC is still the printer's.
TEST_F(LifecycleTest, ImagePageWithoutAnySizeStartsNoDocument) {
    // Neither a form nor kbCreate gives a paper size: no page can be made.
    const int32_t h = kbCreate(KB_KIND_PNG, 0, asApi(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_BAD_ARGUMENT);
    const JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->documentStarted, 0);
    EXPECT_EQ(job->pageOpen, 0);
    EXPECT_EQ(job->outputDc, printerDc);
    EXPECT_EQ(kbEndPage(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbEndDoc(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(LifecycleTest, ImagePageSizeRule) {
    const int32_t h = kbCreate(KB_KIND_JPEG, 0, asApi(printerDc), asApi(screenDc), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    job->zoom = 100;
    int32_t w = 0, ht = 0;
    // The paper size is in twentieths of a point: 11906 / 1440 inch at 96 dpi is 793.7 dots, cut
    // to 793. At zoom 50 the same side is 396.9 dots, cut to 396.
    imagePageSize(h, 11906, 16838, &w, &ht);
    EXPECT_EQ(w, 793);
    EXPECT_EQ(ht, 1122);
    job->zoom = 50;
    imagePageSize(h, 11906, 16838, &w, &ht);
    EXPECT_EQ(w, 396);
    EXPECT_EQ(ht, 561);
    // A zero or negative side is refused before the output DC is exchanged, so the job still draws
    // where it did.
    EXPECT_EQ(createPageBitmap(h, 0, 10), -2);
    EXPECT_EQ(createPageBitmap(h, 10, -1), -2);
    EXPECT_EQ(job->outputDc, screenDc);
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(LifecycleTest, Utf8ModeConvertsTheOutputName) {
    const int32_t h = kbCreate(KB_KIND_BMP, 0, asApi(printerDc), 0, 21000, 29700, nullptr);
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    // The mode must be set before kbStartDoc, which converts the name it is given. The stored name
    // is in Shift_JIS, two bytes for each of the two characters, where UTF-8 takes three.
    job->stringMode = STRING_MODE_UTF8;
    ASSERT_EQ(kbStartDoc(h, "doc", "\xE5\x87\xBA\xE5\x8A\x9B.bmp"), 0); // 出力.bmp
    EXPECT_STREQ(job->outputName, "\x8F\x6F\x97\xCD.bmp");
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
}

// One row for printerOriginOffset. The fields are not in the order of its parameters, so the call
// below names them one by one.
struct OffsetCase {
    int32_t rule, zoom, margin, offset, printer, expected;
};

// The rows show where the rules differ. Under rule 10 the offset counts towards the printer's own
// margin: 200 + 200 - 340 gives -60. Under rule 0 only the page margin is set against it, and the
// offset is then taken in full: 200 is below 340, leaving 0, and the offset makes it -200. Zoom
// enlarges the margin first: 300 at 200 percent is 600, less 340 gives -260. A margin smaller than
// the printer's never gives a positive result.
TEST(PrintableOffset, RulesAtTheEdges) {
    const OffsetCase cases[] = {
        {10, 100, 300, 0, 340, 0},
        {0, 100, 300, 0, 340, 0},
        {10, 100, 500, 0, 340, -160},
        {0, 100, 500, 0, 340, -160},
        {10, 100, 340, 0, 340, 0},
        {10, 100, 200, 200, 340, -60},
        {0, 100, 200, 200, 340, -200},
        {0, 200, 300, 0, 340, -260},
        {5, 100, 0, 0, 0, 0},
        {12, 100, 0, 100, 0, -100},
        // Margins and offsets from a form file can be extreme: no overflow.
        {10, 100, INT32_MAX, INT32_MAX, 0, INT32_MIN},
        {0, 100, INT32_MAX, INT32_MAX, 0, INT32_MIN},
        {10, 100, INT32_MIN, INT32_MIN, 0, 0},
    };
    for (const OffsetCase &c : cases)
        EXPECT_EQ(printerOriginOffset(c.offset, c.margin, c.printer, c.rule, c.zoom), c.expected)
            << "rule " << c.rule << " margin " << c.margin << " offset " << c.offset;
}

TEST_F(LifecycleTest, SetPrintableOffsetOnImageJobBeforeAnyForm) {
    const int32_t h = kbCreate(KB_KIND_PNG, 0, asApi(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    // No form zoom yet: the offset is not scaled (and nothing divides by 0).
    EXPECT_EQ(setPrintableOffset(h, 1763, 3526), 0);
    const JobContext *job = lookupJobContext(h);
    // The offsets are stored negated and in smaller numbers: 1763 becomes -1000 and 3526 becomes
    // -2000, a ratio of 1.763. The text context holds the same value as the job.
    EXPECT_EQ(job->originOffsetX, -1000);
    EXPECT_EQ(job->originOffsetY, -2000);
    EXPECT_EQ(job->textContext.originOffsetX, -1000);
    EXPECT_EQ(kbClose(h), 0);
}

// Breaks the device underneath a running job to reach the failure paths. A failing call must still
// move the job's state on, or the job could never be ended and closed.
TEST_F(LifecycleTest, PrinterPageFailuresAreReported) {
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, asApi(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "doc", path("fail.pdf").c_str()), 0);
    JobContext *job = lookupJobContext(h);
    // The device's page is ended behind the job's back: EndPage then fails.
    ASSERT_GT(win::EndPage(job->outputDc), 0);
    EXPECT_EQ(kbEndPage(h), KB_ERR_END_PAGE);
    EXPECT_EQ(job->lastWinError, static_cast<int32_t>(win::ERROR_INVALID_PARAMETER));
    // The page counts as closed even though the device reported a failure, so the next drawing
    // call would open a new one.
    EXPECT_EQ(job->pageOpen, 0);

    // With the device's document gone, StartPage fails: -23, and the page
    // stays closed so the next call tries again.
    ASSERT_GT(win::AbortDoc(job->outputDc), 0);
    // Clears the thread's last error, so that no code left by the calls above can be taken for the
    // one StartPage sets.
    win::SetLastError(0);
    EXPECT_EQ(beginPageIfNeeded(h), -23);
    EXPECT_NE(kbGetOpenError(), 0);
    EXPECT_EQ(job->pageOpen, 0);
    EXPECT_EQ(beginPageIfNeeded(h), -23);
    EXPECT_EQ(kbEndDoc(h), KB_ERR_END_DOC);
    EXPECT_NE(job->lastWinError, 0);
    // A failed kbEndDoc still ends the document, which lets kbClose succeed below.
    EXPECT_EQ(job->documentStarted, 0);
    EXPECT_EQ(kbClose(h), 0);
}

// Aborts with one page finished and a second one open. Neither may reach the file, which holds
// only the single page of the second document.
TEST_F(LifecycleTest, AbortThenAFreshDocument) {
    const std::string out = path("fresh.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "first", nullptr), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    ASSERT_EQ(kbAbortDoc(h), 0);
    // The next document opens a fresh first page and forgets the aborted one.
    ASSERT_EQ(kbStartDoc(h, "second", nullptr), 0);
    JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->pageOpen, 1);
    EXPECT_EQ(job->pageCount, 0);
    EXPECT_EQ(job->documentAborted, 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
    EXPECT_EQ(pdfPageCount(out), 1);
    // The document name titles the document bookmark (UTF-16 hex string).
    EXPECT_NE(commandOutput("qpdf --qdf --object-streams=disable '" + out + "' -")
                  .find("feff007300650063006f006e0064"),
              std::string::npos);
}

// The folder in the name is never created, so no file can be made there. The two kinds of job
// notice this at different calls: the PDF job at kbClose, the captured job at kbEndDoc.
TEST_F(LifecycleTest, OutputFilesThatCannotBeWritten) {
    const std::string unwritable = path("missing-folder/out.pdf");
    // The PDF is laid out at kbClose; a file that cannot be made is -44,
    // and the job is released all the same.
    const int32_t pdf = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, unwritable.c_str());
    ASSERT_GT(pdf, 0);
    ASSERT_EQ(kbStartDoc(pdf, "doc", nullptr), 0);
    ASSERT_EQ(kbEndPage(pdf), 0);
    ASSERT_EQ(kbEndDoc(pdf), 0);
    EXPECT_EQ(kbClose(pdf), KB_ERR_FILE_WRITE);
    EXPECT_EQ(lookupJobContext(pdf), nullptr);

    // A captured job prints into its capture file and cannot copy it.
    const int32_t cap = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, unwritable.c_str());
    ASSERT_GT(cap, 0);
    std::snprintf(lookupJobContext(cap)->captureFolder, PATH_FIELD_SIZE, "%s", dir.c_str());
    ASSERT_EQ(kbStartDoc(cap, "doc", nullptr), 0);
    // The name is copied out now because the context is gone after kbClose, when the file's
    // absence is checked.
    const std::string capture = lookupJobContext(cap)->captureFileName;
    ASSERT_EQ(kbEndPage(cap), 0);
    EXPECT_EQ(kbEndDoc(cap), KB_ERR_FILE_WRITE);
    // The write error was already returned by kbEndDoc, so closing succeeds, and it removes the
    // capture file even though the copy failed.
    EXPECT_EQ(kbClose(cap), 0);
    EXPECT_FALSE(exists(capture));
    EXPECT_FALSE(exists(unwritable));
}

} // namespace

namespace {

// The page sizes a PDF job without a form starts a document with, as the
// public header gives them: each side from 3 to 14400 points (0.01 mm
// rounded to whole points), and no more than KB_IMAGE_MAX_PIXELS dots of
// its page bitmap at 144 dots per inch (a square page of about 8192 points).
TEST_F(LifecycleTest, PdfPageSidesWithoutAForm) {
    // Sizes come in pairs on either side of a limit. At 144 dots per inch a point is two dots, so
    // 8189 points make 16378 dots a side and are accepted, while 8195 points make 16390 and are
    // not. The last row has two sides that are each allowed, but their product is too large.
    struct Case {
        int32_t width, height; // 0.01 mm
        int32_t result;
    };
    const Case cases[] = {
        {89, 10000, 0},                   // 2.52 points: 3 when rounded
        {88, 10000, KB_ERR_BAD_ARGUMENT}, // 2.49 points: 2
        {10000, 89, 0},
        {10000, 88, KB_ERR_BAD_ARGUMENT},
        {508017, 10000, 0},                   // 14400.0 points
        {508018, 10000, KB_ERR_BAD_ARGUMENT}, // 14400.5 points: 14401
        {10000, 508017, 0},
        {10000, 508018, KB_ERR_BAD_ARGUMENT},
        {288900, 288900, 0},                   // 8189 x 8189 points
        {289100, 289100, KB_ERR_BAD_ARGUMENT}, // 8195 x 8195: too many dots
        {508017, 508017, KB_ERR_BAD_ARGUMENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string file = path("side.pdf");
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), c.width, c.height, file.c_str());
        ASSERT_GT(h, 0);
        EXPECT_EQ(kbStartDoc(h, "sides", nullptr), c.result);
        if (c.result == 0) {
            EXPECT_EQ(kbEndPage(h), 0);
            EXPECT_EQ(kbEndDoc(h), 0);
        }
        // A refused start leaves the job open, so it is closed here before the next case. No page
        // was made and there is no size to compare.
        if (c.result != 0) {
            kbClose(h);
            continue;
        }
        EXPECT_EQ(kbClose(h), 0);
        // The page is as large as asked, to the point.
        const std::string info = commandOutput("pdfinfo '" + file + "' 2>&1");
        const double w = std::round(c.width * 72.0 / 2540), hgt = std::round(c.height * 72.0 / 2540);
        char size[64];
        // The text is used as a regular expression: the plus sign belongs to the blank before it
        // and takes up pdfinfo's padding. %g prints whole numbers without decimals, so 89 by 10000
        // is looked for as "3 x 283 pts".
        std::snprintf(size, sizeof size, "Page size: +%g x %g pts", w, hgt);
        EXPECT_TRUE(std::regex_search(info, std::regex(size))) << info;
    }
}

// Page-image output names of up to 260 bytes are taken.
TEST_F(LifecycleTest, PageImageOutputNamesUpTo260Bytes) {
    // Part of the length goes into a folder name, because Linux file systems commonly limit a
    // single name to 255 bytes and the whole path has to reach 260.
    const std::string folder = path(std::string(40, 'd'));
    std::filesystem::create_directories(folder);
    for (const size_t length : {size_t{260}, size_t{261}}) {
        SCOPED_TRACE(length);
        std::string name = folder + "/";
        // Guards the subtraction on the next line, which is unsigned and would wrap round if the
        // scratch folder's path were already too long.
        ASSERT_LT(name.size() + 4, length) << name;
        name += std::string(length - name.size() - 4, 'p') + ".png";
        ASSERT_EQ(name.size(), length);
        // The job starts with a short, valid name, so the long one is judged by kbStartDoc alone.
        // It replaces the first name, and the image is on disk by the end of kbEndDoc.
        const int32_t h = kbCreate(KB_KIND_PNG, 0, asApi(printerDc), 0, 2000, 2000, path("first.png").c_str());
        ASSERT_GT(h, 0);
        if (length <= 260) {
            ASSERT_EQ(kbStartDoc(h, "names", name.c_str()), 0);
            EXPECT_EQ(kbEndPage(h), 0);
            EXPECT_EQ(kbEndDoc(h), 0);
            EXPECT_TRUE(exists(name));
        } else {
            // One byte too many is refused outright; the name is not cut to fit.
            EXPECT_EQ(kbStartDoc(h, "names", name.c_str()), KB_ERR_BAD_ARGUMENT);
        }
        EXPECT_EQ(kbClose(h), 0);
    }
}

// Both recording kinds open.
} // namespace
