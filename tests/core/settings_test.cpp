// Settings by key: accepted and refused values, the form queries of
// kbGetLong in 0.1 mm, monochrome colours, page titles and the settings
// that reach the page's device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "draw/pattern_bitmaps.h"
#include "pdf/pdf_facade.h"
#include "support/form_builder.h"

namespace {

// Sets options on jobs through the public calls and checks the outcome at three depths: the
// returned code, the fields of the JobContext record, and the pixels or PDF output that a page
// ends up with. The fixture opens jobs by kind, remembers their handles and closes them at
// tear-down. Tests that need a form build it in memory, write it to a file and load it with
// setForm. Most settings are tried before kbStartDoc, where they are kept for later pages; those
// set with a page open must act on its device at once.
class SettingsTest : public JobTest {
protected:
    // Closes the jobs before the base fixture's own tear-down, since they were opened on its
    // printerDc and write to its paths. A test that closes a job itself has to take the handle out
    // of the list.
    void TearDown() override {
        for (int32_t h : handles) kbClose(h);
        JobTest::TearDown();
    }
    // The output name uses the number of handles held, so two jobs open in one test get out0 and
    // out1 and do not share a file. A failed open is reported but still returned: ASSERT cannot be
    // used in a function that returns a value. PDF jobs get no printer device.
    int32_t open(int32_t kind) {
        const std::string out = path(("out" + std::to_string(handles.size())).c_str());
        const KBHDC printer = kind == KB_KIND_PDF ? 0 : asApi(printerDc);
        const int32_t h = kbCreate(kind, 0, printer, 0, 0, 0, out.c_str());
        EXPECT_GT(h, 0) << "kind " << kind << " open error " << kbGetOpenError();
        if (h > 0) handles.push_back(h);
        return h;
    }
    // The handle must belong to a job that is still open, as the result of liveJob is dereferenced
    // directly.
    JobContext &job(int32_t h) { return *liveJob(h); }
    // Each call writes a new file, form0.frm, form1.frm and so on, so a later form never
    // overwrites one already loaded. The load result goes back to the caller to assert.
    int32_t setForm(int32_t h, const fb::Form &f) {
        const std::string p = path(("form" + std::to_string(forms++) + ".frm").c_str());
        EXPECT_TRUE(fb::writeForm(f, p));
        return kbSetForm(h, p.c_str(), 1, nullptr, 100, 0, 0);
    }
    // Builds a form with one section holding one line. The same section is also stored as the
    // page, so paper, margin and label values set by a test agree in both places. The name and the
    // items of the argument are overwritten.
    static fb::Form form(fb::Section s = {}) {
        fb::Form f;
        s.name = "MAIN";
        s.items = {fb::line(0, 0, 1000, 0)};
        f.sections = {s};
        f.page = s;
        return f;
    }
    std::vector<int32_t> handles;
    int forms = 0;
};

// An inch is 1440 twips or 254 tenths of a millimetre. The added 253 lifts a quotient only when
// its fraction is already above about 0.82; otherwise the division rounds down. For 11906 twips,
// 3024377 / 1440 gives 2100.
int32_t tenthMm(int32_t twips) { return (twips * 254 + 253) / 1440; }

struct LongCase {
    int32_t key, value, result;
};

// Values inside and just outside each key's range; a refused value leaves
// the field as it was.
TEST_F(SettingsTest, LongKeysAcceptTheirRangesOnly) {
    const int32_t h = open(KB_KIND_BMP);
    // The rows run in order on one job, so the last accepted value of a key is what the checks
    // below find. Key 3, for example, takes 1000 and then refuses -1, and must still hold 1000.
    // The ranges have gaps: key 2 takes 4 and 11 but refuses 5 and 10.
    const LongCase cases[] = {
        {1, 0, 0},     {1, -1, -2},  {2, 4, 0},     {2, 5, -2},     {2, 11, 0},   {2, 14, 0},  {2, 10, -2},
        {2, 15, -2},   {3, 0, 0},    {3, 39, 0},    {3, 40, -2},    {3, 201, 0},  {3, 248, 0}, {3, 249, -2},
        {3, 200, -2},  {3, 301, -2}, {3, 1000, 0},  {3, -1, -2},    {4, 1, 0},    {4, 2, -2},  {5, 1, 0},
        {5, 2, 0},     {5, 0, -2},   {5, 3, -2},    {6, 2, -2},     {9, 1, 0},    {9, 2, -2},  {11, 1, 0},
        {11, -1, -2},  {12, 0, 0},   {12, 2, -2},   {14, 1, 0},     {14, 3, -2},  {14, 0, -2}, {15, 2, 0},
        {15, 3, -2},   {16, 2, 0},   {16, -1, -2},  {35, 1, 0},     {35, 100, 0}, {35, 0, -2}, {35, 101, -2},
        {36, 1, 0},    {36, 2, -2},  {37, 1, 0},    {37, 2, -2},    {38, 0, 0},   {38, 9, 0},  {38, 10, -2},
        {41, 3, 0},    {41, 4, -2},  {42, 1, 0},    {45, 2, -2},    {46, 2, 0},   {46, 3, -2}, {46, 0, 0},
        {52, -100, 0}, {52, 100, 0}, {52, 101, -2}, {53, -101, -2}, {90, 1, 0},   {90, 2, -2}, {91, 1, 0},
        {91, -1, -2},  {10, 0, -2},  {17, 0, -2},   {99, 0, -2}};
    for (const LongCase &c : cases)
        EXPECT_EQ(kbSetLong(h, c.key, c.value), c.result) << "key " << c.key << " value " << c.value;

    const JobContext &j = job(h);
    EXPECT_EQ(j.brushCode, 1000); // kept as given
    EXPECT_EQ(j.currentPenStyle, 14);
    // 100 was accepted, then 0 and 101 were refused without touching it.
    EXPECT_EQ(j.jpegQuality, 100);
    EXPECT_EQ(j.offsetRule, 9);
    EXPECT_EQ(j.stringMode, 0);
    EXPECT_EQ(j.qrModuleAdjust, 100);
    EXPECT_EQ(j.microQrModuleAdjust, 0);
    EXPECT_EQ(j.currentLineCap, 2);
    EXPECT_EQ(j.directMode, 0);
    EXPECT_EQ(j.bkMode, 2);
    // A number that belongs to no open job; the handle is refused although key and value are good.
    EXPECT_EQ(kbSetLong(0x7fffffff, KB_LONG_PEN_WIDTH, 0), KB_ERR_BAD_HANDLE);
}

// Pen width versus style: a pen wider than one dot is solid; a dashed
// style sets the width to 0.01 mm so that its dashes stay visible.
TEST_F(SettingsTest, PenWidthAndStyleDependOnEachOther) {
    const int32_t h = open(KB_KIND_BMP);
    JobContext &j = job(h);
    // Fixes the dot size for the sums below. At 600 dpi a dot is 2540 / 600 = 4.233 hundredths of
    // a millimetre, which is where the 4233 comes from, scaled by 1000.
    j.outputDpi = 600;
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_DASHDOT), 0);
    EXPECT_EQ(j.currentPenWidth, 1);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 8), 0); // 8 x 1000 / 4233 = 1 dot: style kept
    EXPECT_EQ(j.currentPenStyle, 3);
    // The dependence runs both ways: setting a dashed style changed the width, and now a wide pen
    // resets the style.
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 50), 0); // 11 dots: solid
    EXPECT_EQ(j.currentPenStyle, 0);
    EXPECT_EQ(j.currentPenWidth, 50);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_GEOMETRIC_DOT), 0); // geometric styles keep the width
    EXPECT_EQ(j.currentPenWidth, 50);
}

