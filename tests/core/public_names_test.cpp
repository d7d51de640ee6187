// The header's names hold the values the engine gives and takes, and the
// results its comments promise come back under those names.
#include "core/result_codes.h"
#include "core/text_attributes.h"

#include "core_fixture.h"

#include "jobs/document_handover.h"
#include "platform/win_gdi.h"
#include "platform/win_spool.h"
#include "text/font_export.h"
#include "text/text_export.h"

namespace {

// Pins the public KB_ names to the engine's own constants at compile time, then calls the API and
// compares what comes back with those names. Tables of Promise rows pair a call with its expected
// result; one job handle goes through them in order, so a row meets the state left by the rows
// before it. Calls are tried before a document, inside one, and after a page could not be started.
// The last test works without an open job. A constant changed on one side alone stops the build
// here, before a test runs.
static_assert(KB_ERR_BAD_ARGUMENT == ERR_BAD_ARGUMENT && KB_ERR_BAD_HANDLE == ERR_BAD_HANDLE);
static_assert(KB_ERR_OUT_OF_MEMORY == ERR_OUT_OF_MEMORY && KB_ERR_NO_PRINTER_DC == ERR_NO_PRINTER_DEVICE);
static_assert(KB_ERR_START_DOC == ERR_START_DOC && KB_ERR_END_DOC == ERR_END_DOC &&
              KB_ERR_ABORT_DOC == ERR_ABORT_DOC);
static_assert(KB_ERR_END_PAGE_DISK == ERR_END_PAGE_DISK && KB_ERR_END_PAGE_MEMORY == ERR_END_PAGE_MEMORY);
static_assert(KB_ERR_START_PAGE == ERR_START_PAGE && KB_ERR_NOT_READY == ERR_NOT_READY);
static_assert(KB_ERR_DOCUMENT_STARTED == ERR_DOCUMENT_STARTED && KB_ERR_NO_DOCUMENT == ERR_NO_DOCUMENT);
static_assert(KB_ERR_NO_PAGE == ERR_NO_PAGE && KB_ERR_PAGE_OPEN == ERR_PAGE_OPEN &&
              KB_ERR_END_PAGE == ERR_END_PAGE);
static_assert(KB_ERR_PRINTER_RESOLUTION == ERR_PRINTER_RESOLUTION && KB_ERR_FILE_WRITE == ERR_FILE_WRITE);
static_assert(KB_ERR_COLLECTION_PAGE == ERR_COLLECTION_PAGE && KB_ERR_RECORDING == ERR_NO_PACKED_RECORDING);
static_assert(KB_ERR_NO_PDF_OUTPUT == ERR_PDF_NOT_WRITTEN &&
              KB_ERR_PRINTER_NOT_LISTED == ERR_PRINTER_NOT_INSTALLED);
static_assert(KB_ERR_FILE_OPEN == ERR_FILE_OPEN && KB_ERR_FILE_SHORT == ERR_FILE_SHORT &&
              KB_ERR_NOT_COLLECTION == ERR_NOT_COLLECTION);
static_assert(KB_ERR_PEN == ERR_PEN_FAILED && KB_ERR_BRUSH == ERR_BRUSH_FAILED);
static_assert(KB_ERR_BARCODE_CHAR == ERR_BARCODE_CHAR && KB_ERR_BARCODE_LENGTH == ERR_BARCODE_LENGTH);
static_assert(KB_ERR_FAILED == OPEN_FAILED && KB_ERR_OPEN_KIND == OPEN_ERR_KIND &&
              KB_ERR_OPEN_NO_WINDOW == OPEN_ERR_NO_WINDOW && KB_ERR_OPEN_WINDOW_DC == OPEN_ERR_WINDOW_DC);
static_assert(KB_ERR_NO_DEFAULT_PRINTER == OPEN_ERR_NO_DEFAULT_PRINTER &&
              KB_ERR_OPEN_PRINTER_DC == OPEN_ERR_PRINTER_DC);
static_assert(KB_ERR_OPEN_MEMORY == OPEN_ERR_MEMORY && KB_ERR_OPEN_DEVICE == OPEN_ERR_DEVICE &&
              KB_ERR_OPEN_RESOLUTION == OPEN_ERR_OUTPUT_RESOLUTION);
static_assert(KB_ERR_FONT == ERR_FONT && KB_WARN_PDF_FONT == WARN_PDF_FONT && KB_WARN_PDF_TEXT == ERR_PDF_TEXT);
static_assert(KB_ERR_OUTPUT_MISSING == ERR_NO_CAPTURE_FILE);
static_assert(KB_FONT_SIZE_MAX == FONT_SIZE_MAX && KB_FONT_WIDTH_MAX == FONT_WIDTH_MAX);
static_assert(KB_PITCH_MIN == PITCH_MIN && KB_PITCH_MAX == PITCH_MAX);
static_assert(KB_FONT_DEFAULT_SIZE == DEFAULT_FONT_SIZE && KB_FONT_NATURAL_WIDTH == FONT_NATURAL_WIDTH);
static_assert(KB_ROP_SRCCOPY == win::SRCCOPY && KB_ROP_SRCAND == win::SRCAND);
static_assert(KB_JOB_PAUSE == win::JOB_CONTROL_PAUSE && KB_JOB_RESUME == win::JOB_CONTROL_RESUME &&
              KB_JOB_CANCEL == win::JOB_CONTROL_CANCEL && KB_JOB_RESTART == win::JOB_CONTROL_RESTART);
static_assert(KB_JOB_STATUS_PAUSED == win::JOB_STATUS_PAUSED && KB_JOB_STATUS_ERROR == win::JOB_STATUS_ERROR &&
              KB_JOB_STATUS_PRINTING == win::JOB_STATUS_PRINTING &&
              KB_JOB_STATUS_DELETED == win::JOB_STATUS_DELETED &&
              KB_JOB_STATUS_PRINTED == win::JOB_STATUS_PRINTED);

using PublicNamesTest = JobTest;

// One call and the result its header comment gives.
struct Promise {
    // Streamed into the failure message, as two differing result codes alone would not say which
    // row failed.
    const char *what;
    // A plain function pointer. A lambda converts to it only when it captures nothing, so a row
    // gets at its job through the handle alone.
    int32_t (*call)(int32_t handle);
    int32_t result;
};

// Run on a new PDF job before kbStartDoc, all on the same handle. Accepted settings, such as the
// geometric pen and the UTF-8 mode, stay in force for later rows and for the next table.
// kbDrawForm has both a bad mode and no document here and must answer KB_ERR_BAD_ARGUMENT, so its
// argument check comes before its document check.
const Promise BEFORE_THE_DOCUMENT[] = {
    {"a JPEG quality of 0", [](int32_t h) { return kbSetLong(h, KB_LONG_JPEG_QUALITY, 0); },
     KB_ERR_BAD_ARGUMENT},
    {"a pen style between the plain and the geometric ones",
     [](int32_t h) { return kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_DASHDOTDOT + 1); }, KB_ERR_BAD_ARGUMENT},
    {"a geometric pen", [](int32_t h) { return kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_GEOMETRIC_DOT); }, KB_OK},
    {"an unknown long key", [](int32_t h) { return kbSetLong(h, 10, 0); }, KB_ERR_BAD_ARGUMENT},
    {"an unknown query", [](int32_t h) { return kbGetLong(h, KB_QUERY_AREA_HEIGHT + 1); }, KB_ERR_BAD_ARGUMENT},
    {"a page-image name on a PDF job", [](int32_t h) { return kbSetString(h, KB_STRING_OUTPUT_NAME, "p.png"); },
     KB_ERR_BAD_ARGUMENT},
    {"a field separator not listed", [](int32_t h) { return kbSetString(h, KB_STRING_FIELD_SEPARATOR, "x"); },
     KB_ERR_BAD_ARGUMENT},
    {"UTF-8 strings", [](int32_t h) { return kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8); }, KB_OK},
    {"a font width of 0", [](int32_t h) { return kbSetFont(h, "Arial", 100, 0, 0, 0, 0); },
     KB_ERR_BAD_ARGUMENT},
    {"a size over the largest",
     [](int32_t h) { return kbSetFont(h, "Arial", KB_FONT_SIZE_MAX + 1, 0, 0, KB_FONT_NATURAL_WIDTH, 0); },
     KB_ERR_BAD_ARGUMENT},
    {"the natural width", [](int32_t h) { return kbSetFont(h, "Arial", 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0); },
     KB_OK},
    {"free text before the document",
     [](int32_t h) {
         // The arguments are valid ones, which leaves the missing document as the reason for the
         // refusal.
         return kbDrawText(h, 0, 0, 5000, 1000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE,
                           KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "x");
     },
     KB_ERR_NO_DOCUMENT},
    {"a field value before the document", [](int32_t h) { return kbSetFieldText(h, "NAME", "x"); },
     KB_ERR_NO_DOCUMENT},
    {"ending a document not started", [](int32_t h) { return kbEndDoc(h); }, KB_ERR_NO_DOCUMENT},
    {"a draw mode not listed", [](int32_t h) { return kbDrawForm(h, KB_DRAW_VALUES + 1); },
     KB_ERR_BAD_ARGUMENT},
};

