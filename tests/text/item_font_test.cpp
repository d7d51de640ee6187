// Item fonts: the measuring, upright measuring and output fonts of a text
// item, read back from the font layer, and the descriptions the job keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "draw/item_pen.h"
#include "draw/rotation.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "text/item_font.h"
#include "text/line_break.h"
#include "text/text_pens.h"
#include "text_test_support.h"

namespace {

// One row for fontTable(). The name is kept as UTF-16 and turned into Shift-JIS bytes there;
// outline is an int16_t because its two bytes are copied straight into the entry's flag field.
struct Face {
    std::u16string name;
    uint8_t charset;
    int16_t outline;
};

// Font table entries as a form stores them, placed by index.
std::vector<uint8_t> fontTable(const std::vector<Face> &faces) {
    // The vector starts as zeros, so bytes of an entry that are not written below, such as the
    // tail of a short face name, read as 0.
    std::vector<uint8_t> table(faces.size() * form::FONT_ENTRY_SIZE);
    for (size_t i = 0; i < faces.size(); ++i) {
        uint8_t *p = table.data() + i * form::FONT_ENTRY_SIZE;
        const std::string face = sjis(faces[i].name);
        const int16_t index = static_cast<int16_t>(i);
        // Counted in bytes after the Shift-JIS conversion, so a full-width character adds two. The
        // full length is stored even when the copy below is cut to FONT_FACE_SIZE, so a reader has
        // to limit the length itself.
        const int16_t length = static_cast<int16_t>(face.size());
        std::memcpy(p + form::FONT_INDEX, &index, 2);
        std::memcpy(p + form::FONT_FLAG, &faces[i].outline, 2);
        std::memcpy(p + form::FONT_FACE_LENGTH, &length, 2);
        std::memcpy(p + form::FONT_FACE, face.data(), std::min<size_t>(face.size(), form::FONT_FACE_SIZE));
        p[form::FONT_PITCH_FAMILY] = 0x11;
        p[form::FONT_CHARSET] = faces[i].charset;
    }
    return table;
}

// Positions of the faces in the table built by SetUp. The order here and the order there must stay
// the same, as the tests use these values as font indexes.
enum { MINCHO, VERTICAL_MINCHO, ARIAL, BARCODE, LONG_FACE };

// Gives a test an open PDF job with a five-entry font table, a 600 dpi text context and a separate
// memory DC, probeDc, on which fonts are examined without touching the job's own DCs.
class ItemFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        screenDc = win::GetDC(nullptr);
        handle = kbCreate(KB_KIND_PDF, 0, 0, reinterpret_cast<KBHDC>(screenDc), 0, 0, nullptr);
        ASSERT_GT(handle, 0);
        job = lookupJobContext(handle);
        ASSERT_NE(job, nullptr);
        table = fontTable({{u"ＭＳ 明朝", 128, 0},
                           {u"@ＭＳ 明朝", 128, 0},
                           {u"Arial", 0, 1},
                           {u"CN-EAN128S", 0, 0},
                           {std::u16string(34, u'A'), 0, 0}});
        // The job gets a bare pointer into the vector, so table is a member that lives as long as
        // the fixture and must not be resized while the job is open.
        job->fontTable = table.data();
        job->fontTableEntries = 5;
        job->multibyteFontMode = 1;
        // Measure and draw at 600 dpi, at 100 %.
        TextContext &tc = job->textContext;
        // With 240 units per dot, a font height in dots is size x 2 x scale / 240. Size 400 at
        // scale 100 gives 333, and at the measuring factor 3840 it gives 12800.
        tc.measureDpi = 600;
        tc.measureUnitsPerDot = 240;
        tc.outputUnitsPerDot = 240;
        tc.zoom = 100;
        probeDc = win::CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        TextContext &tc = job->textContext;
        if (tc.measureFont) win::DeleteObject(tc.measureFont);
        if (tc.outputFont) win::DeleteObject(tc.outputFont);
        // Both handles are cleared once deleted, and the table pointer below is dropped too, so
        // that kbClose runs on a job that refers neither to dead fonts nor to test memory.
        tc.measureFont = tc.outputFont = nullptr;
        job->fontTable = nullptr;
        job->fontTableEntries = 0;
        win::DeleteDC(probeDc);
        kbClose(handle); // a PDF job without a document has nothing to write
        win::ReleaseDC(nullptr, screenDc);
    }

    // Reads the metrics of the font as GDI realised it. The previous font is selected again before
    // returning, so the caller can delete the font it passed in.
    win::TEXTMETRICA metrics(win::HFONT font) {
        win::TEXTMETRICA tm{};
        win::HGDIOBJ old = win::SelectObject(probeDc, font);
        EXPECT_TRUE(win::GetTextMetricsA(probeDc, &tm));
        win::SelectObject(probeDc, old);
        return tm;
    }
    // Returns the name of the face GDI really chose, which may differ from the one asked for. A
    // leading '@' marks a face with glyphs turned for vertical writing.
    std::string face(win::HFONT font) {
        char name[64] = {};
        win::HGDIOBJ old = win::SelectObject(probeDc, font);
        win::GetTextFaceA(probeDc, sizeof name, name);
        win::SelectObject(probeDc, old);
        return name;
    }
    // The font description last recorded by the job, that is, what was requested and not what GDI
    // mapped it to. Another font creation overwrites it, so read it right after the call under
    // test.
    win::LOGFONTA lastLogFont() const {
        win::LOGFONTA lf;
        std::memcpy(&lf, job->lastLogFont, sizeof lf);
        return lf;
    }

    win::HDC screenDc = nullptr;
    win::HDC probeDc = nullptr;
    int32_t handle = 0;
    JobContext *job = nullptr;
    std::vector<uint8_t> table;
};

