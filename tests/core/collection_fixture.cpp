/*
 * Records a fixed set of sample pages into a metafile collection, or draws them on page-image
 * jobs, and reads the results back for comparison. The drawing functions in samplePages() take a
 * job handle and a folder, so the same list serves recordPages(), which puts the whole list on one
 * started job, and pageImages(), which opens a job per page. Sizes are given in 0.01 mm and pass
 * through pageDots() where a call wants dots. A collection must be ended and closed before
 * readCollection() parses it. The PDF helpers run external tools and judge them by exit status.
 */
#include "collection_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/basic_item_format.h"
#include "core/page_start.h"
#include "platform/little_endian.h"
#include "support/cp932_text.h"
#include "support/page_bitmap.h"
#include "support/sample_form.h"
#include "support/shell_command.h"

using namespace form;
using emfcorpus::Picture;

// An index outside entries makes at() throw. Offsets in the table count from the end of the head
// and table, hence headSize is added first. A page that would reach past the file's end comes back
// empty instead of cut.
std::vector<uint8_t> CollectionBytes::page(size_t i) const {
    const Entry &e = entries.at(i);
    const size_t at = headSize + e.offset;
    if (at + e.size > bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + e.size));
}

// Reports no error of its own. A missing file gives empty bytes, and a file shorter than the head
// keeps its bytes but leaves the other fields at their defaults, so callers must check what they
// rely on.
CollectionBytes readCollection(const std::string &path) {
    CollectionBytes c;
    std::ifstream in(path, std::ios::binary);
    c.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (c.bytes.size() < cmf::HEAD_SIZE) return c;
    const uint8_t *p = c.bytes.data();
    // strnlen stops at the field's size, so a name that fills its field without a closing zero
    // does not run on into the next field.
    auto text = [&](size_t at, size_t size) {
        return std::string(reinterpret_cast<const char *>(p + at),
                           strnlen(reinterpret_cast<const char *>(p + at), size));
    };
    c.magic = readU32(p, cmf::MAGIC_AT);
    c.reserved = readU32(p, cmf::RESERVED_AT);
    c.pageWidth = readI32(p, cmf::PAGE_WIDTH_AT);
    c.pageHeight = readI32(p, cmf::PAGE_HEIGHT_AT);
    c.pageCount = readI32(p, cmf::PAGE_COUNT_AT);
    c.documentName = text(cmf::DOCUMENT_NAME_AT, cmf::DOCUMENT_NAME_SIZE);
    for (size_t i = 0; i < cmf::TEXT_COUNT; ++i)
        c.texts.push_back(text(cmf::TEXTS_AT + i * cmf::TEXT_SIZE, cmf::TEXT_SIZE));
    c.settings = text(cmf::SETTINGS_AT, cmf::SETTINGS_SIZE);
    // Follows the page count written in the file, not the entries found, since page offsets are
    // relative to it. A negative count is taken as no table.
    c.headSize = cmf::HEAD_SIZE + cmf::ENTRY_SIZE * static_cast<size_t>(std::max(c.pageCount, 0));
    // Stops at the last entry that lies wholly inside the file. With a count of 3 and a file cut
    // within the second entry, entries holds one element while pageCount still says 3.
    for (int32_t i = 0; i < c.pageCount && cmf::HEAD_SIZE + cmf::ENTRY_SIZE * (i + 1) <= c.bytes.size(); ++i) {
        const size_t at = cmf::HEAD_SIZE + cmf::ENTRY_SIZE * static_cast<size_t>(i);
        c.entries.push_back({readU32(p, at + cmf::ENTRY_OFFSET_AT), readU32(p, at + cmf::ENTRY_SIZE_AT),
                             readU32(p, at + cmf::ENTRY_BYTES_AT)});
    }
    return c;
}