TEST_F(SettingsTest, MonochromeJobsDrawBlackOnWhite) {
    const int32_t h = open(KB_KIND_BMP);
    JobContext &j = job(h);
    ASSERT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 0), 0);
    EXPECT_EQ(j.colorFixedByCaller, 1);
    EXPECT_EQ(j.textContext.colorOutput, 0);
    // Colours are in Win32 order, blue-green-red from the high byte down, so 0x0000FF is red and
    // 0x00FF00 green. In monochrome they are replaced as they are stored, which is why both are
    // set again once colour is back on.
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, 0x00FF00), 0);
    EXPECT_EQ(j.textColor, 0);
    EXPECT_EQ(j.backgroundColor, 0xFFFFFF);
    ASSERT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, 0x00FF00), 0);
    EXPECT_EQ(j.textColor, 0x0000FF);
    EXPECT_EQ(j.backgroundColor, 0x00FF00);
}

// A brush set before the document is put on every page's device; the
// pattern of code 37 is a one-pixel checkerboard of text and background.
TEST_F(SettingsTest, BrushAndColoursReachEveryPage) {
    // The colours and the brush are set once, before any page exists. The second turn of the loop
    // sets neither again, so its page can only get them from the job's record.
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(setForm(h, form()), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, 0xFF0000), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 37), 0);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        if (page == 0) ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        else ASSERT_EQ(kbSetLong(h, KB_LONG_OUTLINE, KB_OUTLINE_OFF), 0); // opens the next page
        // Read again for each page, so that the check looks at the device of the page now open.
        win::HDC dc = job(h).outputDc;
        // Without a pen, Rectangle draws no border and stops one pixel short on the right and at
        // the bottom: 17 by 17 fills pixels 0 to 15.
        win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
        ASSERT_TRUE(win::Rectangle(dc, 0, 0, 17, 17));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // 0x55 is 01010101, read from the left: in even rows x = 0 is a 0 bit and x = 1 a
                // 1 bit. Odd rows shift it to 0xAA, which swaps them. In a monochrome pattern a 0
                // bit takes the text colour and a 1 bit the background colour.
                const bool background = ((0x55 << (y % 2)) >> (7 - x % 8)) & 1;
                ASSERT_EQ(win::GetPixel(dc, x, y), background ? 0xFF0000u : 0x0000FFu) << x << "," << y;
            }
        ASSERT_EQ(kbEndPage(h), 0);
    }
    EXPECT_EQ(kbEndDoc(h), 0);
}

