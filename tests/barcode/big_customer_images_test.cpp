// BIG customer barcode and PNG and JPEG image items drawn by kbDrawForm: the
// customer symbol is the one kbDrawBarcode draws from the four lengths the
// item's fields 4, 5, 8 and 9 give (zint's bar count), and the images fill
// their boxes on the page image and the PDF page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "barcode_support.h"
#include "core/big_format.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "forms/form_draw.h"
#include "kbrapi101.h"
#include "support/cp932_text.h"
#include "support/form_builder.h"
#include "support/picture_files.h"
#include "support/shell_command.h"

using namespace form;

namespace {

// The tab goes before every field but the first, so there is none at the end and an empty field
// still keeps its place: {"A", "", "B"} gives "A\t\tB". Field numbers in a BIG item count from 0,
// the item's name.
std::string tabbed(const std::vector<std::string> &fields) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) s += (i > 0 ? "\t" : "") + fields[i];
    return s;
}

// The four values are in twips, 1440 to the inch, like the box constants below.
fb::Item placed(fb::Item item, int32_t x, int32_t y, int32_t w, int32_t h) {
    return item.i32(BIG_X, x).i32(BIG_Y, y).i32(BIG_WIDTH, w).i32(BIG_HEIGHT, h);
}

// A JPEG of one colour, written by libjpeg.
std::vector<uint8_t> solidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // Three bytes a pixel, row after row, so encodeJpeg gets w * h * 3 samples.
    std::vector<uint8_t> samples;
    for (int i = 0; i < w * h; ++i) samples.insert(samples.end(), {r, g, b});
    return kbtest::encodeJpeg(w, h, 3, samples, 95, false);
}

std::vector<uint8_t> solidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    // Alpha 255 makes each pixel opaque, so the page's white cannot mix into the colour under
    // test.
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return kbtest::rgbaPng(w, h, rgba, false);
}

// In twips; drawReference converts them because kbDrawBarcode takes hundredths of a millimetre.
constexpr int32_t CUSTOMER_X = 1000, CUSTOMER_Y = 1000;
// The first four numbers repeat fields 4, 5, 8 and 9 of the ADDR item in customerImageForm. Change
// both together, or the form's symbol and the reference will no longer match.
const std::string CUSTOMER_PARAMS = "360,120,60,60,0,0,0,0,";

// x and y are the box's top left corner in twips; r, g and b are the colour expected on the page.
struct ImageBox {
    const char *name;
    int32_t x, y;
    uint8_t r, g, b;
};
// One inch by half an inch, the same 2:1 shape as the 16 by 8 pictures, so a picture fills the box
// even if its proportions are kept.
constexpr int32_t IMAGE_W = 1440, IMAGE_H = 720;
// Both the form and expectImages read this table, so its colours must equal those of the pictures
// made in SetUp and drawForm. Boxes in a row start 2000 twips apart, which leaves 560 blank
// between them for the white probe.
const ImageBox IMAGES[] = {
    {"PNGFILE", 1000, 3000, 255, 0, 0},    {"JPGFILE", 3000, 3000, 0, 0, 255},
    {"PNGDATA", 5000, 3000, 0, 160, 0},    {"JPGDATA", 1000, 4500, 255, 160, 0},
    {"JPGFIXED", 3000, 4500, 160, 0, 160},
};

// The customer barcode set by the caller, with other values in the fields
// the symbol does not read, and the five image items.
fb::Form customerImageForm(const std::string &fixedJpeg) {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    // The 999s stand in fields 6, 7, 10 and 11. A bar length read from one of those would make the
    // symbol differ from the reference.
    s.items.push_back(placed(fb::big(BIG_SUB_BARCODE, false,
                                     tabbed({"ADDR", "8", "0", "0", "360", "120", "999", "999", "60", "60",
                                             "999", "999", "0", "0"})),
                             CUSTOMER_X, CUSTOMER_Y, 5000, 500));
    for (const ImageBox &i : IMAGES) {
        // JPGFIXED alone carries its picture's path in the form; the other four leave field 3
        // empty and get their picture from drawForm.
        const bool fixed = std::string(i.name) == "JPGFIXED";
        s.items.push_back(
            placed(fb::big(BIG_SUB_IMAGE, fixed, tabbed({i.name, "0", "0", fixed ? fixedJpeg : ""})), i.x, i.y,
                   IMAGE_W, IMAGE_H));
    }
    f.sections = {s};
    return f;
}

const std::u16string ADDRESS = u"263-0023 東市西区緑町3丁目30-8 中央ビル403号";

