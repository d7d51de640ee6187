// Free text: units and folder paths, kbSetFont's fonts, kbExtDrawText's fit
// and placement, kbDrawText's argument checks, on page-image and PDF jobs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_folders.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/units.h"
#include "draw/dc_attributes.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/cp932_text.h"
#include "support/job_devices_fixture.h"
#include "text/font_export.h"
#include "text/text_export.h"

namespace {

// The face name as CP932 bytes, the form in which the narrow-string calls receive it. The tests
// expect the device context to resolve it to IPAMincho.
const std::string MINCHO = cp932Of(u"ＭＳ 明朝");

TEST(FreeTextUnits, ConversionsRoundAsDocumented) {
    // The rows pin each conversion's own rounding, so they are not interchangeable. 1440 twips
    // give 254 tenths of a millimetre but -1440 give -253, which is what adding a half and then
    // truncating towards zero yields. twipsToDots only truncates: 1439 * 600 / 1440 is 599.58 and
    // gives 599, with -599 for the negative. A resolution of 0 gives 0 instead of dividing, and
    // 2000000000 twips, about 3.5 thousand million hundredths, stop at the largest int32_t.
    struct Case {
        int32_t got, expect;
    } cases[] = {
        {twipsToTenthMm(1440), 254},
        {twipsToTenthMm(1), 0},
        {twipsToTenthMm(0), 0},
        {twipsToTenthMm(-1440), -253},
        {twipsToHundredthMm(1440), 2540},
        {twipsToHundredthMm(0), 0},
        {twipsToHundredthMm(1), 1},
        {dotsToHundredthMm(300, 300), 2544},
        {dotsToHundredthMm(0, 300), 0},
        {dotsToHundredthMm(600, 600), 2542},
        {dotsToHundredthMm(5, 0), 0},
        {twipsToDots(1440, 600), 600},
        {twipsToDots(1439, 600), 599},
        {twipsToDots(-1439, 600), -599},
        {twipsToHundredthMm(2000000000), 2147483647},
    };
    // The index is printed on failure because the rows carry no name.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expect) << i;
}

// Fixture for the tests that need a real job: create opens one and remembers its handle, startPage
// takes it as far as an open page, and TearDown closes whatever was opened.
class FreeTextJob : public JobDevicesTest {
protected:
    FreeTextJob() : JobDevicesTest("kbfont") {}
    // Jobs are closed before the base class tears down, because image jobs were created on the
    // printerDc that the fixture inherits.
    void TearDown() override {
        for (int32_t h : jobs) kbClose(h);
        JobDevicesTest::TearDown();
    }
    // A PDF job gets its page size, 100 x 50 mm in hundredths of a millimetre, and its output path
    // here. Other kinds get the printer device context and no size, so they need setPaper later.
    // The number of jobs so far goes into the file name, which keeps the outputs of one test
    // apart.
    int32_t create(int32_t kind) {
        const std::string out = (dir / ("out" + std::to_string(jobs.size()) + ".pdf")).string();
        const int32_t h = kind == KB_KIND_PDF
                              ? kbCreate(kind, 0, 0, 0, 10000, 5000, out.c_str())
                              : kbCreate(kind, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        // This check does not stop the test. A failed handle is still returned, but it is not
        // stored, so TearDown will not try to close it.
        EXPECT_GT(h, 0);
        if (h > 0) jobs.push_back(h);
        return h;
    }
    // Page images take their size from the form: 100 x 50 mm.
    static void setPaper(int32_t h) {
        JobContext *job = lookupJobContext(h);
        // The sizes are in twips: 100 mm / 25.4 * 1440 is 5669 and 50 mm gives 2835. They are
        // copied bytewise to their offsets in sectionInfo, and this has to happen before the page
        // is opened.
        const int32_t paper[2] = {5669, 2835};
        std::memcpy(job->formLayouts[0].sectionInfo + form::SI_PAPER_WIDTH, &paper[0], 4);
        std::memcpy(job->formLayouts[0].sectionInfo + form::SI_PAPER_HEIGHT, &paper[1], 4);
    }
    void startPage(int32_t h, int32_t kind) {
        setPaper(h);
        const std::string out = (dir / ("page" + std::to_string(h) + ".png")).string();
        // An image job names its output file here, while a PDF job passes null because kbCreate
        // already had the path. A failed ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_EQ(kbStartDoc(h, "doc", kind == KB_KIND_PDF ? nullptr : out.c_str()), 0);
        ASSERT_EQ(beginPageIfNeeded(h), 0);
    }
    // Returns the face the device context really uses, which can differ from the requested name:
    // Arial comes back as Liberation Sans.
    static std::string faceOf(win::HDC dc) {
        char buf[64] = {};
        win::GetTextFaceA(dc, sizeof buf, buf);
        return buf;
    }
    std::vector<int32_t> jobs;
};

TEST_F(FreeTextJob, MakePathInFolderTakesTheBaseName) {
    const int32_t h = create(KB_KIND_PNG);
    JobContext *job = lookupJobContext(h);
    char path[FOLDER_PATH_SIZE] = {};
    // The folder fields are still empty in a new job, so this call has to come before they are
    // filled below.
    EXPECT_EQ(makePathInFolder(h, FOLDER_IMAGES, "logo.bmp", path), -1); // no folder set
    std::strcpy(job->imageFolder, "/srv/images");
    std::strcpy(job->formFolder, "/srv/forms");
    // The rows show which folder is picked, FOLDER_IMAGES giving the image folder and 0 or 2 the
    // form folder, and where the base name starts: after the last backslash, slash or colon. The
    // folder and the name are joined by a backslash even when the folder uses slashes.
    struct Case {
        int32_t which;
        std::string name, expect;
    } cases[] = {
        {FOLDER_IMAGES, "logo.bmp", "/srv/images\\logo.bmp"},
        {0, "C:\\data\\forms\\bill.frm", "/srv/forms\\bill.frm"},
        {FOLDER_IMAGES, "/home/user/logo.png", "/srv/images\\logo.png"},
        {2, "D:bill.frm", "/srv/forms\\bill.frm"},
        // 0x95 0x5C is one double-byte character, not a separator.
        {FOLDER_IMAGES, "sub\\x\x95\x5C.bmp", "/srv/images\\x\x95\x5C.bmp"},
        {FOLDER_IMAGES,
         "\x95\x5C"
         "a.bmp",
         "/srv/images\\\x95\x5C"
         "a.bmp"},
        {FOLDER_IMAGES, "\\a", "/srv/images\\\\a"}, // the first byte never ends the folder
    };
    for (const Case &c : cases) {
        ASSERT_EQ(makePathInFolder(h, c.which, c.name.c_str(), path), 0) << c.name;
        EXPECT_EQ(std::string(path), c.expect);
    }
    // With the folder "/srv/images" this would come to 11 + 1 + 257 = 269 characters.
    EXPECT_EQ(makePathInFolder(h, 1, std::string(257, 'a').c_str(), path), -2);
    std::strcpy(job->imageFolder, "/i");
    // The longest path that fits: 2 + 1 + 256 = 259 characters, and the terminator makes 260,
    // which is MAX_PATH.
    ASSERT_EQ(makePathInFolder(h, 1, std::string(256, 'a').c_str(), path), 0);
    EXPECT_EQ(std::strlen(path), 2 + 1 + 256u);
    // A folder and a name that together pass MAX_PATH are refused, not overrun.
    EXPECT_EQ(makePathInFolder(h, 1, std::string(257 - 2, 'a').c_str(), path), 0);
    std::strcpy(job->imageFolder, "/im");
    // Here 3 + 1 + 257 = 261 characters, already too many without the terminator.
    EXPECT_EQ(makePathInFolder(h, 1, std::string(257, 'a').c_str(), path), -2);
    // Fills the folder field up to its last byte, which is left as the terminator, so that a name
    // of moderate length is refused because of the folder.
    std::memset(job->imageFolder, 'f', PATH_FIELD_SIZE - 1);
    EXPECT_EQ(makePathInFolder(h, 1, std::string(200, 'a').c_str(), path), -2);
}

TEST_F(FreeTextJob, SetFontChecksItsArguments) {
    const int32_t h = create(KB_KIND_PNG);
    // The accepted rows touch the limits and each refused row breaks just one of them: size 1 to
    // 2000, width 1 to 1000, angle 0 to 359, italic and bold 0 or 1.
    struct Case {
        int32_t size, italic, bold, width, angle, expect;
    } cases[] = {
        {100, 0, 0, 100, 0, 0},
        {2001, 0, 0, 100, 0, KB_ERR_BAD_ARGUMENT},
        {0, 0, 0, 100, 0, KB_ERR_BAD_ARGUMENT},
        {2000, 1, 1, 1000, 359, 0},
        {100, 0, 0, 0, 0, KB_ERR_BAD_ARGUMENT},
        {100, 0, 0, 1001, 0, KB_ERR_BAD_ARGUMENT},
        {100, 0, 0, 100, 360, KB_ERR_BAD_ARGUMENT},
        {100, 0, 0, 100, -1, KB_ERR_BAD_ARGUMENT},
        {100, 2, 0, 100, 0, KB_ERR_BAD_ARGUMENT},
        {100, 0, -1, 100, 0, KB_ERR_BAD_ARGUMENT},
        {1, 0, 0, 1, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kbSetFont(h, MINCHO.c_str(), c.size, c.italic, c.bold, c.width, c.angle), c.expect)
            << c.size << " " << c.italic << " " << c.bold << " " << c.width << " " << c.angle;
    EXPECT_EQ(kbSetFont(h, std::string(129, 'a').c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0),
              KB_ERR_BAD_ARGUMENT);
    // The stored face holds 33 bytes: longer faces are refused, not cut.
    EXPECT_EQ(kbSetFont(h, std::string(34, 'a').c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0),
              KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFont(h, std::string(33, 'a').c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    // Reading the face back as a C string also shows that a terminator follows the 33 stored
    // bytes.
    EXPECT_EQ(std::string(lookupJobContext(h)->fontFace), std::string(33, 'a'));
    EXPECT_EQ(kbSetFont(h, nullptr, 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetFont(987654, MINCHO.c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), KB_ERR_BAD_HANDLE);
}

TEST_F(FreeTextJob, SetFontBeforeThePageOnlyStoresTheSettings) {
    const int32_t h = create(KB_KIND_PNG);
    JobContext *job = lookupJobContext(h);
    // Size, width and angle get different values so that a mix-up between the stored fields would
    // show. The leading "@" stays in the stored face and also sets verticalFaceFlag.
    ASSERT_EQ(kbSetFont(h, ("@" + MINCHO).c_str(), 120, 1, 1, 80, 90), 0);
    EXPECT_EQ(std::string(job->fontFace), "@" + MINCHO);
    EXPECT_EQ(job->fontSize, 120);
    EXPECT_EQ(job->fontItalic, 1);
    EXPECT_EQ(job->fontBold, 1);
    EXPECT_EQ(job->fontWidth, 80);
    EXPECT_EQ(job->fontAngle, 90);
    EXPECT_EQ(job->verticalFaceFlag, 1);
    // No measuring font exists yet, since fonts are made only once a page is open.
    EXPECT_EQ(job->textContext.measureFont, nullptr);
    // The page opening makes them from the stored settings.
    startPage(h, KB_KIND_PNG);
    ASSERT_NE(job->textContext.outputFont, nullptr);
    EXPECT_EQ(win::GetCurrentObject(job->outputDc, win::OBJ_FONT), job->textContext.outputFont);
    EXPECT_EQ(faceOf(job->outputDc), "@IPAMincho");
}

TEST_F(FreeTextJob, SetFontOnAPageMakesItsThreeFonts) {
    // Each mode gets a job of its own, and the mode is set after the page opens but before
    // kbSetFont, so that the fonts measured below are made under it.
    for (int32_t mode : {1, 0}) {
        const int32_t h = create(KB_KIND_PNG);
        startPage(h, KB_KIND_PNG);
        JobContext *job = lookupJobContext(h);
        job->multibyteFontMode = mode;
        ASSERT_EQ(kbSetFont(h, MINCHO.c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 30), 0);
        // A reference, not a copy: the later checks see the handles as the second kbSetFont and
        // kbEndPage change them.
        TextContext &tc = job->textContext;
        ASSERT_NE(tc.measureFont, nullptr);
        ASSERT_NE(tc.outputFont, nullptr);
        EXPECT_EQ(win::GetCurrentObject(job->outputDc, win::OBJ_FONT), tc.outputFont);
        // A job may have no reference device context, and then there is no selection to check.
        if (job->referenceDc) {
            EXPECT_EQ(win::GetCurrentObject(job->referenceDc, win::OBJ_FONT), tc.measureFont);
        }
        EXPECT_EQ(faceOf(job->outputDc), "IPAMincho");
        // 10 pt: 200 hundredths of a twip per 0.1 pt over the output's units per dot.
        win::TEXTMETRICA tm{};
        ASSERT_TRUE(win::GetTextMetricsA(job->outputDc, &tm));
        // Size 100 is 10 pt, or 20000 hundredths of a twip. The division truncates before the zoom
        // is applied, so the order matters: with 240 units per dot it gives 83 dots, and a zoom of
        // 100 leaves 83.
        const int32_t v = 100 * 200 / job->outputUnitsPerDot;
        EXPECT_EQ(tm.tmHeight, v * job->zoom / 100) << mode;
        // The measuring font is 32 times finer per 0.1 pt; the upright one sits in memoryDc.
        ASSERT_NE(job->memoryDcFont, nullptr);
        EXPECT_EQ(win::GetCurrentObject(job->memoryDc, win::OBJ_FONT), job->memoryDcFont);
        win::TEXTMETRICA mtm{};
        ASSERT_TRUE(win::GetTextMetricsA(job->memoryDc, &mtm));
        const int32_t t = 100 * 200 / job->referenceUnitsPerDot;
        // Each division truncates in turn, so the expected value must be computed in this order.
        // With 240 units per dot and 600 dpi, t is 83 and the factor 3840, which makes a height of
        // 83 * 3840 / 100 = 3187.
        EXPECT_EQ(mtm.tmHeight, t * (2304000 / job->referenceDpi) / 100) << mode;
        // The width is the half width (truncated first) times the width factor;
        // the face's natural width ratio is 1000, so both modes agree.
        const int32_t r = 2304000 / job->referenceDpi;
        // With the same figures the half width is 83 / 2 = 41, and 41 * 3840 / 100 gives 1574. One
        // unit of difference is allowed for the font's own rounding.
        EXPECT_NEAR(mtm.tmAveCharWidth, (t / 2) * r / 100, 1) << mode;
        // A second call replaces the fonts; a refused face leaves the old ones.
        const win::HFONT before = tc.outputFont;
        ASSERT_EQ(kbSetFont(h, "Arial", 200, 0, 1, KB_FONT_NATURAL_WIDTH, 0), 0);
        EXPECT_NE(tc.outputFont, before);
        // GetObjectType returns 0 for a handle that is no longer valid, which shows that the
        // replaced font was deleted and not merely deselected.
        EXPECT_EQ(win::GetObjectType(before), 0u);
        EXPECT_EQ(faceOf(job->outputDc), "Liberation Sans");
        ASSERT_EQ(kbEndPage(h), 0);
        // Ending the page gives up the output font, so the handle must not be used after it.
        EXPECT_EQ(tc.outputFont, nullptr);
    }
}

TEST(FontWidthRatio, IsAThousandForHalfWidthFaces) {
    // 1000 is the neutral ratio, on which the width check of SetFontOnAPageMakesItsThreeFonts
    // relies. The call also works without a device context.
    EXPECT_EQ(fontWidthRatio(nullptr, MINCHO.c_str()), 1000);
    const int32_t arial = fontWidthRatio(nullptr, "Arial");
    EXPECT_GT(arial, 1000); // its W is wider than the average letter
    EXPECT_LT(arial, 2000);
}

TEST_F(FreeTextJob, ExtDrawTextChecksItsArguments) {
    const int32_t h = create(KB_KIND_PNG);
    // No document is started, so these errors have to come from the argument checks and not from
    // drawing. The right edge must lie beyond the left one, the alignment runs from 0 to 2, and
    // the text must be neither null nor empty.
    struct Case {
        int32_t x1, x2, align;
        const char *text;
        int32_t expect;
    } cases[] = {
        {1000, 1000, 0, "abc", KB_ERR_BAD_ARGUMENT}, {1000, 900, 0, "abc", KB_ERR_BAD_ARGUMENT},
        {0, 1000, 3, "abc", KB_ERR_BAD_ARGUMENT},    {0, 1000, -1, "abc", KB_ERR_BAD_ARGUMENT},
        {0, 1000, 0, "", KB_ERR_BAD_ARGUMENT},       {0, 1000, 0, nullptr, KB_ERR_BAD_ARGUMENT},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kbExtDrawText(h, c.x1, 0, c.x2, 500, c.align, 200, 50, c.text), c.expect) << c.x2 << c.align;
    EXPECT_EQ(kbExtDrawText(987654, 0, 0, 100, 100, KB_FIT_LEFT, 200, 50, "abc"), KB_ERR_BAD_HANDLE);
    // Before the document: the page cannot be opened.
    EXPECT_LT(kbExtDrawText(h, 0, 0, 1000, 500, KB_FIT_LEFT, 200, 50, "abc"), 0);
}

// Box of the non-white pixels of the job's page bitmap.
win::RECT inkBox(win::HDC dc, int w, int h) {
    // Starts inverted, so a blank page leaves right below left, which the caller tests for. Right
    // and bottom are exclusive: a single dark pixel at x = 5 gives left 5 and right 6.
    win::RECT b{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (win::GetPixel(dc, x, y) == win::RGB(255, 255, 255)) continue;
            b.left = std::min<win::LONG>(b.left, x);
            b.top = std::min<win::LONG>(b.top, y);
            b.right = std::max<win::LONG>(b.right, x + 1);
            b.bottom = std::max<win::LONG>(b.bottom, y + 1);
        }
    return b;
}

TEST_F(FreeTextJob, ExtDrawTextFitsTheLineAndAlignsIt) {
    // The values are 0 for left, 1 for right and 2 for centred, and each is drawn on a fresh page
    // so that the ink of one cannot widen the box of another.
    for (int32_t align : {0, 1, 2}) {
        const int32_t h = create(KB_KIND_PNG);
        startPage(h, KB_KIND_PNG);
        JobContext *job = lookupJobContext(h);
        ASSERT_EQ(kbSetFont(h, "Arial", 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        const int64_t dpi = job->outputDpi, zoom = job->zoom;
        // A box 60 mm wide and 10 mm high at (20 mm, 10 mm).
        ASSERT_EQ(kbExtDrawText(h, 2000, 1000, 8000, 2000, align, 200, 50, "Total 1,234"), 0);
        const int w = job->outputBitmapWidth, hgt = job->outputBitmapHeight;
        ASSERT_GT(w, 0);
        win::RECT ink = inkBox(job->outputDc, w, hgt);
        ASSERT_GT(ink.right, ink.left) << "nothing drawn";
        // Placed like every form position: zoom, then the output resolution.
        const int left = static_cast<int>(zoom * (2000 * 1000 / 1763) / 100 * dpi / 1440);
        const int right = static_cast<int>(zoom * (8000 * 1000 / 1763) / 100 * dpi / 1440);
        const int slack = static_cast<int>((right - left) / 40 + 2); // side bearings
        if (align == 0) {
            EXPECT_NEAR(ink.left, left, slack);
        }
        if (align == 1) {
            EXPECT_NEAR(ink.right, right, slack);
        }
        if (align == 2) {
            EXPECT_NEAR((ink.left + ink.right) / 2, (left + right) / 2, slack);
        }
        // The lower bound shows that the line is fitted to the box and not just placed in it: for
        // a box of 1418 dots the ink must be wider than 1063. The upper bound keeps it from
        // running over.
        EXPECT_GT(ink.right - ink.left, (right - left) * 3 / 4) << align;
        EXPECT_LE(ink.right - ink.left, right - left + slack) << align;
        // The fitted font is gone again; the free-text font is back.
        EXPECT_EQ(win::GetCurrentObject(job->outputDc, win::OBJ_FONT), job->textContext.outputFont);
    }
}

TEST_F(FreeTextJob, ExtDrawTextRefusesABoxWithoutRoom) {
    const int32_t h = create(KB_KIND_PNG);
    startPage(h, KB_KIND_PNG);
    ASSERT_EQ(kbSetFont(h, "Arial", 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    // Less than one dot per byte of text.
    EXPECT_EQ(kbExtDrawText(h, 0, 0, 5, 1000, KB_FIT_LEFT, 200, 50, "a long line of text"), ERR_FONT);
}

TEST_F(FreeTextJob, ExtDrawTextOnAPdfJob) {
    const int32_t h = create(KB_KIND_PDF);
    startPage(h, KB_KIND_PDF);
    ASSERT_EQ(kbSetFont(h, MINCHO.c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    EXPECT_EQ(kbExtDrawText(h, 2000, 1000, 8000, 2000, KB_FIT_CENTER, 200, 50, cp932Of(u"合計金額").c_str()),
              0);
    // A box 0.01 mm wide is refused on a PDF job with the same error as on a page image.
    EXPECT_EQ(kbExtDrawText(h, 2000, 1000, 2001, 2000, KB_FIT_CENTER, 200, 50, "too long for the box"),
              ERR_FONT);
}

TEST_F(FreeTextJob, DrawTextChecksItsArguments) {
    for (int32_t kind : {KB_KIND_PNG, KB_KIND_PDF}) {
        const int32_t h = create(kind);
        startPage(h, kind);
        // A PDF page shows text only in a face it was given (else -125).
        ASSERT_EQ(kbSetFont(h, MINCHO.c_str(), 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        // The second row takes every option at its highest accepted value: alignment and direction
        // 3, line mode 2, the two switches 1. Each refused row puts a single option out of range.
        struct Case {
            int32_t align, direction, lineMode, kinsoku, wordWrap, expect;
        } cases[] = {
            {0, 0, 0, 0, 0, 0},
            {3, 3, 2, 1, 1, 0},
            {4, 0, 0, 0, 0, KB_ERR_BAD_ARGUMENT},
            {0, 4, 0, 0, 0, KB_ERR_BAD_ARGUMENT},
            {0, 0, 3, 0, 0, KB_ERR_BAD_ARGUMENT},
            {0, 0, 0, 2, 0, KB_ERR_BAD_ARGUMENT},
            {0, 0, 0, 0, 2, KB_ERR_BAD_ARGUMENT},
            {-1, 0, 0, 0, 0, KB_ERR_BAD_ARGUMENT},
        };
        for (const Case &c : cases) {
            EXPECT_EQ(kbDrawText(h, 0, 0, 5000, 2000, 0, 0, c.align, c.direction, c.lineMode, c.kinsoku,
                                 c.wordWrap, "text"),
                      c.expect);
            // The wide call must give the same result for each row. The cast is needed because
            // char16_t and uint16_t are distinct types, though both hold 16-bit units here.
            EXPECT_EQ(kbDrawTextW(h, 0, 0, 5000, 2000, 0, 0, c.align, c.direction, c.lineMode, c.kinsoku,
                                  c.wordWrap, reinterpret_cast<const uint16_t *>(u"text")),
                      c.expect);
        }
        EXPECT_EQ(kbDrawText(h, 0, 0, 5000, 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, nullptr),
                  KB_ERR_BAD_ARGUMENT);
        EXPECT_EQ(kbDrawText(987654, 0, 0, 5000, 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "text"),
                  KB_ERR_BAD_HANDLE);
        // UTF-8 mode takes the UTF-16 path with the same checks.
        lookupJobContext(h)->stringMode = 2;
        EXPECT_EQ(kbDrawText(h, 0, 0, 5000, 2000, 0, 0, KB_ALIGN_START, 4, KB_LINES_FROM_NEAR_EDGE,
                             KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "\xE5\x90\x88"),
                  KB_ERR_BAD_ARGUMENT);
        EXPECT_EQ(kbDrawText(h, 0, 0, 5000, 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "\xE5\x90\x88"),
                  0);
    }
}

TEST_F(FreeTextJob, PageAttributesAreSavedAndRestored) {
    for (int32_t kind : {KB_KIND_PNG, KB_KIND_PDF}) {
        const int32_t h = create(kind);
        startPage(h, kind);
        JobContext *job = lookupJobContext(h);
        // PDF jobs keep their drawing state on the page bitmap.
        const win::HDC st = kind == KB_KIND_PDF ? job->pageBitmapDc : job->outputDc;
        ASSERT_NE(st, nullptr);
        // The page start set the defaults; take them off and set our own state.
        EXPECT_EQ(win::GetBkMode(st), win::TRANSPARENT) << kind;
        EXPECT_EQ(faceOf(st), "IPAMincho") << kind; // the default font
        // Opening the page has already saved the attributes once. That save is undone first, so
        // that the pair tested below starts from the state set here.
        ASSERT_EQ(restoreDcAttributes(h), 0);
        // On an image job both entries are the same device context; on a PDF job the output and
        // the page bitmap each get the state.
        for (win::HDC dc : {job->outputDc, st}) {
            win::SetBkMode(dc, win::OPAQUE);
            win::SetTextColor(dc, win::RGB(1, 2, 3));
            win::SetBkColor(dc, win::RGB(4, 5, 6));
        }
        // The negative height asks for a character height of 20 instead of a cell height.
        win::HFONT mine = win::CreateFontA(-20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        win::HPEN pen = win::CreatePen(win::PS_DASH, 1, win::RGB(9, 9, 9));
        win::HGDIOBJ oldFont = win::SelectObject(st, mine);
        win::HGDIOBJ oldPen = win::SelectObject(st, pen);
        // Saving does two things: it remembers the current state and puts the page defaults in its
        // place, which the next checks look for.
        ASSERT_EQ(saveDcAttributes(h), 0);
        EXPECT_EQ(win::GetBkMode(st), win::TRANSPARENT);
        EXPECT_EQ(win::GetTextColor(st), win::RGB(0, 0, 0));
        EXPECT_EQ(win::GetBkColor(st), win::RGB(255, 255, 255));
        EXPECT_EQ(faceOf(st), "IPAMincho");
        EXPECT_NE(win::GetCurrentObject(st, win::OBJ_PEN), pen);
        ASSERT_EQ(restoreDcAttributes(h), 0);
        EXPECT_EQ(win::GetBkMode(st), win::OPAQUE) << kind;
        EXPECT_EQ(win::GetTextColor(st), win::RGB(1, 2, 3));
        EXPECT_EQ(win::GetBkColor(st), win::RGB(4, 5, 6));
        // Comparing handles shows that the very same font and pen are selected again, not equal
        // copies.
        EXPECT_EQ(win::GetCurrentObject(st, win::OBJ_FONT), mine);
        EXPECT_EQ(win::GetCurrentObject(st, win::OBJ_PEN), pen);
        EXPECT_EQ(job->textContext.measureFont, nullptr);
        // The earlier objects go back in first, because a font or pen must not be deleted while it
        // is selected into a device context.
        win::SelectObject(st, oldFont);
        win::SelectObject(st, oldPen);
        win::DeleteObject(mine);
        win::DeleteObject(pen);
        // Saves again to bring the page back to the state its opening left, so that kbEndPage
        // finds a saved set of attributes.
        ASSERT_EQ(saveDcAttributes(h), 0);
        EXPECT_EQ(kbEndPage(h), 0);
    }
}

} // namespace