// The job must be live, otherwise the result is 0. The scale is recomputed from the job at each
// call, so the same length gives different dots on a printer reference and on a page image.
int32_t pageDots(int32_t handle, int32_t mm100) {
    const JobContext *job = liveJob(handle);
    if (!job) return 0;
    // A page image is a bitmap of the page at the image's own resolution.
    const double perMm100 = isPageImage(*job) && job->outputBitmapWidth > 0
                                ? job->outputBitmapWidth / static_cast<double>(job->createPageWidth)
                                : win::GetDeviceCaps(job->outputDc, win::LOGPIXELSX) / 2540.0;
    // Adding 0.5 before the cast rounds lengths from zero upwards to the nearest dot. At 600 dpi,
    // 21000 gives 4960.6 and so 4961.
    return static_cast<int32_t>(mm100 * perMm100 + 0.5);
}

namespace {

// Win32 colour order, with red in the lowest byte and blue in the third: 0x0000FF is red, 0xFF0000
// blue.
constexpr uint32_t RED = 0x0000FF, GREEN = 0x00A000, BLUE = 0xFF0000, BLACK = 0;

// An arc item keeps its two colours at other offsets than the remaining shapes, so the kind picks
// where they are written. The item is returned by value and callers chain on the fields that only
// their kind has, such as arc points or a corner radius.
fb::Item shape(int kind, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pen, uint32_t colour,
               int32_t fill) {
    return fb::item(kind)
        .i16(ITEM_BACKGROUND_MODE, 1)
        .i16(SHAPE_FILL_CODE, fill)
        .i32(SHAPE_PEN_WIDTH, pen)
        .i32(SHAPE_X, x)
        .i32(SHAPE_Y, y)
        .i32(SHAPE_WIDTH, w)
        .i32(SHAPE_HEIGHT, h)
        .i32(kind == KIND_ARC ? ARC_PEN_COLOUR : SHAPE_PEN_COLOUR, colour)
        .i32(kind == KIND_ARC ? ARC_BACKGROUND_COLOUR : SHAPE_BACKGROUND_COLOUR, 0xFFFFFF);
}

// The first point is absolute and the later ones are offsets, while x, y, w and h state the box
// around the result. The box is not computed from the points, so whoever changes one must change
// the other. The pen width is fixed at 2.
fb::Item polygon(int32_t x, int32_t y, int32_t w, int32_t h, std::vector<std::pair<int32_t, int32_t>> points,
                 int straight, int closed, uint32_t colour, int32_t fill) {
    return fb::item(KIND_POLYGON)
        .i16(ITEM_BACKGROUND_MODE, 1)
        .i16(SHAPE_FILL_CODE, fill)
        .i16(POLYGON_STRAIGHT, straight)
        .i16(POLYGON_CLOSED, closed)
        .i32(POLYGON_PEN_WIDTH, 2)
        .i32(POLYGON_X, x)
        .i32(POLYGON_Y, y)
        .i32(POLYGON_WIDTH, w)
        .i32(POLYGON_HEIGHT, h)
        .i32(POLYGON_PEN_COLOUR, colour)
        .withPoints(std::move(points));
}

// Boxes in every kind of fill (solid, greys, hatches, bitmap patterns),
// circles, a pie, a chord, polygons, a rounded box, a curve and lines of
// several widths; twips.
fb::Form shapesForm() {
    fb::Form f;
    f.version = 801;
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    fb::Section s;
    s.name = "SHAPES";
    // One fill code for each of the 16 boxes below; the loop's bound has to change along with this
    // list.
    const int fills[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 16, 20, 24, 30, 39};
    for (int i = 0; i < 16; ++i) {
        // Four columns and four rows. Box 5 is in column 1 of row 1, at (3500, 2800). The last row
        // begins at 6400 and ends at 7800, clear of the circles at 8500.
        const int32_t x = 1000 + (i % 4) * 2500, y = 1000 + (i / 4) * 1800;
        // Pen widths run 1, 2, 3 and start again, and colours alternate, so neighbours in a row
        // differ in both.
        s.items.push_back(shape(KIND_BOX, x, y, 2000, 1400, 1 + i % 3, i % 2 ? BLUE : RED, fills[i]));
    }
    s.items.push_back(shape(KIND_CIRCLE, 1000, 8500, 2500, 2500, 2, GREEN, 0));
    s.items.push_back(shape(KIND_CIRCLE, 4000, 8500, 3000, 2000, 1, BLUE, 8));
    // Start and end points are counted from the corner of the box, not of the page: (2500, 1250)
    // is the middle of the right edge and (1250, 0) the middle of the top edge. The three arcs use
    // modes 2, 3 and 1, which draws each of these modes once.
    s.items.push_back(shape(KIND_ARC, 7500, 8500, 2500, 2500, 2, RED, 1)
                          .i16(ARC_MODE, 2)
                          .i32(ARC_START_X, 2500)
                          .i32(ARC_START_Y, 1250)
                          .i32(ARC_END_X, 1250)
                          .i32(ARC_END_Y, 0));
    s.items.push_back(shape(KIND_ARC, 1000, 11500, 2500, 2000, 2, BLUE, 9)
                          .i16(ARC_MODE, 3)
                          .i32(ARC_START_X, 2500)
                          .i32(ARC_START_Y, 200)
                          .i32(ARC_END_X, 0)
                          .i32(ARC_END_Y, 1800));
    s.items.push_back(shape(KIND_ARC, 4000, 11500, 2500, 2000, 3, GREEN, 0)
                          .i16(ARC_MODE, 1)
                          .i32(ARC_START_X, 0)
                          .i32(ARC_START_Y, 1000)
                          .i32(ARC_END_X, 2500)
                          .i32(ARC_END_Y, 1000));
    // Added one after the other, the offsets lead from (7500, 11500) to (10000, 11500) and (8750,
    // 13500), a triangle that just fills its 2500 by 2000 box.
    s.items.push_back(
        polygon(7500, 11500, 2500, 2000, {{7500, 11500}, {2500, 0}, {-1250, 2000}}, 1, 1, GREEN, 1));
    s.items.push_back(shape(KIND_BOX, 1000, 14000, 3500, 1500, 2, BLUE, 20)
                          .i16(BOX_CORNER_BITS, 15)
                          .i32(BOX_CORNER_RADIUS, 400));
    // For this curve the offsets all count from the first point: (6300, 14000), (7700, 14000) and
    // (9000, 15500). Chained like those of the triangle they would leave the box.
    s.items.push_back(polygon(5000, 14000, 4000, 1500, {{5000, 15500}, {1300, -1500}, {2700, -1500}, {4000, 0}},
                              0, 0, RED, 0));
    for (int i = 0; i < 5; ++i)
        s.items.push_back(fb::line(1000, 16500 + i * 300, 9000, 0, 1 + i)
                              .i16(ITEM_BACKGROUND_MODE, 1)
                              .i32(LINE_PEN_COLOUR, i % 2 ? BLACK : BLUE));
    s.items.push_back(fb::text(1000, 18500, 6000, 600, "Shapes and fills"));
    // Both assignments take the section as it stands, so items have to be added above this point
    // to appear in the form.
    f.sections = {s};
    f.page = s;
    return f;
}

// A failed write is noted as a test failure and the path is still returned, so the error shows up
// again where the form is loaded.
std::string formFile(const std::string &dir, const std::string &name, const fb::Form &f) {
    const std::string p = dir + "/" + name;
    EXPECT_TRUE(fb::writeForm(f, p));
    return p;
}

// A 24-bit BMP file of a colour ramp with a black frame.
std::string rampBitmap(const std::string &dir) {
    const std::string p = dir + "/ramp.bmp";
    // BMP rows are padded to a multiple of four bytes. 120 pixels of 3 bytes make 360, which needs
    // no padding; another width may need it, and then W * 3 is no longer the stride.
    constexpr int W = 120, H = 80, STRIDE = W * 3;
    // 54 is the 14-byte file header plus the 40-byte info header. Header fields not written below
    // stay zero, which for the compression field means plain pixels.
    std::vector<uint8_t> f(54 + STRIDE * H, 0);
    f[0] = 'B';
    f[1] = 'M';
    writeI32(f.data(), 2, static_cast<int64_t>(f.size()));
    writeI32(f.data(), 10, 54);
    writeI32(f.data(), 14, 40);
    writeI32(f.data(), 18, W);
    writeI32(f.data(), 22, H);
    writeI16(f.data(), 26, 1);
    writeI16(f.data(), 28, 24);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // A positive height means the rows are stored bottom up, so y = 0, the top row, goes
            // last in the file. The bytes of a pixel are blue, green, red.
            uint8_t *px = f.data() + 54 + (H - 1 - y) * STRIDE + x * 3;
            const bool frame = x < 3 || y < 3 || x >= W - 3 || y >= H - 3;
            // The factors keep the ramps within a byte: x reaches 119 and y 79, giving at most 238
            // and 237, and the blue ramp falls no lower than 17.
            px[0] = frame ? 0 : static_cast<uint8_t>(255 - x * 2);
            px[1] = frame ? 0 : static_cast<uint8_t>(y * 3);
            px[2] = frame ? 0 : static_cast<uint8_t>(x * 2);
        }
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
    return p;
}