// Printer documents start from black on white with no fill, while the
// job's own values stay in the record.
TEST_F(SettingsTest, PrinterDocumentKeepsTheJobsValues) {
    const int32_t h = open(KB_KIND_PRINTER);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x123456), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 12), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", path("printed.pdf").c_str()), 0);
    // Read after the start, when the device has been put to its own starting colours; the record
    // must not have followed it.
    const JobContext &j = job(h);
    EXPECT_EQ(j.textColor, 0x123456);
    EXPECT_EQ(j.brushCode, 12);
    EXPECT_EQ(j.colorFixedByCaller, 1);
    EXPECT_EQ(j.pageOpen, 1);
    // An abort is accepted with the page still open, where kbEndDoc would answer KB_ERR_PAGE_OPEN.
    EXPECT_EQ(kbAbortDoc(h), 0);
}

TEST_F(SettingsTest, PdfSecuritySettingsAreFixedPerDocument) {
    const int32_t pdf = open(KB_KIND_PDF);
    const int32_t printer = open(KB_KIND_PRINTER);
    EXPECT_EQ(kbSetLong(pdf, KB_LONG_PDF_SECURITY_REVISION, KB_PDF_REVISION_128), 0);
    EXPECT_EQ(kbSetString(pdf, KB_STRING_PDF_OWNER_PASSWORD, "owner"), 0);
    // This text has 21 characters, one more than the 20 that key 16 takes in the string table
    // further down.
    EXPECT_EQ(kbSetString(pdf, KB_STRING_PDF_USER_PASSWORD, "123456789012345678901"), KB_ERR_BAD_ARGUMENT);
    ASSERT_EQ(kbStartDoc(pdf, "doc", nullptr), 0);
    // The same value was accepted before the start, so the refusal comes from the open document
    // and not from the argument.
    EXPECT_EQ(kbSetLong(pdf, KB_LONG_PDF_SECURITY_REVISION, KB_PDF_REVISION_128), KB_ERR_DOCUMENT_STARTED);
    EXPECT_EQ(kbSetLong(pdf, KB_LONG_PDF_ALLOW_COPY, 1), KB_ERR_DOCUMENT_STARTED);
    EXPECT_EQ(kbSetString(pdf, KB_STRING_PDF_AUTHOR, "title"), KB_ERR_DOCUMENT_STARTED);
    // Not every PDF key is locked by the start: this one is still taken, and on the printer job
    // the security and author keys are accepted as well.
    EXPECT_EQ(kbSetLong(pdf, KB_LONG_PDF_SETTING, 5), 0);
    EXPECT_EQ(kbSetLong(printer, KB_LONG_PDF_SECURITY_REVISION, KB_PDF_REVISION_128), 0);
    EXPECT_EQ(kbSetString(printer, KB_STRING_PDF_AUTHOR, "title"), 0);
    EXPECT_EQ(kbEndPage(pdf), 0);
    EXPECT_EQ(kbEndDoc(pdf), 0);
    EXPECT_EQ(kbSetLong(pdf, KB_LONG_PDF_SECURITY_REVISION, KB_PDF_REVISION_40),
              0); // the next document may change them
}

TEST_F(SettingsTest, SectionPositionIsKeptAndConverted) {
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(kbSetLong(h, KB_LONG_SECTION_POSITION, 100), 0); // 10 mm
    EXPECT_EQ(kbGetLong(h, KB_QUERY_SECTION_POSITION), 100);
    // 100 tenths are 1000 hundredths of a millimetre, and a twip is 1.763 of those, so 1000000 /
    // 1763 gives 567 twips. The zoom is then applied as a percentage to that already truncated
    // number.
    EXPECT_EQ(job(h).sectionOffsetTwips, 1000 * 1000 / 1763);
    EXPECT_EQ(job(h).sectionOffsetY, job(h).sectionOffsetTwips * job(h).zoom / 100);
}