class BigCustomerImages : public BarcodeJobTest {
protected:
    void SetUp() override {
        BarcodeJobTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested for here.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(kbtest::writeFileBytes(path("red.png"), solidPng(16, 8, 255, 0, 0)));
        ASSERT_TRUE(kbtest::writeFileBytes(path("blue.jpg"), solidJpeg(16, 8, 0, 0, 255)));
        ASSERT_TRUE(kbtest::writeFileBytes(path("purple.jpg"), solidJpeg(16, 8, 160, 0, 160)));
        ASSERT_TRUE(fb::writeForm(customerImageForm(path("purple.jpg")), path("big.frm")));
    }
    // A job of `kind` with the form loaded and its document started.
    int32_t job(int32_t kind, const std::string &out) {
        // A PDF job takes its output path and A4 size when created; a PNG job takes the printer's
        // device context there and its path at kbStartDoc.
        const bool pdf = kind == KB_KIND_PDF;
        const int32_t h = pdf ? kbCreate(KB_KIND_PDF, 0, 0, 0, 21000, 29700, path(out).c_str())
                              : kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        // EXPECT_GT does not stop the function, so this keeps an invalid handle out of jobs and
        // out of the calls below.
        if (h <= 0) return h;
        jobs.push_back(h);
        EXPECT_EQ(kbSetForm(h, path("big.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_COLOR_OUTPUT, 1), 0);
        EXPECT_EQ(kbStartDoc(h, "big", pdf ? nullptr : path(out).c_str()), 0);
        return h;
    }
    // The form drawn from the caller's values.
    void drawForm(int32_t h) {
        char readable[KB_BARCODE_TEXT_LIMIT] = {};
        ASSERT_EQ(kbSetFieldBarcode(h, "ADDR", cp932Of(ADDRESS).c_str(), readable), 0);
        // The readable text leaves out the postcode 263-0023 and joins the address numbers 3, 30-8
        // and 403 with hyphens.
        EXPECT_STREQ(readable, "3-30-8-403");
        ASSERT_EQ(kbSetFieldImage(h, "PNGFILE", path("red.png").c_str()), 0);
        ASSERT_EQ(kbSetFieldImage(h, "JPGFILE", path("blue.jpg").c_str()), 0);
        std::vector<uint8_t> png = solidPng(16, 8, 0, 160, 0), jpeg = solidJpeg(16, 8, 255, 160, 0);
        ASSERT_EQ(kbSetFieldImageData(h, "PNGDATA", static_cast<int32_t>(png.size()), png.data()), 0);
        ASSERT_EQ(kbSetFieldImageData(h, "JPGDATA", static_cast<int32_t>(jpeg.size()), jpeg.data()), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    }
    // The customer symbol alone, as kbDrawBarcode draws it at the item's place.
    void drawReference(int32_t h) {
        char readable[KB_BARCODE_TEXT_LIMIT] = {};
        ASSERT_EQ(kbDrawBarcode(h, twipsToHundredthMm(CUSTOMER_X), twipsToHundredthMm(CUSTOMER_Y), 0,
                                CUSTOMER_PARAMS.c_str(), 0, KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK,
                                KB_BARCODE_TURN_0, cp932Of(ADDRESS).c_str(), readable),
                  0);
    }
};

// The pixels of a page inside a box (right and bottom exclusive).
bctest::Grey cut(const bctest::Grey &g, int left, int top, int right, int bottom) {
    // There is no bounds check: the box must lie inside the page. Pixels are copied row by row, so
    // two cuts of equal size can be compared through px.
    bctest::Grey c;
    c.width = right - left;
    c.height = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) c.px.push_back(g.px[static_cast<size_t>(y) * g.width + x]);
    return c;
}

bool near(const uint8_t *p, const ImageBox &i) {
    // JPEG is lossy, so each channel may be off by up to 12.
    return std::abs(p[0] - i.r) <= 12 && std::abs(p[1] - i.g) <= 12 && std::abs(p[2] - i.b) <= 12;
}

// The centre of every image box holds its colour, the page beside it none.
void expectImages(const kbtest::Picture &page, double dotsPerTwip) {
    // At 100 dpi the PNGFILE box ends at 2440 twips, dot 169. Its centre probe is at (119, 233),
    // the inner edge probe at column 166 and the white one at column 173.
    for (const ImageBox &i : IMAGES) {
        const int cx = static_cast<int>((i.x + IMAGE_W / 2) * dotsPerTwip);
        const int cy = static_cast<int>((i.y + IMAGE_H / 2) * dotsPerTwip);
        const int inside = static_cast<int>((i.x + IMAGE_W - 40) * dotsPerTwip);
        const int beside = static_cast<int>((i.x + IMAGE_W + 60) * dotsPerTwip);
        EXPECT_TRUE(near(page.at(cx, cy), i)) << i.name;
        EXPECT_TRUE(near(page.at(inside, cy), i)) << i.name << " to its right edge";
        const uint8_t *p = page.at(beside, cy);
        EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << i.name << " beyond its box";
    }
}

TEST_F(BigCustomerImages, PageImage) {
    const int32_t h = job(KB_KIND_PNG, "form.png");
    drawForm(h);
    const JobContext &c = *liveJob(h);
    const int left = formToDeviceX(c, CUSTOMER_X), top = formToDeviceY(c, CUSTOMER_Y);
    // The cut is 1000 twips high, twice the item's height, so stray ink below the symbol is
    // compared too.
    const int right = formToDeviceX(c, CUSTOMER_X + 5000), bottom = formToDeviceY(c, CUSTOMER_Y + 1000);
    finish(h);
    // The second job has the same form and settings but never calls kbDrawForm, so the symbol is
    // its only drawing.
    const int32_t r = job(KB_KIND_PNG, "reference.png");
    drawReference(r);
    finish(r);

    const bctest::Grey form = bctest::readPng(path("form.png")), ref = bctest::readPng(path("reference.png"));
    // cut uses the same dot positions on both pages, which only makes sense at equal widths.
    ASSERT_EQ(form.width, ref.width);
    const bctest::Grey symbol = cut(form, left, top, right, bottom);
    EXPECT_EQ(symbol.px, cut(ref, left, top, right, bottom).px);
    const bctest::Box box = bctest::inkBox(symbol);
    ASSERT_FALSE(box.empty());
    // 67 bars, as zint's Japan Post symbol of the same address has.
    const std::vector<int> runs = bctest::rowRuns(symbol, (box.top + box.bottom) / 2, box.left, box.right);
    EXPECT_EQ(bctest::zintJapanPostBars("26300233-30-8-403").size(), 67u);
    // The row starts and ends on ink, so bars and gaps alternate: 67 bars and 66 gaps are 133
    // runs, and (133 + 1) / 2 is 67.
    EXPECT_EQ((runs.size() + 1) / 2, 67u);

    const kbtest::Picture page = kbtest::decodePng(kbtest::readAll(path("form.png")));
    // The divisor is the A4 width in twips, about 11906, so the scale follows from the image's own
    // width.
    expectImages(page, page.width / (21000.0 * 1440 / 2540));
}

TEST_F(BigCustomerImages, PdfPage) {
    const int32_t h = job(KB_KIND_PDF, "form.pdf");
    drawForm(h);
    finish(h);
    const int32_t r = job(KB_KIND_PDF, "reference.pdf");
    drawReference(r);
    finish(r);
    const std::vector<std::string> form = bctest::renderPdf(path("form.pdf"), 300, path("f"), 210);
    const std::vector<std::string> ref = bctest::renderPdf(path("reference.pdf"), 300, path("r"), 210);
    ASSERT_EQ(form.size(), 1u);
    ASSERT_EQ(ref.size(), 1u);
    const bctest::Grey f = bctest::readPng(form[0]), g = bctest::readPng(ref[0]);
    const double dots = 300.0 / 1440;
    // Five dots of slack keep a first bar that rounds to the left: 1000 twips is dot 208 at 300
    // dpi, and the cut starts at 203.
    const int left = static_cast<int>(CUSTOMER_X * dots) - 5, top = static_cast<int>(CUSTOMER_Y * dots) - 5;
    const int right = static_cast<int>((CUSTOMER_X + 5000) * dots),
              bottom = static_cast<int>((CUSTOMER_Y + 1000) * dots);
    const bctest::Grey symbol = cut(f, left, top, right, bottom);
    EXPECT_EQ(symbol.px, cut(g, left, top, right, bottom).px);
    const bctest::Box box = bctest::inkBox(symbol);
    ASSERT_FALSE(box.empty());
    const std::vector<int> runs = bctest::rowRuns(symbol, (box.top + box.bottom) / 2, box.left, box.right);
    EXPECT_EQ((runs.size() + 1) / 2, 67u);
    // The images in colour.
    kbtest::runShell("pdftoppm -r 100 -singlefile -png '" + path("form.pdf") + "' '" + path("colour") + "'");
    // The scale must match the -r 100 given to pdftoppm.
    expectImages(kbtest::decodePng(kbtest::readAll(path("colour.png"))), 100.0 / 1440);
}

} // namespace