// The factor halves as the size grows: 3840 up to 500, 1920 from 501, and 960 at 1001. A
// resolution of 0 gives 0.
TEST(ItemFontRules, MeasuringFactorBySize) {
    EXPECT_EQ(measuringFactor(400, 600), 3840);
    EXPECT_EQ(measuringFactor(500, 600), 3840);
    EXPECT_EQ(measuringFactor(501, 600), 1920);
    EXPECT_EQ(measuringFactor(1001, 600), 960);
    EXPECT_EQ(measuringFactor(400, 0), 0);
}

// 40 pt at 600 dpi: the measuring font is 400 x 32 sixteenths of a twip
// high; the output font is the size in dots.
TEST_F(ItemFontTest, ThreeFontsOfAnUprightItem) {
    TextAttributes a = horizontalAttributes();
    a.size = 400;
    a.fontIndex = MINCHO;
    a.angle = 30;
    ASSERT_EQ(makeItemFontSet(handle, a, false), 0);
    const TextContext &tc = job->textContext;
    ASSERT_NE(tc.measureFont, nullptr);
    ASSERT_NE(tc.outputFont, nullptr);
    const win::TEXTMETRICA measure = metrics(tc.measureFont);
    EXPECT_EQ(measure.tmHeight, 12800);
    // Half of the height, because a half-width character of this face is half as wide as it is
    // high. The tolerance of 1 allows for rounding in the font mapper.
    EXPECT_NEAR(measure.tmAveCharWidth, 6400, 1);
    const win::TEXTMETRICA output = metrics(tc.outputFont);
    EXPECT_EQ(output.tmHeight, 333);
    EXPECT_NEAR(output.tmAveCharWidth, 166, 1);
    ASSERT_NE(job->memoryDcFont, nullptr);
    win::TEXTMETRICA upright{};
    // Read from the job's memory DC without selecting anything first, so this also checks that the
    // upright font was left selected there.
    ASSERT_TRUE(win::GetTextMetricsA(job->memoryDc, &upright));
    EXPECT_EQ(upright.tmHeight, 12800);
    // The angle turns the measuring and output fonts, not the upright one.
    for (auto [font, escapement] :
         {std::pair{tc.measureFont, 300}, {tc.outputFont, 300}, {job->memoryDcFont, 0}}) {
        win::LOGFONTA lf{};
        ASSERT_EQ(win::GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfEscapement, escapement);
    }
    EXPECT_NE(face(tc.measureFont)[0], '@');
    EXPECT_EQ(tc.verticalFace, 0);
    EXPECT_EQ(job->verticalFaceFlag, 0);
    // These are the values the set was built from. They are stored so that a later call can tell
    // whether the item still needs the same fonts.
    EXPECT_EQ(job->itemDrawState.fontIndex, MINCHO);
    EXPECT_EQ(job->itemDrawState.fontSize, 400);
    EXPECT_EQ(job->itemDrawState.fontAngle, 30);
}