// The form's paper as DMPAPER codes, and lengths in 0.1 mm.
TEST_F(SettingsTest, FormQueries) {
    const int32_t h = open(KB_KIND_BMP);
    // Pairs of the form's paper code and the expected DMPAPER value: 5 gives 9, which is A4, while
    // 11 and 12 both give 256, the user-defined size. Codes 2 and 13, on either side of the run,
    // give 0.
    const std::pair<int32_t, int32_t> papers[] = {{3, 8},  {4, 12},  {5, 9},    {6, 13},   {7, 11}, {8, 43},
                                                  {9, 46}, {10, 45}, {11, 256}, {12, 256}, {2, 0},  {13, 0}};
    for (const auto &[code, dm] : papers) {
        fb::Section s;
        s.paperCode = code;
        s.orientation = 2;
        // Loads another form into the same job on each turn, so a query must reflect the newest
        // one.
        ASSERT_EQ(setForm(h, form(s)), 0);
        EXPECT_EQ(kbGetLong(h, KB_QUERY_PAPER), dm) << code;
        EXPECT_EQ(kbGetLong(h, KB_QUERY_ORIENTATION), 2);
    }
    fb::Section s;
    s.paperWidth = 11906;
    s.paperHeight = 16838;
    s.areaWidth = 11000;
    s.areaHeight = 16000;
    s.marginLeft = 567;
    s.marginTop = 100;
    ASSERT_EQ(setForm(h, form(s)), 0);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_PAPER_WIDTH), tenthMm(11906)); // 2100
    // The plain number guards the helper: A4 is 210 mm wide, whatever tenthMm computes.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_PAPER_WIDTH), 2100);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_PAPER_HEIGHT), tenthMm(16838));
    EXPECT_EQ(kbGetLong(h, KB_QUERY_MARGIN_LEFT), tenthMm(567));
    EXPECT_EQ(kbGetLong(h, KB_QUERY_MARGIN_TOP), tenthMm(100));
    EXPECT_EQ(kbGetLong(h, KB_QUERY_LABEL_SHEET), 0);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_AREA_WIDTH), tenthMm(11000));
    EXPECT_EQ(kbGetLong(h, KB_QUERY_AREA_HEIGHT), tenthMm(16000));
    EXPECT_EQ(kbGetLong(h, KB_QUERY_SECTION_COUNT), 1);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), 0); // no page written yet
    // Neither 28 nor 0 is a query, and the error code is negative, so it cannot be mistaken for a
    // length.
    EXPECT_EQ(kbGetLong(h, 28), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbGetLong(h, 0), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbGetLong(0x7fffffff, KB_QUERY_ORIENTATION), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbGetLong(open(KB_KIND_PRINTER), KB_QUERY_DOCUMENT_SIZE), KB_ERR_BAD_ARGUMENT);
}