// Needs the page that kbStartDoc opens. The last four rows are a sequence: kbEndDoc is refused
// while the page is open, kbEndPage closes it, a second kbEndPage finds none, and kbEndDoc then
// succeeds. A new row that draws belongs above them, as drawing after kbEndPage opens another
// page.
const Promise IN_THE_DOCUMENT[] = {
    {"a second start", [](int32_t h) { return kbStartDoc(h, "doc", nullptr); }, KB_ERR_DOCUMENT_STARTED},
    {"a PDF password", [](int32_t h) { return kbSetString(h, KB_STRING_PDF_USER_PASSWORD, "pw"); },
     KB_ERR_DOCUMENT_STARTED},
    {"a line direction not listed",
     [](int32_t h) {
         // With a page open and the other arguments valid, only the direction is left to refuse.
         return kbDrawText(h, 0, 0, 5000, 1000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL_REVERSED + 1,
                           KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "x");
     },
     KB_ERR_BAD_ARGUMENT},
    {"a field with no form loaded", [](int32_t h) { return kbSetFieldText(h, "NAME", "x"); },
     KB_ERR_FIELD_NOT_FOUND},
    {"vertical free text",
     [](int32_t h) {
         return kbDrawText(h, 0, 0, 5000, 5000, 0, 0, KB_ALIGN_JUSTIFY, KB_DIRECTION_VERTICAL,
                           KB_LINES_FROM_FAR_EDGE, KB_KINSOKU_ON, KB_WORD_WRAP_ON, "text");
     },
     KB_OK},
    {"an image without a path",
     [](int32_t h) {
         // The query gives the device handle as a signed 32-bit value. Going through uint32_t
         // first keeps a set top bit from being sign-extended if KBHDC is wider.
         const auto dc = static_cast<KBHDC>(static_cast<uint32_t>(kbGetLong(h, KB_QUERY_OUTPUT_DC)));
         return drawDib(h, 0, dc, 100, 96, nullptr, 0, 0, 0, 100, 100, KB_ROP_SRCCOPY, 1);
     },
     KB_DIB_BAD_SOURCE},
    {"ending the document with its page open", [](int32_t h) { return kbEndDoc(h); }, KB_ERR_PAGE_OPEN},
    {"ending the page", [](int32_t h) { return kbEndPage(h); }, KB_OK},
    {"ending it again", [](int32_t h) { return kbEndPage(h); }, KB_ERR_NO_PAGE},
    {"ending the document", [](int32_t h) { return kbEndDoc(h); }, KB_OK},
};