TEST_F(ItemFontTest, VerticalFaceAndNaturalWidthOfOtherCharsets) {
    TextAttributes a = horizontalAttributes();
    a.size = 120;
    a.fontIndex = VERTICAL_MINCHO;
    a.direction = 1;
    ASSERT_EQ(makeItemFontSet(handle, a, false), 0);
    EXPECT_EQ(job->textContext.verticalFace, 1);
    EXPECT_EQ(job->verticalFaceFlag, 1);
    EXPECT_EQ(face(job->textContext.outputFont)[0], '@');

    // Another character set at 100 % keeps the face's own width.
    a.fontIndex = ARIAL;
    ASSERT_EQ(makeItemFontSet(handle, a, false), 0);
    // The direction is still 1 here, so the flag going back to 0 shows that it follows the chosen
    // face and not the direction of the item.
    EXPECT_EQ(job->textContext.verticalFace, 0);
    // Height 100 is 12 pt at 600 dpi (120 x 200 / 240). Width 0 asks GDI for the natural width of
    // the face, which gives the value to compare with.
    win::HFONT natural = win::CreateFontA(100, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "Arial");
    EXPECT_EQ(metrics(job->textContext.outputFont).tmAveCharWidth, metrics(natural).tmAveCharWidth);
    win::DeleteObject(natural);
}

TEST_F(ItemFontTest, EscapementsOfVersion2Fonts) {
    TextAttributes a = horizontalAttributes();
    a.fontIndex = MINCHO;
    struct Case {
        int16_t angle;
        int32_t upright, vertical, escapement;
    };
    // Escapements are in tenths of a degree. Upright forces 0. Vertical adds 90 degrees and wraps
    // at 360: 269 gives 359 and so 3590, 270 gives 0, and 300 gives 390 - 360 = 30 and so 300.
    const Case cases[] = {
        {0, 0, 0, 0},      {30, 0, 0, 300}, {30, 1, 0, 0},    {0, 0, 1, 900},
        {269, 0, 1, 3590}, {270, 0, 1, 0},  {300, 0, 1, 300}, {300, 1, 1, 0},
    };
    for (const Case &c : cases) {
        a.angle = c.angle;
        win::HFONT font = nullptr;
        // Starts at -1 so that the 0 expected below proves the call wrote it. The rows with
        // vertical set expect 0 as well.
        int32_t vertical = -1;
        createItemFont2(handle, &font, a, 240, 100, itemFontEntry(*job, a.fontIndex), &vertical, c.upright,
                        c.vertical);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(lastLogFont().lfEscapement, c.escapement) << c.angle << ' ' << c.vertical;
        EXPECT_EQ(vertical, 0);
        win::DeleteObject(font);
    }
}

// With multibyteFontMode 0 the height is passed as a negative number, which GDI takes as the
// character height without internal leading, where a positive one means the whole cell.
TEST_F(ItemFontTest, UnicodeModeCharacterHeightsAndRotatedGlyphSizes) {
    job->multibyteFontMode = 0;
    TextAttributes a = horizontalAttributes();
    a.size = 400;
    a.widthPercent = 50;
    a.fontIndex = MINCHO;
    win::HFONT font = nullptr;
    // The scale is the measuring factor, so the height is 400 x 2 x 3840 / 240 = 12800. A null
    // pointer is passed for the vertical result, which this call does not need.
    createItemFont2(handle, &font, a, 240, 3840, itemFontEntry(*job, MINCHO), nullptr, 0, 0);
    ASSERT_NE(font, nullptr);
    const win::LOGFONTA lf = lastLogFont();
    EXPECT_EQ(lf.lfHeight, -12800);
    // A width other than 100 % needs an explicit lfWidth, since 0 would leave the natural width of
    // the face. The next check confirms that GDI honoured it.
    EXPECT_GT(lf.lfWidth, 0);
    EXPECT_NEAR(metrics(font).tmAveCharWidth, lf.lfWidth, 1);
    // Both sizes are half of 12800 in magnitude; the width carries a negative sign, so code using
    // the pair must keep the signs apart.
    EXPECT_EQ(job->rotatedGlyphHeight, 6400);
    EXPECT_EQ(job->rotatedGlyphWidth, -6400);
    win::DeleteObject(font);
}