// A 2 x 5 sheet of 86 mm labels with 2 mm gaps and 10 mm margins is
// 86 x 2 + 2 + 20 mm wide; the start cell moves by label and gap.
TEST_F(SettingsTest, LabelSheets) {
    // Hundredths of a millimetre to twips, rounded down: 8600 becomes 4878.
    auto twips = [](int32_t mm100) { return mm100 * 1000 / 1763; };
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(setForm(h, form()), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_LABEL_START, 5), 0); // not a label sheet: nothing happens
    EXPECT_EQ(job(h).labelCellX, 0);

    fb::Section s;
    s.labelSheet = 1;
    s.labelColumns = 2;
    s.labelRows = 5;
    s.labelWidth = twips(8600);
    s.labelHeight = twips(5000);
    s.labelGapX = twips(200);
    s.labelGapY = twips(100);
    s.marginLeft = twips(1000);
    s.marginTop = twips(1200);
    ASSERT_EQ(setForm(h, form(s)), 0);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_LABEL_SHEET), 1);
    // The left margin counts for both sides. In twips, 2 x 4878 + 113 + 2 x 567 = 11003, which
    // converts to 1940.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_PAPER_WIDTH), tenthMm(2 * s.labelWidth + s.labelGapX + 2 * s.marginLeft));
    // A check worked out from the millimetres alone; the tolerance absorbs the rounding of each
    // length to whole twips.
    EXPECT_NEAR(kbGetLong(h, KB_QUERY_PAPER_WIDTH), 1940, 2);
    // Five labels have four gaps between them: 5 x 2836 + 4 x 56 + 2 x 680 = 15764 twips, or 2780
    // tenths.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_PAPER_HEIGHT),
              tenthMm(5 * s.labelHeight + 4 * s.labelGapY + 2 * s.marginTop));
    EXPECT_EQ(kbGetLong(h, KB_QUERY_LABEL_WIDTH), tenthMm(s.labelWidth));
    EXPECT_EQ(kbGetLong(h, KB_QUERY_LABEL_COLUMNS), 2);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_LABEL_ROWS), 5);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_LABEL_GAP_X), tenthMm(s.labelGapX));
    // On a label sheet the area is that of one label, not of the sheet.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_AREA_WIDTH), tenthMm(s.labelWidth));

    // Cells count from 1 to columns times rows, here 10, so 11 and 0 fall just outside.
    EXPECT_EQ(kbSetLong(h, KB_LONG_LABEL_START, 11), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetLong(h, KB_LONG_LABEL_START, 0), KB_ERR_BAD_ARGUMENT);
    // Counting runs along a row first. Cell 4 is index 3; with two columns that is column 3 % 2 =
    // 1 and row 3 / 2 = 1, so both offsets are one label plus one gap.
    ASSERT_EQ(kbSetLong(h, KB_LONG_LABEL_START, 4), 0); // second column, second row
    EXPECT_EQ(job(h).labelStartCell, 4);
    EXPECT_EQ(job(h).labelCellX, s.labelWidth + s.labelGapX);
    EXPECT_EQ(job(h).labelCellY, s.labelHeight + s.labelGapY);
    // Text is placed from its own copy of the offsets, which has to move together with the job's.
    EXPECT_EQ(job(h).textContext.labelOffsetX, job(h).labelCellX);
    EXPECT_EQ(job(h).textContext.labelOffsetY, job(h).labelCellY);
}

TEST_F(SettingsTest, StringKeys) {
    const int32_t h = open(KB_KIND_BMP);
    const int32_t printer = open(KB_KIND_PRINTER);
    // One text at the longest accepted length and one a byte over it, for key 1 and key 31. They
    // are named variables because the table below keeps only pointers into them.
    const std::string s256(256, 'a'), s257(257, 'a'), s260(260, 'b'), s261(261, 'b');
    struct Case {
        int32_t key;
        const char *text;
        int32_t result;
    };
    // For several keys refused values follow an accepted one, so the checks after the loop also
    // prove that a refusal keeps the old text: key 18 still holds NRW after NRX and NR.
    const Case cases[] = {{1, s256.c_str(), 0},
                          {1, s257.c_str(), -2},
                          {1, "", -2},
                          {1, nullptr, -2},
                          {2, "/img", 0},
                          {4, ";x", 0},
                          {4, "x", -2},
                          {4, "", -2},
                          {16, "12345678901234567890", 0},
                          {16, "123456789012345678901", -2},
                          {18, "NRW", 0},
                          {18, "NRX", -2},
                          {18, "NR", -2},
                          {19, "", -2},
                          {31, s260.c_str(), 0},
                          {31, s261.c_str(), -2},
                          {34, "RAW", 0},
                          {51, "/tmp", 0},
                          {53, "page.bmp", 0},
                          {55, "a=b", 0},
                          {56, "x", -2},
                          {0, "x", -2}};
    for (const Case &c : cases) EXPECT_EQ(kbSetString(h, c.key, c.text), c.result) << "key " << c.key;
    const JobContext &j = job(h);
    EXPECT_EQ(std::string(j.formFolder), s256);
    // Only the first character of ";x" is taken, and the refused "x" did not replace it.
    EXPECT_EQ(j.fieldSeparator, ';');
    EXPECT_STREQ(j.serviceText18, "NRW");
    EXPECT_STREQ(j.outputName, "page.bmp");
    EXPECT_EQ(j.fontMapText, "a=b");

    // Header texts keep their first 32 bytes without splitting a character.
    const std::string header = std::string(31, 'h') + "\x93\xfa" + "tail";
    EXPECT_EQ(kbSetString(h, KB_STRING_HEADER_TEXT2, header.c_str()), 0);
    EXPECT_EQ(std::string(j.headerTexts[1]), std::string(31, 'h'));
    EXPECT_EQ(kbSetString(h, KB_STRING_HEADER_TEXT1, "Invoice"), 0);
    EXPECT_STREQ(j.headerTexts[0], "Invoice");
    // The key depends on the kind of job: the BMP job took an output name above, the printer job
    // must not.
    EXPECT_EQ(kbSetString(printer, KB_STRING_OUTPUT_NAME, "out.prn"), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetString(h, KB_STRING_MASK_OPTION, "#y"), 0);
    EXPECT_EQ(job(h).maskOptionChar, '#');
    // Here a null text is a valid way to clear the option, unlike key 1, which refuses it.
    EXPECT_EQ(kbSetString(h, KB_STRING_MASK_OPTION, nullptr), 0);
    EXPECT_EQ(job(h).maskOptionChar, 0);
    EXPECT_EQ(kbSetString(0x7fffffff, KB_STRING_FORM_FOLDER, "x"), KB_ERR_BAD_HANDLE);
}