// Takes 0.01 mm and hands dots to drawDib. A failed ASSERT here leaves only this helper, and the
// calling page goes on with its next image.
void drawImage(int32_t h, const std::string &file, int32_t x, int32_t y, int32_t w, int32_t ht) {
    // drawDib draws on the DC it is given and opens no page itself.
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    // Looked up after the page is opened, so the DC used below is the one the job holds for the
    // open page.
    const JobContext *job = liveJob(h);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(drawDib(h, 0, reinterpret_cast<KBHDC>(job->outputDc), 100, 96, file.c_str(), 0, pageDots(h, x),
                      pageDots(h, y), pageDots(h, w), pageDots(h, ht), win::SRCCOPY, 1),
              0)
        << file;
}

// The names must be fields of fb::sampleForm(), as setting one is expected to return 0. The values
// are turned into code page 932 only when they are set.
struct Filled {
    const char *name, *value;
};
// The amounts agree with each other: 120 x 85 = 10200, 50 x 230 = 11500, together 21700.
const Filled INVOICE[] = {{"CUSTOMER", "株式会社 山田商事"},
                          {"DATE", "2026/12/18"},
                          {"NO", "2026-0042"},
                          {"ITEM1", "ボールペン 黒"},
                          {"QTY1", "120"},
                          {"PRICE1", "85"},
                          {"AMOUNT1", "10200"},
                          {"ITEM2", "ノート A4"},
                          {"QTY2", "50"},
                          {"PRICE2", "230"},
                          {"AMOUNT2", "11500"},
                          {"TOTAL", "21700"}};

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The
// functions capture nothing and work from the handle and folder alone. An ASSERT that fails inside
// one leaves that page's drawing only; the caller still ends the page.
const std::vector<PageDrawing> &samplePages() {
    static const std::vector<PageDrawing> pages = {
        {"shapes and fills",
         [](int32_t h, const std::string &dir) {
             ASSERT_EQ(kbSetForm(h, formFile(dir, "shapes.frm", shapesForm()).c_str(), 1, nullptr, 100, 0, 0),
                       0);
             EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
         }},
        {"text",
         [](int32_t h, const std::string &) {
             const std::string mincho = cp932Of(u"ＭＳ 明朝"), gothic = cp932Of(u"ＭＳ ゴシック");
             // The font set here holds for the text calls after it, which is why each block sets
             // its own before drawing, and why a failure gives up the rest of the page.
             ASSERT_EQ(kbSetFont(h, mincho.c_str(), 240, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
             EXPECT_EQ(kbDrawText(h, 2000, 2000, 19000, 4000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                  cp932Of(u"請求書 御中 合計金額 ¥26,500").c_str()),
                       0);
             ASSERT_EQ(kbSetFont(h, gothic.c_str(), 140, 0, 1, KB_FONT_NATURAL_WIDTH, 0), 0);
             // Mixes Japanese and Latin text in one long string, so that line-breaking rules and
             // wrapping at words both come into play in the same box.
             EXPECT_EQ(kbDrawText(h, 2000, 5000, 19000, 12000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_ON, KB_WORD_WRAP_ON,
                                  cp932Of(u"文字の大きさ、行送り、禁則処理と単語の折り返しを試す長い文章です。"
                                          u"Latin text wraps at word boundaries inside the box as well.")
                                      .c_str()),
                       0);
             // Passes 80 where the other fonts on this page ask for natural width. The text is
             // plain ASCII, which reads the same in code page 932 and needs no conversion.
             ASSERT_EQ(kbSetFont(h, mincho.c_str(), 180, 1, 0, 80, 0), 0);
             EXPECT_EQ(kbDrawText(h, 2000, 13000, 19000, 15000, 0, 0, KB_ALIGN_CENTER, KB_DIRECTION_HORIZONTAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                  "Centred, italic, narrow"),
                       0);
             ASSERT_EQ(kbSetFont(h, gothic.c_str(), 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
             // A tall, narrow box for vertical writing. The text contains a long-vowel mark, whose
             // shape differs between horizontal and vertical lines.
             EXPECT_EQ(kbDrawText(h, 15000, 16000, 19000, 28000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                                  cp932Of(u"縦書きの文字列ー長音").c_str()),
                       0);
         }},
        {"images",
         [](int32_t h, const std::string &dir) {
             const std::string ramp = rampBitmap(dir);
             const std::string pattern = dir + "/pattern.png";
             // Success is 1 here, unlike the kb calls, which return 0.
             ASSERT_EQ(SaveBitmapAsPngFile(pattern.c_str()), 1);
             // Both sizes keep the ramp's 3:2 shape (120 by 80 pixels), so it is scaled without
             // distortion.
             drawImage(h, ramp, 2000, 2000, 6000, 4000);
             drawImage(h, ramp, 10000, 2000, 9000, 6000);
             drawImage(h, pattern, 2000, 12000, 16000, 12800);
         }},
        {"a chart and barcodes",
         [](int32_t h, const std::string &) {
             const std::string face = cp932Of(u"ＭＳ ゴシック");
             const std::string fonts = face + ",10," + face + ",10," + face + ",10";
             // Two series and two categories take the four values. The series colours are decimal
             // forms of the same colour order as above: 255 is red, 16711680 blue and 16777215
             // white.
             EXPECT_EQ(kbDrawGraph(h, KB_CHART_VERTICAL_BARS, 1500, 1500, 18000, 11000, "30,60,90,45",
                                   fonts.c_str(), "0,100,20,0,Sales,1",
                                   "North,255,16777215,0,1,0,0,South,16711680,16777215,0,1,0,0",
                                   (cp932Of(u"上期") + ",0," + cp932Of(u"下期") + ",0").c_str()),
                       0);
             char text[KB_BARCODE_TEXT_LIMIT] = {};
             // EAN-13 has thirteen digits. Twelve are given, without the closing check digit,
             // which for this number is 4.
             EXPECT_EQ(kbDrawBarcode(h, 2000, 15000, 1500, nullptr, 0, KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK,
                                     KB_BARCODE_TURN_0, "490123456789", text),
                       0);
             EXPECT_EQ(kbDrawBarcode(h, 12000, 15000, 1200, nullptr, 0, KB_BARCODE_CODE39, KB_BARCODE_NO_CHECK,
                                     KB_BARCODE_TURN_90, "KB-101", text),
                       0);
         }},
        {"the filled invoice",
         [](int32_t h, const std::string &dir) {
             ASSERT_EQ(
                 kbSetForm(h, formFile(dir, "invoice.frm", fb::sampleForm()).c_str(), 1, nullptr, 100, 0, 0),
                 0);
             // Fields can be filled only once the form is set, and must be filled before
             // kbDrawForm to show in the drawing.
             for (const Filled &f : INVOICE)
                 EXPECT_EQ(kbSetFieldText(h, f.name, fb::toCodePage932(f.value).c_str()), 0) << f.name;
             EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
         }},
    };
    return pages;
}

// A failed open is recorded with the library's open error, but the handle is returned all the
// same, and the calls that follow then fail too.
int32_t CollectionTest::collectionJob(const std::string &file, int32_t width, int32_t height,
                                      win::HDC reference) {
    const int32_t h = kbCreate(KB_KIND_COLLECTION, 0, asApi(reference ? reference : printerDc), asApi(screenDc),
                               width, height, file.c_str());
    EXPECT_GT(h, 0) << "open error " << kbGetOpenError();
    return h;
}

// The document must have been started. Pages are not opened here: drawing opens one, and kbEndPage
// closes it so that the next drawing begins a new page. The trace names the sample page in any
// failure.
void CollectionTest::recordPages(int32_t handle, const std::vector<PageDrawing> &pages) {
    for (const PageDrawing &p : pages) {
        SCOPED_TRACE(p.what);
        p.draw(handle, dir.string());
        EXPECT_EQ(kbEndPage(handle), 0);
    }
}

// The file is read back only after kbEndDoc and kbClose, when the job is done writing it.
CollectionBytes CollectionTest::sampleCollection(const std::string &file, win::HDC reference) {
    const int32_t h = collectionJob(file, 21000, 29700, reference);
    EXPECT_EQ(kbStartDoc(h, "samples", nullptr), 0);
    recordPages(h, samplePages());
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    return readCollection(file);
}

// A fresh job for each drawing means that fonts and forms set by one page cannot reach the next,
// unlike in recordPages().
std::vector<Picture> CollectionTest::pageImages(const std::vector<PageDrawing> &pages, win::HDC reference) {
    std::vector<Picture> out;
    for (const PageDrawing &p : pages) {
        SCOPED_TRACE(p.what);
        const int32_t h =
            kbCreate(KB_KIND_BMP, 0, asApi(reference ? reference : printerDc), 0, 21000, 29700, nullptr);
        EXPECT_GT(h, 0);
        EXPECT_EQ(kbStartDoc(h, "images", nullptr), 0);
        p.draw(h, dir.string());
        const PageBitmap b = readPageBitmap(*liveJob(h));
        Picture pic;
        pic.width = b.width;
        pic.height = b.height;
        // These pixels hold red in bits 16 to 23, the reverse of the drawing colours above.
        // 0xFF8000 becomes the bytes FF, 80, 00.
        for (uint32_t c : b.pixels)
            pic.rgb.insert(pic.rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        out.push_back(std::move(pic));
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
    }
    return out;
}

// The picture's file name carries the page but not the resolution, so rendering a page again at
// another dpi replaces the file. The Picture returned earlier is already in memory and is not
// affected.
Picture CollectionTest::renderPdfPage(const std::string &pdf, int page, int dpi) {
    const std::string prefix = pdf + ".p" + std::to_string(page);
    int status = -1;
    // With -singlefile pdftoppm writes exactly the prefix plus .png; without it a page number
    // would be added and the read below would miss the file.
    const std::string log = kbtest::runShell("pdftoppm -png -r " + std::to_string(dpi) + " -f " +
                                                 std::to_string(page) + " -l " + std::to_string(page) +
                                                 " -singlefile '" + pdf + "' '" + prefix + "'",
                                             &status);
    EXPECT_EQ(status, 0) << log;
    return emfcorpus::readPng(prefix + ".png");
}

// An empty path, as received() gives when nothing was printed, makes qpdf fail and so yields -1,
// which matches no expected page count.
int CollectionTest::pdfPageCount(const std::string &pdf) {
    int status = -1;
    const std::string out = kbtest::runShell("qpdf --show-npages '" + pdf + "'", &status);
    return status == 0 ? std::atoi(out.c_str()) : -1;
}

// Does nothing when the variable is unset or empty, so ordinary runs leave no pictures behind.
void CollectionTest::keep(const std::string &name, const std::vector<const Picture *> &pictures) {
    const char *folder = std::getenv("KB_KEEP_PICTURES");
    if (folder && *folder)
        emfcorpus::writePng(std::string(folder) + "/" + name + ".png", emfcorpus::sideBySide(pictures));
}