// Checks the recorded descriptions instead of metrics, so the results do not depend on which face
// GDI substitutes for one that is not installed.
TEST_F(ItemFontTest, BarcodeFaceAndLongFaceNames) {
    TextAttributes a = horizontalAttributes();
    a.fontIndex = BARCODE;
    a.bold = 1;
    win::HFONT font = nullptr;
    createItemFont2(handle, &font, a, 240, 100, itemFontEntry(*job, BARCODE), nullptr, 0, 0);
    win::LOGFONTA lf = lastLogFont();
    EXPECT_EQ(job->barcodeFaceFlag, 1);
    EXPECT_EQ(lf.lfHeight, -83); // the other sign outside Unicode mode
    EXPECT_EQ(lf.lfCharSet, 0);
    EXPECT_EQ(lf.lfOutPrecision, 3);
    EXPECT_EQ(lf.lfClipPrecision, 2);
    EXPECT_EQ(lf.lfQuality, 1);
    // The table entry holds 0x11, so this value does not come from the form. The weight below is 0
    // although the item is bold: the barcode face overrides both.
    EXPECT_EQ(lf.lfPitchAndFamily, 7);
    EXPECT_EQ(lf.lfWeight, 0);
    if (font) win::DeleteObject(font);

    // A stored face longer than the LOGFONT field is cut to it.
    a.fontIndex = LONG_FACE;
    a.bold = 0;
    createItemFont2(handle, &font, a, 240, 100, itemFontEntry(*job, LONG_FACE), nullptr, 0, 0);
    lf = lastLogFont();
    EXPECT_EQ(job->barcodeFaceFlag, 0);
    // lfFaceName holds 32 bytes including the terminator, so 31 of the 34 stored characters
    // remain.
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'A'));
    EXPECT_EQ(lf.lfWeight, 400);
    if (font) win::DeleteObject(font);

    // The outline flag of the Arial entry marks the pitch byte.
    a.fontIndex = ARIAL;
    createItemFont2(handle, &font, a, 240, 100, itemFontEntry(*job, ARIAL), nullptr, 0, 0);
    // The entry's 0x11 with bit 0x04 added.
    EXPECT_EQ(lastLogFont().lfPitchAndFamily, 0x15);
    if (font) win::DeleteObject(font);
    // An index the table does not hold gives an empty face, not a read past it.
    EXPECT_EQ(itemFontEntry(*job, 5).faceLength, 0);
    EXPECT_EQ(itemFontEntry(*job, -1).faceLength, 0);
}

// What readPen() finds in a pen, in one form for both kinds of GDI pen, so that a test can compare
// them field by field.
struct PenSeen {
    bool extended = false;
    uint32_t style = 0;
    int32_t width = 0;
    uint32_t colour = 0;
};