TEST_F(SettingsTest, EraDefinitionsFillThreeSlots) {
    const int32_t h = open(KB_KIND_BMP);
    // The third text is split after the full-width colon because C is a hex digit and would
    // otherwise be read as part of the \x46 escape. There is one definition more than there are
    // slots.
    const char *defs[] = {"20300101:A:\x8a\x4a:\x8a\x4a\x8c\xb3", "20400101:B:CC:CCCC",
                          "20500101\x81\x46"
                          "C:CC:CCCC",
                          "20600101:D:CC:CCCC"};
    for (const char *d : defs) EXPECT_EQ(kbSetString(h, KB_STRING_ERA, d), 0);
    EXPECT_EQ(kbSetString(h, KB_STRING_ERA, "2030:A"), KB_ERR_BAD_ARGUMENT);
    const JobContext &j = job(h);
    // The fourth definition and the refused one have both been given by now, and neither may have
    // disturbed the second and third slots.
    EXPECT_STREQ(j.eraDefinitions[1], "20400101:B:CC:CCCC");
    EXPECT_STREQ(j.eraDefinitions[2], "20500101:C:CC:CCCC"); // full-width colon read as ':'
}

// The page title: code page 932 through key 19, UTF-16 through the W form.
TEST_F(SettingsTest, PageTitles) {
    const int32_t h = open(KB_KIND_PDF);
    ASSERT_EQ(kbSetString(h, KB_STRING_PAGE_TITLE, "\x93\xfa\x96\x7b A"), 0); // 日本 A
    EXPECT_EQ(std::u16string(job(h).pageTitle), u"\u65e5\u672c A");
    const uint16_t title[] = {0x8acb, 0x6c42, 0x66f8, 0};
    EXPECT_EQ(kbSetStringW(h, KB_STRING_PAGE_TITLE, title), 0);
    EXPECT_EQ(std::u16string(job(h).pageTitle), u"\u8acb\u6c42\u66f8");
    // Both buffers include the terminating zero: 102 units make a title of 101 characters, one too
    // many, and 101 units make the longest one, 100.
    std::vector<uint16_t> tooLong(102, 'x');
    tooLong.back() = 0;
    std::vector<uint16_t> longest(101, 'y');
    longest.back() = 0;
    const uint16_t empty[] = {0};
    EXPECT_EQ(kbSetStringW(h, KB_STRING_PAGE_TITLE, tooLong.data()), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetStringW(h, KB_STRING_PAGE_TITLE, empty), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetStringW(h, KB_STRING_PAGE_TITLE, nullptr), KB_ERR_BAD_ARGUMENT);
    // The same text was accepted as a page title, so it is the key that the W form refuses.
    EXPECT_EQ(kbSetStringW(h, KB_STRING_SERVICE_FLAGS, title), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetStringW(h, KB_STRING_PAGE_TITLE, longest.data()), 0);
    EXPECT_EQ(std::u16string(job(h).pageTitle).size(), 100u);
    EXPECT_EQ(kbSetStringW(0x7fffffff, KB_STRING_PAGE_TITLE, title), KB_ERR_BAD_HANDLE);
}

// String mode 2 takes texts in UTF-8.
TEST_F(SettingsTest, Utf8StringMode) {
    const int32_t h = open(KB_KIND_PDF);
    // Must come before the title, which is converted to UTF-16 when it is set. The bytes below
    // would give other characters in code page 932.
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    ASSERT_EQ(kbSetString(h, KB_STRING_PAGE_TITLE, "\xe6\x97\xa5\xe6\x9c\xac"), 0); // 日本
    EXPECT_EQ(std::u16string(job(h).pageTitle), u"\u65e5\u672c");
}

TEST_F(SettingsTest, PatternBitmapsLiveWithTheJob) {
    const int32_t h = open(KB_KIND_BMP);
    // The bitmaps exist as soon as the job is created, before any document. Deleting must also
    // clear the entries, so that no stale handle is left to be selected or deleted again.
    for (win::HBITMAP b : job(h).patternBitmaps) EXPECT_NE(b, nullptr);
    deletePatternBitmaps(h);
    for (win::HBITMAP b : job(h).patternBitmaps) EXPECT_EQ(b, nullptr);
    createPatternBitmaps(h);
    EXPECT_NE(job(h).patternBitmaps[27], nullptr);
}