TEST_F(PublicNamesTest, ResultsAsTheHeaderGivesThem) {
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, path("names.pdf").c_str());
    ASSERT_GT(h, 0);
    // EXPECT lets the remaining rows run after a mismatch. The start that follows is asserted
    // instead, because the second table means nothing without an open document.
    for (const Promise &p : BEFORE_THE_DOCUMENT) EXPECT_EQ(p.call(h), p.result) << p.what;
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), KB_OK);
    for (const Promise &p : IN_THE_DOCUMENT) EXPECT_EQ(p.call(h), p.result) << p.what;
    EXPECT_EQ(kbClose(h), KB_OK);
    // The first close ends the handle's life, so the same number must now be refused rather than
    // closed twice.
    EXPECT_EQ(kbClose(h), KB_ERR_BAD_HANDLE);
}

// The page start's codes reach every call that opens a page: a collection
// whose folder is gone cannot make the metafile of its next page.
TEST_F(PublicNamesTest, ThePageStartsCodesReachTheCallsThatOpenAPage) {
    // Only named here, not created, so that the first start has nowhere to put its page.
    const std::filesystem::path folder = dir / "pages";
    const std::string out = (folder / "doc.cmf").string();
    const int32_t h =
        kbCreate(KB_KIND_COLLECTION, 0, asApi(printerDc), asApi(screenDc), 21000, 29700, out.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_COLLECTION_PAGE) << "the folder is not there yet";
    std::filesystem::create_directory(folder);
    // KB_OK here also shows that the failed start left the job unstarted; otherwise this call
    // would return KB_ERR_DOCUMENT_STARTED.
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), KB_OK);
    // The first page has to be closed before the folder goes. With no page open, each call below
    // must try to open one, and with no folder that attempt fails.
    ASSERT_EQ(kbEndPage(h), KB_OK);
    std::filesystem::remove_all(folder);
    char text[KB_BARCODE_TEXT_LIMIT] = {};
    // The field rows name fields although no form is loaded. With a page open that gives
    // KB_ERR_FIELD_NOT_FOUND, as in the table above; here the page's code must win, so the page is
    // opened before the field is looked up. A failed attempt leaves no page behind, which is why
    // each row meets the same condition again.
    const struct {
        const char *what;
        int32_t (*call)(int32_t handle);
    } opening[] = {
        {"a line", [](int32_t j) { return kbDrawLine(j, 0, 0, 100, 100); }},
        {"free text",
         [](int32_t j) {
             return kbDrawText(j, 0, 0, 5000, 1000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                               KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "x");
         }},
        {"an image", [](int32_t j) { return kbDrawImage(j, 0, 0, 100, 100, 0, KB_IMAGE_OPAQUE, "none.png"); }},
        {"a chart",
         [](int32_t j) {
             return kbDrawGraph(j, KB_CHART_VERTICAL_BARS, 0, 0, 5000, 5000, "1", ",9,,9,,9", "0,10,1,0,,0",
                                "S,0,0,0,1,0,0", nullptr);
         }},
        {"the form", [](int32_t j) { return kbDrawForm(j, KB_DRAW_ALL); }},
        {"a field value", [](int32_t j) { return kbSetFieldText(j, "NAME", "x"); }},
        {"a grid row", [](int32_t j) { return kbSetFieldGrid(j, "GRID", 1, "x"); }},
        {"a field override", [](int32_t j) { return kbSetFieldLong(j, "NAME", KB_FIELD_BOLD, 1); }},
        {"a chart value", [](int32_t j) { return kbSetFieldGraph(j, "CHART", "1"); }},
    };
    for (const auto &p : opening) EXPECT_EQ(p.call(h), KB_ERR_COLLECTION_PAGE) << p.what;
    // The two barcode calls stand outside the table because they need the local buffer, and a
    // lambda that captures it would not convert to the table's function pointer.
    EXPECT_EQ(kbDrawBarcode(h, 0, 0, 1000, nullptr, 0, KB_BARCODE_CODE39, 0, 0, "A", text),
              KB_ERR_COLLECTION_PAGE);
    EXPECT_EQ(kbSetFieldBarcode(h, "CODE", "A", text), KB_ERR_COLLECTION_PAGE);
    // The document is still open although its next page could not be made, and aborting it must
    // work without the folder.
    EXPECT_EQ(kbAbortDoc(h), KB_OK);
    EXPECT_EQ(kbClose(h), KB_OK);
}

TEST_F(PublicNamesTest, OpenErrorsAndHandleFreeCalls) {
    EXPECT_EQ(kbCreate(6, 0, 0, 0, 0, 0, nullptr), KB_ERR_FAILED);
    // kbCreate itself returns just KB_ERR_FAILED for both failures, so the reason is read after
    // each one, before the next attempt replaces it.
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_KIND);
    EXPECT_EQ(kbCreate(KB_KIND_WINDOW, 0, 0, 0, 0, 0, nullptr), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_NO_WINDOW);
    // The action is one above KB_JOB_RESTART, and its refusal differs from the code for an
    // unlisted printer.
    EXPECT_EQ(kbSetJobStatus("printer", 1, KB_JOB_RESTART + 1), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetJobStatus(nullptr, 1, KB_JOB_PAUSE), KB_ERR_PRINTER_NOT_LISTED);
    EXPECT_EQ(kbGetJobInfo("", 1, 0, nullptr), KB_ERR_PRINTER_NOT_LISTED);
    // The 300-character string is a temporary that lives until the end of the whole expression, so
    // the pointer stays valid during the call.
    EXPECT_EQ(kbPrintFile("none", std::string(300, 'p').c_str()), KB_ERR_BAD_ARGUMENT);
}

} // namespace