PenSeen readPen(win::HPEN pen) {
    PenSeen seen;
    win::LOGPEN lp{};
    // Pens made by ExtCreatePen are described by EXTLOGPEN and plain ones by LOGPEN, so the type
    // has to be known before the description is read.
    if (win::GetObjectType(pen) == win::OBJ_EXTPEN) {
        // EXTLOGPEN ends in a style array of variable length, so GetObject writes into a larger
        // buffer and the fixed part is copied out.
        uint8_t bytes[64] = {};
        EXPECT_GT(win::GetObjectA(pen, sizeof bytes, bytes), 0);
        win::EXTLOGPEN ext;
        std::memcpy(&ext, bytes, sizeof ext);
        return {true, ext.elpPenStyle, static_cast<int32_t>(ext.elpWidth), ext.elpColor};
    }
    EXPECT_EQ(win::GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    return {false, lp.lopnStyle, lp.lopnWidth.x, lp.lopnColor};
}

// The width is in hundredths of a millimetre: 100 at 600 dpi is 23.6 dots, cut to 23. Variant 1
// keeps the width and style but draws in colour 0 instead of the outline colour.
TEST_F(ItemFontTest, OutlinePenOfVersion2Text) {
    setColorOutput(*job, 1);
    job->osPlatformId = 2;
    TextAttributes2 r{};
    r.base.textColor = 0x00112233;
    r.outlineColor = 0x000000FF;
    r.outlineStyle = 0;
    r.outlineCap = 2;
    r.outlineJoin = 1;
    struct Case {
        uint8_t outline;
        int16_t width;
        int32_t variant;
        bool extended;
        uint32_t style;
        int32_t dots;
        uint32_t colour;
    };
    const Case cases[] = {
        // 1 mm at 600 dpi is 23 dots: a geometric pen with cap and join.
        {1, 100, 0, true, win::PS_GEOMETRIC | win::PS_SOLID | win::PS_ENDCAP_FLAT | win::PS_JOIN_MITER, 23,
         0x000000FF},
        {1, 100, 1, true, win::PS_GEOMETRIC | win::PS_SOLID | win::PS_ENDCAP_FLAT | win::PS_JOIN_MITER, 23, 0},
        // Without a width of its own the outline takes the text colour.
        {1, 0, 0, false, win::PS_SOLID, 0, 0x00112233},
        // Text that is not outlined gets a null pen.
        {0, 0, 0, false, win::PS_NULL, 0, 0x00112233},
    };
    for (const Case &c : cases) {
        r.base.outline = c.outline;
        r.outlineWidth = c.width;
        win::HPEN pen = createTextOutlinePen(handle, r, c.variant, 600, 100);
        // Text without an outline also gets a real pen, of style PS_NULL, so a caller can select
        // and delete the result in the same way in every case here.
        ASSERT_NE(pen, nullptr);
        const PenSeen seen = readPen(pen);
        EXPECT_EQ(seen.extended, c.extended);
        EXPECT_EQ(seen.style, c.style);
        EXPECT_EQ(seen.width, c.dots);
        EXPECT_EQ(seen.colour, c.colour);
        win::DeleteObject(pen);
    }
    // At 50 % the pen is half as wide.
    r.base.outline = 1;
    r.outlineWidth = 100;
    win::HPEN pen = createTextOutlinePen(handle, r, 0, 600, 50);
    // 11.8 dots, cut to 11.
    EXPECT_EQ(readPen(pen).width, 11);
    win::DeleteObject(pen);
}

TEST_F(ItemFontTest, TextHeightUnderAFont) {
    win::HFONT font =
        win::CreateFontA(-100, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, sjis(u"ＭＳ 明朝").c_str());
    // A font of a height unlike the tested one. The 10 read back at the end can come only from
    // this font being selected again.
    win::HFONT before = win::CreateFontA(10, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "Arial");
    win::SelectObject(probeDc, before);
    const std::string text = sjis(u"あA");
    const int32_t h = fontTextHeightA(probeDc, font, text.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(h, metrics(font).tmHeight);
    // A negative height of -100 sets the character height, so the cell height returned is at least
    // 100, with any internal leading on top.
    EXPECT_GE(h, 100);
    EXPECT_EQ(fontTextHeightW(probeDc, font, u"あA", 2), h);
    EXPECT_EQ(fontTextHeightA(probeDc, nullptr, "A", 1), 0);
    // The font that was selected is selected again.
    win::TEXTMETRICA tm{};
    win::GetTextMetricsA(probeDc, &tm);
    EXPECT_EQ(tm.tmHeight, 10);
    // Puts a stock font in the DC first, as a GDI object should not be deleted while it is still
    // selected.
    win::SelectObject(probeDc, win::GetStockObject(win::SYSTEM_FONT));
    win::DeleteObject(before);
    win::DeleteObject(font);
}

// The measuring font of a 10 pt item measures a full-width character at 3200
// sixteenths of a twip (100 x 32): a box of 5 such characters at 600 dpi
// takes 5 per line.
TEST_F(ItemFontTest, LinesBrokenWithTheMeasuringFont) {
    TextAttributes a = horizontalAttributes();
    a.fontIndex = MINCHO;
    ASSERT_EQ(makeItemFontSet(handle, a, false), 0);
    TextContext &tc = job->textContext;
    win::HGDIOBJ old = win::SelectObject(probeDc, tc.measureFont);
    int32_t w = 0, h = 0;
    const std::string one = sjis(u"あ");
    measureTextA(probeDc, one.c_str(), 2, &w, &h, 1, a);
    EXPECT_EQ(w, 3200);
    const std::string text = sjis(u"あいうえおかきくけこさ");
    std::vector<int32_t> lines(MAX_TEXT_LINES);
    tc.deviceKind = DEVICE_BMP; // measure on the second DC
    // The box width is in thousandths of a measuring unit: 5 x 3200 x 1000. Eleven characters
    // break into 5, 5 and 1. The A version counts bytes, giving 10 and 2 for the first and last
    // line; the W version counts characters, giving 5.
    EXPECT_EQ(splitLinesA(nullptr, probeDc, tc, 5 * 3200000, 0, 0, 0, a, 0, 0, 1, text.c_str(), lines.data()),
              3);
    EXPECT_EQ(lines[0], 10);
    EXPECT_EQ(lines[2], 2);
    EXPECT_EQ(splitLinesW(handle, nullptr, probeDc, tc, 5 * 3200000, 0, 0, 0, a, 0, 0, 1,
                          u"あいうえおかきくけこさ", lines.data()),
              3);
    EXPECT_EQ(lines[1], 5);
    // Returns the context to the kind of job SetUp created before TearDown closes it, and the next
    // line frees the measuring font from the DC so that it can be deleted.
    tc.deviceKind = DEVICE_PDF;
    win::SelectObject(probeDc, old);
}

// Box of the inked pixels of a text drawn with font at (x, y) on a white
// 600 x 600 canvas.
win::RECT inkOf(win::HFONT font, const char *text, int x, int y) {
    win::HDC screen = win::GetDC(nullptr);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would be monochrome too.
    win::HBITMAP bmp = win::CreateCompatibleBitmap(screen, 600, 600);
    win::ReleaseDC(nullptr, screen);
    win::HGDIOBJ oldBitmap = win::SelectObject(dc, bmp);
    const win::RECT all{0, 0, 600, 600};
    win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
    win::HGDIOBJ oldFont = win::SelectObject(dc, font);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
    // Starts inside out so that the first inked pixel sets all four sides. Right and bottom are
    // exclusive. Without ink the box stays {600, 600, -1, -1}, and its width and height are
    // negative.
    win::RECT b{600, 600, -1, -1};
    for (int py = 0; py < 600; ++py)
        for (int px = 0; px < 600; ++px) {
            // Anything but pure white counts as ink, so smoothed glyph edges widen the box too.
            if (win::GetPixel(dc, px, py) == win::RGB(255, 255, 255)) continue;
            b.left = std::min<win::LONG>(b.left, px);
            b.top = std::min<win::LONG>(b.top, py);
            b.right = std::max<win::LONG>(b.right, px + 1);
            b.bottom = std::max<win::LONG>(b.bottom, py + 1);
        }
    win::SelectObject(dc, oldFont);
    win::SelectObject(dc, oldBitmap);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);
    return b;
}

// A rotated item turns its output font. Drawn at 10 pt and 600 dpi.
TEST_F(ItemFontTest, RotatedItemsTurnTheOutputFont) {
    TextAttributes a = horizontalAttributes();
    a.fontIndex = MINCHO;
    a.angle = 90;
    ASSERT_EQ(makeItemFontSet(handle, a, false), 0);
    const win::RECT turned = inkOf(job->textContext.outputFont, "HHHHHH", 300, 550);
    // Six half-width characters of about 41 dots make a line near 250 long, while a capital H
    // fills just part of the 83-dot cell. A ratio above 3 therefore tells a turned line from a
    // level one.
    EXPECT_GT(turned.bottom - turned.top, 3 * (turned.right - turned.left));
    EXPECT_LE(turned.bottom, 551); // it runs up the page from its origin
    a.angle = 0;
    ASSERT_EQ(makeItemFontSet(handle, a, false), 0);
    const win::RECT level = inkOf(job->textContext.outputFont, "HHHHHH", 20, 300);
    EXPECT_GT(level.right - level.left, 3 * (level.bottom - level.top));
}

TEST(TextPens, RuledLineStyles) {
    // Indexed by the line code, with the expected width first and the style second. Codes 5 and 6
    // give the same pair, and 7 differs from them by its width of 50.
    const int32_t expected[8][2] = {{0, 5}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 0}, {0, 0}, {50, 0}};
    for (int32_t code = 0; code < 8; ++code) {
        int32_t width = -9, style = -9;
        EXPECT_EQ(ruledLineStyle(code, &width, &style), 0);
        EXPECT_EQ(width, expected[code][0]) << code;
        EXPECT_EQ(style, expected[code][1]) << code;
    }
    for (int32_t code : {8, -1, 255}) {
        // -9 occurs nowhere in the table, so it shows that a rejected code returns -1 and leaves
        // both outputs untouched.
        int32_t width = -9, style = -9;
        EXPECT_EQ(ruledLineStyle(code, &width, &style), -1);
        EXPECT_EQ(width, -9);
        EXPECT_EQ(style, -9);
    }
}