// With a page open the pen is made at once: key 1 in the current style and
// the text colour, key 2 with the dashed styles' 0.01 mm width.
TEST_F(SettingsTest, PenReachesTheOpenPage) {
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(setForm(h, form()), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    JobContext &j = job(h);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
    const int32_t width = 200; // 2 mm
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, width), 0);
    // Hundredths of a millimetre to device dots, then the zoom. At 600 dpi and a zoom of 100, for
    // instance, 200 x 600 / 2540 gives 47. The 64-bit start keeps the product from overflowing.
    const int dots = static_cast<int>(int64_t{width} * j.outputDpi / 2540 * j.zoom / 100);
    // The samples below need a line thick enough for dots / 2 - 1 to lie off its centre row.
    ASSERT_GT(dots, 4);
    win::HDC dc = j.outputDc;
    win::MoveToEx(dc, 10, 40, nullptr);
    ASSERT_TRUE(win::LineTo(dc, 200, 40));
    EXPECT_EQ(win::GetPixel(dc, 100, 40), 0x0000FFu);
    // The line is centred on y = 40, so half its thickness, less one dot, is still inside. The
    // next sample, a whole thickness and more below, is outside.
    EXPECT_EQ(win::GetPixel(dc, 100, 40 + dots / 2 - 1), 0x0000FFu);
    EXPECT_EQ(win::GetPixel(dc, 100, 40 + dots + 2), 0xFFFFFFu);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_DOT), 0); // dotted, one dot wide
    win::MoveToEx(dc, 10, 100, nullptr);
    ASSERT_TRUE(win::LineTo(dc, 200, 100));
    EXPECT_EQ(win::GetPixel(dc, 100, 102), 0xFFFFFFu);
    // Of the 160 pixels looked at, a solid line would colour all and a missing one none; the two
    // limits leave only a broken line.
    int red = 0;
    for (int x = 20; x < 180; ++x) red += win::GetPixel(dc, x, 100) == 0x0000FFu;
    EXPECT_GT(red, 20);
    EXPECT_LT(red, 150);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

// Device lengths in 0.1 mm: the virtual printer's A4 page.
TEST_F(SettingsTest, PrinterPageQueries) {
    const int32_t h = open(KB_KIND_PRINTER);
    EXPECT_NEAR(kbGetLong(h, KB_QUERY_PHYSICAL_WIDTH), 2100, 2);
    EXPECT_NEAR(kbGetLong(h, KB_QUERY_PHYSICAL_HEIGHT), 2970, 2);
    EXPECT_GE(kbGetLong(h, KB_QUERY_PRINTABLE_OFFSET_X), 0);
    EXPECT_GE(kbGetLong(h, KB_QUERY_PRINTABLE_OFFSET_Y), 0);
    // The query returns the low 32 bits of the device handle, so the expected value is cut the
    // same way.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_OUTPUT_DC),
              static_cast<int32_t>(reinterpret_cast<uintptr_t>(job(h).outputDc)));
}

// Direct mode draws what a hatching device can: textures become hatches,
// while 1000 stays solid.
TEST_F(SettingsTest, DirectModeFoldsTheBrush) {
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(setForm(h, form()), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_DIRECT_MODE, KB_DIRECT_ON), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_COLOUR, 0xFF0000), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE), 0);
    win::HDC dc = job(h).outputDc;
    // As in the brush test above, no pen and a size of 17 fill exactly the 16 by 16 pixels
    // checked.
    win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, KB_FILL_SOLID_ALIAS), 0);
    EXPECT_EQ(job(h).brushCode, 1000);
    ASSERT_TRUE(win::Rectangle(dc, 0, 0, 17, 17));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(win::GetPixel(dc, x, y), 0x0000FFu);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 220), 0); // horizontal lines
    ASSERT_TRUE(win::Rectangle(dc, 0, 0, 17, 17));
    // Horizontal lines make each row a single colour, so every pixel is compared with the first
    // one of its row.
    for (int y = 0; y < 16; ++y)
        for (int x = 1; x < 16; ++x) ASSERT_EQ(win::GetPixel(dc, x, y), win::GetPixel(dc, 0, y));
    // Both colours must occur: no text-coloured row would mean an empty brush, and 16 of them a
    // solid one.
    int lineRows = 0;
    for (int y = 0; y < 16; ++y) lineRows += win::GetPixel(dc, 0, y) == 0x0000FFu;
    EXPECT_GT(lineRows, 0);
    EXPECT_LT(lineRows, 16);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

// The free-text font comes back on every page, also in UTF-8 mode, where
// the stored face is already in the system code page.
TEST_F(SettingsTest, FontComesBackOnEveryPage) {
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(setForm(h, form()), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    ASSERT_EQ(
        kbSetFont(h, "\xef\xbc\xad\xef\xbc\xb3 \xe6\x98\x8e\xe6\x9c\x9d", 120, 0, 1, KB_FONT_NATURAL_WIDTH, 0),
        0);
    // Saved before the start as the reference for both pages. A second conversion from UTF-8 would
    // spoil it, since its first byte, 0x82, cannot begin a UTF-8 character.
    const std::string face(job(h).fontFace);
    EXPECT_EQ(face, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9"); // ＭＳ 明朝 in code page 932
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    EXPECT_EQ(std::string(job(h).fontFace), face);
    EXPECT_EQ(job(h).fontSize, 120);
    EXPECT_EQ(job(h).fontBold, 1);
    EXPECT_EQ(job(h).stringMode, 2);
    EXPECT_EQ(kbEndPage(h), 0);
    // With no page open this call opens the next one, and the font has to be put back there
    // without another kbSetFont.
    EXPECT_EQ(kbSetLong(h, KB_LONG_OUTLINE, KB_OUTLINE_ON), 0); // the next page
    EXPECT_EQ(std::string(job(h).fontFace), face);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

// PDF jobs hear of the brush as the fill code used (1000 is solid).
TEST_F(SettingsTest, PdfFillKindFollowsTheBrush) {
    const int32_t h = open(KB_KIND_PDF);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // Taken after kbStartDoc, so that the fill is read from the document now being written.
    PdfDocument *pdf = job(h).pdfDocument;
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, KB_FILL_SOLID_ALIAS), 0);
    EXPECT_EQ(pdfGetFillKind(pdf), 1);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 215), 0);
    EXPECT_EQ(pdfGetFillKind(pdf), 7);
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 0), 0);
    EXPECT_EQ(pdfGetFillKind(pdf), 0);
    EXPECT_EQ(kbSetLong(h, KB_LONG_DIRECT_MODE, KB_DIRECT_ON), 0); // never direct on PDF
    // The call is accepted, yet the field stays 0, so a return of 0 does not prove that direct
    // mode is on.
    EXPECT_EQ(job(h).directMode, 0);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

// A pen width given while a geometric style is kept still makes a pen.
TEST_F(SettingsTest, PenWidthWithAGeometricStyle) {
    const int32_t h = open(KB_KIND_BMP);
    ASSERT_EQ(setForm(h, form()), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_GEOMETRIC_DOT), 0);
    // A page is open, so the pen is made during this call. The width is below one dot, as 1 x 600
    // / 2540 is 0 at 600 dpi, and the call must still succeed and keep the style.
    EXPECT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 1), 0);
    EXPECT_EQ(job(h).currentPenWidth, 1);
    EXPECT_EQ(job(h).currentPenStyle, 12);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

// Monochrome PDF lines are black, not white.
TEST_F(SettingsTest, MonochromePdfLinesAreBlack) {
    const std::string out = path("mono.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    // Listed at once, so that tear-down closes the job if an assertion stops the test early.
    handles.push_back(h);
    ASSERT_EQ(setForm(h, form()), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_WIDTH, 300), 0); // 3 mm
    PdfDocument *pdf = job(h).pdfDocument;
    pdfBeginPath(pdf);
    // These coordinates are half points: 144 and 288 land at 72 and 144 points.
    pdfMoveTo(pdf, 144, 288);
    pdfLineTo(pdf, 1000, 288);
    pdfStrokePath(pdf);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    // The job is closed before another program reads its file. The handle then leaves the list, or
    // tear-down would close it a second time.
    ASSERT_EQ(kbClose(h), 0);
    handles.pop_back();
    // 72 dpi: the line runs at y = 144 points from the top, x 72 to 500.
    ASSERT_EQ(
        runCommand("pdftoppm -r 72 -gray -f 1 -l 1 -x 200 -y 140 -W 1 -H 9 '" + out + "' " + path("line")), 0);
    const std::string pgm = path("line-1.pgm");
    FILE *f = std::fopen(pgm.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<unsigned char> bytes(4096);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_GT(n, 9u);
    int darkest = 255;
    // The file ends with the nine grey values, one byte each, so they are read from the back
    // without parsing the header.
    for (size_t i = n - 9; i < n; ++i) darkest = std::min<int>(darkest, bytes[i]);
    // White lines would leave 255 here. The limit allows for some smoothing by the renderer.
    EXPECT_LT(darkest, 64);
}

} // namespace