// Matrices are stored row by row and the product is a x b: the first element is 1x9 + 2x6 + 3x3 =
// 30, whereas b x a would start with 90. Small whole numbers are exact in a double, so plain
// equality works.
TEST(TextPens, MatrixProduct) {
    const double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double b[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    double out[9];
    multiplyMatrix3(a, b, out);
    const double expected[9] = {30, 24, 18, 84, 69, 54, 138, 114, 90};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

} // namespace

namespace {

// Page-image jobs measure on the reference printer and keep the item font
// set while the keys stay the same.
TEST(ItemFontSet, KeptForEqualKeysOnPageImageJobs) {
    // Needs the virtual printer to be installed; without it no DC is returned and the test stops
    // here.
    win::HDC printerDc = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(printerDc, nullptr);
    win::HDC screenDc = win::GetDC(nullptr);
    const int32_t handle = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc),
                                    reinterpret_cast<KBHDC>(screenDc), 0, 0, nullptr);
    ASSERT_GT(handle, 0);
    JobContext *job = lookupJobContext(handle);
    ASSERT_NE(job->referenceDc, nullptr);
    ASSERT_NE(job->outputDc, nullptr);
    // The two DCs must differ, since the measuring font is left selected in one and the output
    // font in the other.
    ASSERT_NE(job->outputDc, job->referenceDc);
    std::vector<uint8_t> table = fontTable({{u"ＭＳ ゴシック", 128, 0}});
    job->fontTable = table.data();
    job->fontTableEntries = 1;
    job->multibyteFontMode = 1;
    TextContext &tc = job->textContext;
    tc.measureDpi = 600;
    tc.measureUnitsPerDot = 240;
    tc.outputUnitsPerDot = 240;
    tc.zoom = 100;

    TextAttributes a = horizontalAttributes();
    ASSERT_EQ(makeItemFontSet(handle, a, true), 0);
    const win::HFONT measure = tc.measureFont, output = tc.outputFont;
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(win::GetCurrentObject(job->referenceDc, win::OBJ_FONT), measure);
    EXPECT_EQ(win::GetCurrentObject(job->outputDc, win::OBJ_FONT), output);
    ASSERT_EQ(makeItemFontSet(handle, a, true), 0);
    // Comparing handles shows reuse: a rebuilt set with equal metrics would not pass.
    EXPECT_EQ(tc.measureFont, measure);
    EXPECT_EQ(tc.outputFont, output);
    // Another size makes a new set; the old fonts are gone.
    a.size = 200;
    ASSERT_EQ(makeItemFontSet(handle, a, true), 0);
    EXPECT_NE(tc.measureFont, measure);
    // GetObjectType returns 0 for a handle that is no longer valid, which shows that the replaced
    // font was deleted.
    EXPECT_EQ(win::GetObjectType(measure), 0u);
    win::TEXTMETRICA tm{};
    ASSERT_TRUE(win::GetTextMetricsA(job->outputDc, &tm));
    EXPECT_EQ(tm.tmHeight, 166); // 20 pt at 600 dpi
    // The section drawer marks the set empty: the same keys rebuild it.
    const win::HFONT kept = tc.measureFont;
    // -1 equals no real font index, so the stored keys cannot match and the fonts are made again.
    job->itemDrawState.fontIndex = -1;
    ASSERT_EQ(makeItemFontSet(handle, a, true), 0);
    EXPECT_NE(tc.measureFont, kept);

    // Both fonts are still selected in the job's DCs, so stock fonts take their place before they
    // are deleted. The job is closed before the DCs handed to kbCreate are released.
    win::SelectObject(job->referenceDc, win::GetStockObject(win::SYSTEM_FONT));
    win::SelectObject(job->outputDc, win::GetStockObject(win::SYSTEM_FONT));
    win::DeleteObject(tc.measureFont);
    win::DeleteObject(tc.outputFont);
    tc.measureFont = tc.outputFont = nullptr;
    job->fontTable = nullptr;
    job->fontTableEntries = 0;
    kbClose(handle);
    win::ReleaseDC(nullptr, screenDc);
    win::DeleteDC(printerDc);
}

} // namespace
