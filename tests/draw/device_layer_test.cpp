// The device layer: which device contexts each wrapper reaches on printer,
// PDF and other jobs, what is handed to the PDF writer (watched through a
// recording table of its operations), the page bitmap's lifetime and size,
// raster items and their capture as "::IMG%d" pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fill_codes.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "draw/brush_plain.h"
#include "draw/device_layer.h"
#include "draw/device_pdf_calls.h"
#include "draw/pattern_bitmaps.h"
#include "kbrapi101.h"
#include "platform/win.h"

using namespace win;

namespace {

// One call to the PDF writer. The image entry alone fills the name, the two byte vectors and the
// colour table flag. It copies the bytes, so a test can examine them after the caller's buffers
// are gone.
struct Recorded {
    std::string call;
    std::vector<int64_t> args;
    std::string name;
    std::vector<uint8_t> header; // image calls: the 40-byte info header
    std::vector<uint8_t> rows;   // and the rows
    bool colourTable = false;
};
// The recorder's lambdas capture nothing, so they share this list. Tests clear it again after
// opening a job, to leave out whatever the opening recorded.
std::vector<Recorded> calls;

// Arguments are widened to 64 bits so that unsigned colours and signed coordinates both keep their
// values in one list.
void note(const char *call, std::vector<int64_t> args) {
    calls.push_back(Recorded{call, std::move(args), {}, {}, {}, false});
}

// The entries are matched to the members of DevicePdfCalls by position alone. Several share a
// signature, so two swapped entries would still compile and record the wrong name. The document
// pointer is ignored throughout: the calls end here.
const DevicePdfCalls recorder{
    [](PdfDocument *, int32_t m) {
        note("bkMode", {m});
        return 0;
    },
    [](PdfDocument *, uint32_t c) {
        note("bkColor", {c});
        return 0;
    },
    [](PdfDocument *, uint32_t c) {
        note("textColor", {c});
        return 0;
    },
    [](PdfDocument *, int32_t d) {
        note("arcDirection", {d});
        return 0;
    },
    [](PdfDocument *, int32_t x, int32_t y) {
        note("moveTo", {x, y});
        return 0;
    },
    [](PdfDocument *, int32_t x, int32_t y) {
        note("lineTo", {x, y});
        return 0;
    },
    [](PdfDocument *, int32_t l, int32_t t, int32_t r, int32_t b) {
        note("rectangle", {l, t, r, b});
        return 0;
    },
    [](PdfDocument *, int32_t l, int32_t t, int32_t r, int32_t b) {
        note("rectangle100", {l, t, r, b});
        return 0;
    },
    [](PdfDocument *, int32_t l, int32_t t, int32_t r, int32_t b) {
        note("rectangle1000", {l, t, r, b});
        return 0;
    },
    [](PdfDocument *, int32_t l, int32_t t, int32_t r, int32_t b) {
        note("ellipse", {l, t, r, b});
        return 0;
    },
    [](PdfDocument *, int32_t k, int32_t c, int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys,
       int32_t xe, int32_t ye) {
        note("arc", {k, c, l, t, r, b, xs, ys, xe, ye});
        return 0;
    },
    [](PdfDocument *, const int32_t *p, int32_t n) {
        // Keeps the point count, the first x and the last y, enough to show that the array arrived
        // whole. For 4 points the last y is p[7]. At least one point is needed, since n = 0 would
        // read before the array.
        note("polygon", {n, p[0], p[2 * n - 1]});
        return 1;
    },
    [](PdfDocument *, const int32_t *p, int32_t n) {
        note("polyline", {n, p[0], p[2 * n - 1]});
        return 1;
    },
    [](PdfDocument *, const int32_t *p, int32_t n) {
        note("polyBezier", {n, p[0], p[2 * n - 1]});
        return 1;
    },
    [](PdfDocument *, const int32_t *p, int32_t n) {
        note("polyBezierTo", {n, p[0], p[2 * n - 1]});
        return 1;
    },
    [](PdfDocument *) {
        note("beginPath", {});
        return 0;
    },
    [](PdfDocument *) {
        note("fillPath", {});
        return 0;
    },
    [](PdfDocument *) {
        note("getFillKind", {});
        return 1;
    },
    [](PdfDocument *, const char *name, int32_t x, int32_t y, int32_t w, int32_t h,
       const pdf::DibInfoHeader *info, const pdf::DibColour *table, int32_t size, const void *bits,
       uint32_t rop) {
        Recorded r{"image", {x, y, w, h, size, rop}, name, {}, {}, table != nullptr};
        const auto *hb = reinterpret_cast<const uint8_t *>(info);
        // The header is kept as raw bytes, and a test copies them back into a BITMAPINFOHEADER to
        // read the fields.
        r.header.assign(hb, hb + 40);
        // Rows are kept for 24-bit images only. For the 1-bit pictures of these tests the vector
        // stays empty.
        if (info->biBitCount == 24) {
            // DIB rows are padded to a multiple of four bytes: a width of 6 needs 18 bytes and
            // takes 20.
            const size_t stride = (static_cast<size_t>(info->biWidth) * 3 + 3) / 4 * 4;
            const auto *b = static_cast<const uint8_t *>(bits);
            // A top-down image has a negative height, so the row count is its absolute value.
            r.rows.assign(b, b + stride * static_cast<size_t>(std::abs(info->biHeight)));
        }
        calls.push_back(r);
        return 1;
    },
};

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Recorded &r : calls) out.push_back(r.call);
    return out;
}

// Count of pixels on a DC that are not white.
int inked(HDC dc, int w, int h) {
    // The area must lie inside the DC's bitmap: outside it GetPixel answers CLR_INVALID, which is
    // not white and would be counted.
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += GetPixel(dc, x, y) != RGB(255, 255, 255);
    return n;
}

// Gives each test a fresh virtual printer DC, a temporary folder and the recorder in place of the
// PDF writer's operations. Jobs opened through openJob are closed at the end, so a test that
// closes one itself must take it out of the list.
class DeviceLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        printerDc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
        ASSERT_NE(printerDc, nullptr);
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/kbdevXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        calls.clear();
        setDevicePdfCalls(&recorder);
    }
    void TearDown() override {
        // The order matters: the recorder is taken out before the jobs close, the jobs close
        // before the printer DC they were opened on is deleted, and the folder with their output
        // goes last.
        setDevicePdfCalls(nullptr);
        for (int32_t h : jobs) kbClose(h);
        DeleteDC(printerDc);
        // The error code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A job with a started document and an open page; page size in 0.01 mm.
    int32_t openJob(int32_t kind, int32_t pageW = 2540, int32_t pageH = 1270) {
        // The list's length numbers the file, so jobs open at the same time in one test write to
        // different paths.
        const std::string out = (dir / ("out" + std::to_string(jobs.size()) + ".pdf")).string();
        // A PDF job measures on the printer and needs a window beside it.
        const KBHWND window = kind == KB_KIND_PDF ? reinterpret_cast<KBHWND>(GetDesktopWindow()) : 0;
        const int32_t h = kbCreate(kind, window, reinterpret_cast<KBHDC>(printerDc), 0, pageW, pageH,
                                   kind == KB_KIND_PDF ? out.c_str() : nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failure is added by
        // hand and 0 is returned. No such handle enters the list.
        if (h <= 0) {
            ADD_FAILURE() << "kbCreate " << kind << ": " << h << " " << kbGetOpenError();
            return 0;
        }
        // Listed before the document starts, so that the job is still closed if one of the next
        // two steps fails.
        jobs.push_back(h);
        // The output path is given once: a PDF job received it in kbCreate, other kinds receive it
        // here.
        EXPECT_EQ(kbStartDoc(h, "doc", kind == KB_KIND_PDF ? nullptr : out.c_str()), 0);
        EXPECT_EQ(beginPageIfNeeded(h), 0);
        return h;
    }
    HDC printerDc = nullptr;
    std::filesystem::path dir;
    std::vector<int32_t> jobs;
};

} // namespace

TEST_F(DeviceLayerTest, PdfShapesReachTheWriterOnlyLinesAndStateReachBoth) {
    const int32_t h = openJob(KB_KIND_PDF);
    JobContext *job = lookupJobContext(h);
    ASSERT_NE(job->pageBitmapDc, nullptr);
    HDC page = job->pageBitmapDc;
    const int w = job->pageBitmapWidth, ht = job->pageBitmapHeight;
    // With a black brush, a filled shape that strayed onto the page bitmap would leave many dark
    // pixels for the count below.
    SelectObject(page, GetStockObject(BLACK_BRUSH));
    const POINT pts[4] = {{1, 1}, {30, 5}, {10, 40}, {50, 50}};
    calls.clear();
    EXPECT_EQ(devRectangle(h, job->outputDc, 2, 3, 40, 50), 1);
    EXPECT_EQ(devRectangle100(h, job->outputDc, 200, 300, 4000, 5000), 1);
    EXPECT_EQ(devRectangle1000(h, job->outputDc, 2000, 3000, 40000, 50000), 1);
    EXPECT_EQ(devEllipse(h, job->outputDc, 2, 3, 40, 50), 1);
    EXPECT_EQ(devArc(h, job->outputDc, 0, 0, 40, 40, 40, 20, 20, 0), 1);
    EXPECT_EQ(devArcTo(h, job->outputDc, 0, 0, 40, 40, 40, 20, 20, 0), 1);
    EXPECT_EQ(devPie(h, job->outputDc, 0, 0, 40, 40, 40, 20, 20, 0), 1);
    EXPECT_EQ(devChord(h, job->outputDc, 0, 0, 40, 40, 40, 20, 20, 0), 1);
    EXPECT_EQ(devPolygon(h, job->outputDc, pts, 4), 1);
    EXPECT_EQ(devPolyline(h, job->outputDc, pts, 4), 1);
    EXPECT_EQ(devPolyBezier(h, job->outputDc, pts, 4), 1);
    // A PolyBezierTo curve starts at the current position, so three points make one curve where
    // PolyBezier needs four.
    EXPECT_EQ(devPolyBezierTo(h, job->outputDc, pts + 1, 3), 1);
    EXPECT_EQ(inked(page, 60, 60), 0) << "shapes must not reach the page bitmap";
    const std::vector<std::string> shapes = {
        "rectangle", "getFillKind", "rectangle100", "getFillKind", "rectangle1000", "getFillKind",
        "ellipse",   "getFillKind", "arc",          "getFillKind", "arc",           "getFillKind",
        "arc",       "getFillKind", "arc",          "getFillKind", "polygon",       "getFillKind",
        "polyline",  "getFillKind", "polyBezier",   "getFillKind", "polyBezierTo",  "getFillKind"};
    EXPECT_EQ(names(), shapes);
    // Each shape left two records, its own and getFillKind, so the n-th shape counted from 0
    // stands at index 2n: the arc is the fifth and stands at 8.
    EXPECT_EQ(calls[0].args, (std::vector<int64_t>{2, 3, 40, 50}));
    EXPECT_EQ(calls[2].args, (std::vector<int64_t>{200, 300, 4000, 5000})); // undivided
    EXPECT_EQ(calls[8].args[0], 1);                                         // arc
    EXPECT_EQ(calls[10].args[1], 1);                                        // ArcTo continues the path
    EXPECT_EQ(calls[12].args[0], 2);                                        // pie
    EXPECT_EQ(calls[14].args[0], 3);                                        // chord
    // The point count, the first x and the last y of pts.
    EXPECT_EQ(calls[16].args, (std::vector<int64_t>{4, 1, 50}));

    // Lines and paths go to both whatever DC the caller names; so does the
    // state named for the output DC.
    calls.clear();
    // A memory DC that is neither the output nor the page bitmap, to show that the DC named does
    // not decide where lines go.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(devMoveToEx(h, other, 5, 5));
    EXPECT_TRUE(devLineTo(h, other, 25, 5));
    EXPECT_EQ(GetPixel(page, 10, 5), RGB(0, 0, 0));
    devSetBkMode(h, job->outputDc, TRANSPARENT);
    EXPECT_EQ(GetBkMode(page), TRANSPARENT);
    devSetTextColor(h, job->outputDc, RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(page), RGB(1, 2, 3));
    devSetBkColor(h, job->outputDc, RGB(4, 5, 6));
    devSetArcDirection(h, job->outputDc, AD_CLOCKWISE);
    EXPECT_EQ(GetArcDirection(page), AD_CLOCKWISE);
    // The answer is the mode that was set before. This call leaves no record with the writer, and
    // neither does ending a path, so both are absent from the list below.
    EXPECT_EQ(devSetROP2(h, job->outputDc, R2_COPYPEN), R2_COPYPEN);
    EXPECT_TRUE(devBeginPath(h, job->outputDc));
    devMoveToEx(h, job->outputDc, 10, 20);
    devLineTo(h, job->outputDc, 30, 20);
    devLineTo(h, job->outputDc, 30, 30);
    EXPECT_TRUE(devEndPath(h, job->outputDc));
    EXPECT_TRUE(devStrokeAndFillPath(h, job->outputDc));
    // The pixel lies inside the triangle (10,20), (30,20), (30,30) but on none of its edges: at x
    // = 29 the slanted side is at about y = 29.5. Only the fill can have blackened it.
    EXPECT_EQ(GetPixel(page, 29, 22), RGB(0, 0, 0));
    EXPECT_EQ(names(),
              (std::vector<std::string>{"moveTo", "lineTo", "bkMode", "textColor", "bkColor", "arcDirection",
                                        "beginPath", "moveTo", "lineTo", "lineTo", "fillPath"}));
    EXPECT_EQ(calls[1].args, (std::vector<int64_t>{25, 5}));
    // Text is drawn on the page bitmap and mirrors nothing from here.
    calls.clear();
    // Wipes off the line and the triangle, so that the count below sees the text alone.
    RECT all{0, 0, w, ht};
    FillRect(page, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    devSetTextColor(h, other, RGB(0, 0, 0));
    EXPECT_TRUE(devTextOutA(h, other, 2, 2, "HW", 2));
    // A loose lower bound, since the exact number of pixels depends on the font.
    EXPECT_GT(inked(page, w, ht), 10);
    // The colour is reported to the writer even though another DC was named. The text itself
    // leaves no record.
    EXPECT_EQ(names(), (std::vector<std::string>{"textColor"}));
    DeleteDC(other);
}

// Effect drawers of a PDF job work on memory DCs of their own: the colours,
// modes and brush origin they set stay on that DC and leave the page
// bitmap's as they were.
TEST_F(DeviceLayerTest, PdfStateNamedForAWorkDcStaysOnIt) {
    const int32_t h = openJob(KB_KIND_PDF);
    JobContext *job = lookupJobContext(h);
    HDC page = job->pageBitmapDc;
    ASSERT_NE(page, nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ initial = nullptr;
    // The caller owns all three results. The initial object has to be selected back before the
    // bitmap can be deleted, as the end of this test does.
    HDC work = createWorkDc(h, 16, 16, &bitmap, &initial);
    ASSERT_NE(work, nullptr);
    // The page bitmap first gets values that differ from those set on the work DC below, so a
    // setting that leaked across would show.
    devSetTextColor(h, job->outputDc, RGB(1, 2, 3));
    devSetBkColor(h, job->outputDc, RGB(4, 5, 6));
    devSetBkMode(h, job->outputDc, TRANSPARENT);
    devSetBrushOrgEx(h, job->outputDc, 2, 3);

    devSetTextColor(h, work, RGB(200, 0, 0));
    devSetBkColor(h, work, RGB(0, 200, 0));
    devSetBkMode(h, work, OPAQUE);
    devSetBrushOrgEx(h, work, 7, 9);
    EXPECT_EQ(GetTextColor(work), RGB(200, 0, 0));
    EXPECT_EQ(GetBkColor(work), RGB(0, 200, 0));
    EXPECT_EQ(GetBkMode(work), OPAQUE);
    POINT origin{};
    ASSERT_TRUE(GetBrushOrgEx(work, &origin));
    EXPECT_EQ(origin.x, 7);
    EXPECT_EQ(origin.y, 9);
    EXPECT_EQ(GetTextColor(page), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(page), RGB(4, 5, 6));
    EXPECT_EQ(GetBkMode(page), TRANSPARENT);
    ASSERT_TRUE(GetBrushOrgEx(page, &origin));
    EXPECT_EQ(origin.x, 2);
    EXPECT_EQ(origin.y, 3);

    // A pattern fill made for the work DC shows the brush colour there.
    createPatternBitmaps(h);
    // The work DC's background was green until here. Set to white, it leaves two legal colours for
    // a pixel, the brush's red and this white, and the loop counts anything else separately.
    devSetBkColor(h, work, RGB(255, 255, 255));
    HBRUSH brush = createFillBrush(h, work, FILL_PATTERN_FIRST, RGB(255, 0, 0));
    ASSERT_NE(brush, nullptr);
    const RECT all{0, 0, 16, 16};
    FillRect(work, &all, brush);
    int red = 0, other = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const COLORREF c = GetPixel(work, x, y);
            if (c == RGB(255, 0, 0)) ++red;
            else if (c != RGB(255, 255, 255)) ++other;
        }
    // Without this check a brush that painted nothing but background would pass.
    EXPECT_GT(red, 0);
    EXPECT_EQ(other, 0) << "pattern bits in a colour the work DC was not given";
    // Making the brush must not touch the page bitmap's text colour either.
    EXPECT_EQ(GetTextColor(page), RGB(1, 2, 3));
    DeleteObject(brush);
    // A bitmap cannot be deleted while it is selected into a DC, so the initial one goes back
    // first.
    SelectObject(work, initial);
    DeleteObject(bitmap);
    DeleteDC(work);
}

TEST_F(DeviceLayerTest, PdfImagesAndCapturesShareOneCounter) {
    const int32_t h = openJob(KB_KIND_PDF);
    JobContext *job = lookupJobContext(h);
    // BITMAPINFO itself has room for one colour, so this struct puts a table of two directly
    // behind the header and is cast when passed.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[2];
    } info{};
    info.h = BITMAPINFOHEADER{40, 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    info.c[0] = RGBQUAD{0, 0, 0, 0};
    info.c[1] = RGBQUAD{255, 255, 255, 0};
    // Each row takes four bytes, and the positive height makes the image bottom-up, so the second
    // group of four is the top row.
    const uint8_t bits[8] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    calls.clear();
    // Doubling the size makes each source pixel cover two by two, so x = 10 and x = 12 below
    // sample different source pixels. The answer 2 is the number of source rows.
    EXPECT_EQ(devStretchDIBits(h, job->outputDc, 10, 10, 4, 4, 0, 0, 2, 2, bits,
                               reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(GetPixel(job->pageBitmapDc, 10, 10), RGB(255, 255, 255)); // top row: 1 then 0
    EXPECT_EQ(GetPixel(job->pageBitmapDc, 12, 10), RGB(0, 0, 0));
    // A rasterised item between two pictures.
    job->pdfCaptureActive = 1;
    // This kind is always rasterised. drawOnBoth drops to 0, and until the item ends the shape
    // wrappers draw on the page bitmap instead of calling the writer.
    beginRasterItem(h, 15, 150, 0, nullptr);
    EXPECT_EQ(job->drawOnBoth, 0);
    SelectObject(job->pageBitmapDc, GetStockObject(BLACK_BRUSH));
    // Without a pen the rectangle loses its right and bottom edge, so 30,20 to 34,23 paints three
    // by two pixels.
    SelectObject(job->pageBitmapDc, GetStockObject(NULL_PEN));
    EXPECT_TRUE(devRectangle(h, job->outputDc, 30, 20, 34, 23)); // drawn, not mirrored
    // Drawing does not enlarge the box, so the item's extent is reported separately. The margin of
    // 1 applies on each side: 30 - 1 = 29, 20 - 1 = 19, 4 + 2 = 6 and 3 + 2 = 5.
    growRasterBox(h, 30, 20, 4, 3, 1);
    EXPECT_EQ(job->rasterBox.left, 29);
    EXPECT_EQ(job->rasterBox.top, 19);
    EXPECT_EQ(job->rasterBox.width, 6);
    EXPECT_EQ(job->rasterBox.height, 5);
    // Ending the item sends the boxed part of the page bitmap to the writer as one picture, which
    // is the second record below.
    endRasterItem(h);
    job->pdfCaptureActive = 0;
    devStretchDIBits(h, job->outputDc, 0, 0, 2, 2, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO *>(&info),
                     DIB_RGB_COLORS, SRCAND);
    // The rectangle drawn within the item is missing here, because its pixels travel inside the
    // second image.
    ASSERT_EQ(names(), (std::vector<std::string>{"image", "image", "image"}));
    EXPECT_EQ(calls[0].name, "::IMG1");
    // The last two numbers are the size argument, which is 0, and the raster operation, passed on
    // as the caller gave it.
    EXPECT_EQ(calls[0].args, (std::vector<int64_t>{10, 10, 4, 4, 0, SRCCOPY}));
    EXPECT_TRUE(calls[0].colourTable);
    EXPECT_EQ(calls[1].name, "::IMG2");
    // The picture is placed at the grown box and combined with SRCPAINT. At 24 bits a pixel it
    // carries no colour table.
    EXPECT_EQ(calls[1].args, (std::vector<int64_t>{29, 19, 6, 5, 0, SRCPAINT}));
    EXPECT_FALSE(calls[1].colourTable);
    BITMAPINFOHEADER ch;
    std::memcpy(&ch, calls[1].header.data(), 40);
    EXPECT_EQ(ch.biSize, 40u);
    EXPECT_EQ(ch.biWidth, 6);
    // The negative height marks the rows as top-down, so row 0 of the copied bytes is the top of
    // the box.
    EXPECT_EQ(ch.biHeight, -5);
    EXPECT_EQ(ch.biBitCount, 24);
    // The size includes the 40-byte header: 5 rows of 20 bytes plus 40 make 140.
    EXPECT_EQ(ch.biSizeImage, static_cast<DWORD>(dibSize24(6, 5)));
    // Top-down rows: the rectangle's pixels (x 30..32, y 20..21) are black,
    // the margin white.
    const size_t stride = 20;
    // Reads one byte of the three, which is enough to tell black from white. Coordinates count
    // from the box's corner (29,19), so px(1, 1) is page pixel (30,20).
    auto px = [&](int x, int y) { return calls[1].rows[stride * y + 3 * x]; };
    EXPECT_EQ(px(0, 0), 255);
    EXPECT_EQ(px(1, 1), 0);
    // Page pixel (32,21), the last black one. The two checks after it look just past the right and
    // the bottom edge.
    EXPECT_EQ(px(3, 2), 0);
    EXPECT_EQ(px(4, 1), 255);
    EXPECT_EQ(px(1, 3), 255);
    EXPECT_EQ(calls[2].name, "::IMG3");
    EXPECT_EQ(calls[2].args[5], SRCAND);
}

TEST_F(DeviceLayerTest, PdfPictureOfABoxDrawnOnThePageBitmap) {
    const int32_t h = openJob(KB_KIND_PDF);
    JobContext *job = lookupJobContext(h);
    SelectObject(job->pageBitmapDc, GetStockObject(BLACK_BRUSH));
    SelectObject(job->pageBitmapDc, GetStockObject(NULL_PEN));
    // Drawn with the plain GDI call, because devRectangle would send the shape to the writer
    // instead of the bitmap.
    Rectangle(job->pageBitmapDc, 30, 20, 34, 23);
    calls.clear();
    // Does in one call what the raster item test does in steps: it boxes an area already drawn,
    // with a margin of 1, and sends it as a picture.
    capturePdfPicture(h, 30, 20, 4, 3, 1);
    ASSERT_EQ(names(), (std::vector<std::string>{"image"}));
    EXPECT_EQ(calls[0].name, "::IMG1");
    EXPECT_EQ(calls[0].args, (std::vector<int64_t>{29, 19, 6, 5, 0, SRCPAINT}));
    const size_t stride = 20;
    auto px = [&](int x, int y) { return calls[0].rows[stride * y + 3 * x]; };
    EXPECT_EQ(px(1, 1), 0);
    EXPECT_EQ(px(0, 0), 255);
    // The capture flag and the box must both be back at rest, or later shapes would stay off the
    // writer and the next box would grow from this one.
    EXPECT_EQ(job->pdfCaptureActive, 0);
    EXPECT_EQ(job->rasterBox.width, RASTER_BOX_EMPTY.width);
    // Shapes after it reach the writer again.
    EXPECT_TRUE(devRectangle(h, job->outputDc, 1, 1, 5, 5));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1].call, "rectangle");

    const int32_t printer = openJob(KB_KIND_PRINTER);
    calls.clear();
    // On a printer job the call does nothing: no picture is sent and no picture number is used up.
    capturePdfPicture(printer, 30, 20, 4, 3, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(lookupJobContext(printer)->imageNameCounter, 0);
}

TEST_F(DeviceLayerTest, PrinterResolvers) {
    const int32_t h = openJob(KB_KIND_PRINTER);
    JobContext *job = lookupJobContext(h);
    HDC page = job->pageBitmapDc;
    ASSERT_NE(page, nullptr);
    HDC out = job->outputDc;
    HDC other = CreateCompatibleDC(nullptr);
    // One combination of flags and named DC, with the pair of targets expected from each resolver.
    // A nullptr in second place means that one DC is reached.
    struct Case {
        int drawOnBoth, direct;
        HDC named;
        HDC draw[2], state[2], select[2];
    } cases[] = {
        {1, 0, out, {out, page}, {out, page}, {out, page}},
        {0, 0, out, {page, nullptr}, {out, page}, {out, page}},
        {1, 0, other, {other, nullptr}, {other, nullptr}, {other, nullptr}},
        {0, 0, other, {other, nullptr}, {other, nullptr}, {other, nullptr}},
        {1, 1, other, {out, nullptr}, {out, nullptr}, {out, nullptr}},
    };
    for (const Case &c : cases) {
        job->drawOnBoth = c.drawOnBoth;
        job->directMode = c.direct;
        // The pair is reset once per case, not between the resolvers. Each resolver therefore has
        // to write nullptr itself when there is no second DC, or the value left by the one before
        // would fail the check.
        HDC p = nullptr, s = nullptr;
        // With drawOnBoth at 0, drawing on the output goes to the page bitmap alone, while state
        // and selected objects still go to both, which keeps the two DCs in step. Direct mode
        // sends everything to the output, even when another DC is named.
        resolveDrawDc(h, c.named, &p, &s);
        EXPECT_EQ(p, c.draw[0]);
        EXPECT_EQ(s, c.draw[1]);
        resolveStateDc(h, c.named, &p, &s);
        EXPECT_EQ(p, c.state[0]);
        EXPECT_EQ(s, c.state[1]);
        resolveSelectDc(h, c.named, &p, &s);
        EXPECT_EQ(p, c.select[0]);
        EXPECT_EQ(s, c.select[1]);
    }
    // The last case left direct mode on. The checks below need the normal state, where the output
    // and the page bitmap are both reached.
    job->directMode = 0;
    job->drawOnBoth = 1;
    // Drawing on the output lands on the page bitmap too; another DC alone.
    SelectObject(page, GetStockObject(BLACK_BRUSH));
    devRectangle(h, out, 0, 0, 10, 10);
    EXPECT_EQ(GetPixel(page, 5, 5), RGB(0, 0, 0));
    // Made to match the printer DC, because a new memory DC holds a monochrome bitmap and one made
    // to match it would be monochrome too.
    HBITMAP bm = CreateCompatibleBitmap(out, 20, 20);
    HGDIOBJ old = SelectObject(other, bm);
    fillDcWhite(other, 20, 20);
    SelectObject(other, GetStockObject(BLACK_BRUSH));
    devRectangle(h, other, 10, 10, 20, 20);
    EXPECT_EQ(GetPixel(other, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(page, 15, 15), RGB(255, 255, 255));
    // The stretch mode answer is the page bitmap's.
    SetStretchBltMode(page, COLORONCOLOR);
    // The page bitmap was just given COLORONCOLOR directly, so that answer shows which of the two
    // DCs is asked for its previous mode.
    EXPECT_EQ(devSetStretchBltMode(h, out, HALFTONE), COLORONCOLOR);
    EXPECT_EQ(GetStretchBltMode(page), HALFTONE);
    // Objects selected as a pair come back as a pair; replaced ones are deleted.
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    HGDIOBJ po = nullptr, so = nullptr;
    devSelectPair(h, out, pen, &po, &so);
    EXPECT_NE(po, nullptr);
    EXPECT_NE(so, nullptr);
    EXPECT_EQ(GetCurrentObject(page, OBJ_PEN), pen);
    // The old pens go back into both DCs first, and only then can the displaced pen be deleted.
    // GetObjectType answers 0 for a handle that no longer exists.
    devRestorePairDelete(h, out, po, so);
    EXPECT_EQ(GetObjectType(pen), 0u);
    HPEN a = CreatePen(PS_SOLID, 1, 0), b = CreatePen(PS_SOLID, 1, 0);
    devSelectBoth(h, out, a);
    devReplaceObject(h, out, b);
    EXPECT_EQ(GetObjectType(a), 0u); // replaced in both, deleted once
    EXPECT_EQ(GetCurrentObject(out, OBJ_PEN), b);
    // Ending on a stock pen releases b, so no pen made by this test stays selected when the job
    // closes.
    devReplaceObject(h, out, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(b), 0u);
    SelectObject(other, old);
    DeleteObject(bm);
    DeleteDC(other);
}

TEST_F(DeviceLayerTest, RasterDecisions) {
    const int32_t h = openJob(KB_KIND_PRINTER);
    JobContext *job = lookupJobContext(h);
    // Builds a zeroed block of 56 effect bytes and sets the given offset and value pairs, so a
    // case spells out only the bytes that matter to it.
    auto effects = [](std::initializer_list<std::pair<int, int>> bytes) {
        std::vector<uint8_t> e(56, 0);
        for (auto [at, v] : bytes) e[static_cast<size_t>(at)] = static_cast<uint8_t>(v);
        return e;
    };
    // An empty fx is passed on as nullptr, while effects({}) passes a block of zeros, so the table
    // covers both having no block and having one with nothing switched on.
    struct Case {
        int kind, fill, closed;
        std::vector<uint8_t> fx;
        bool raster;
    } cases[] = {
        {12, 0, 0, {}, true},
        {13, 0, 0, {}, true},
        {14, 0, 0, effects({}), false},
        {19, 0, 0, effects({{8, 3}}), true},
        {17, 0, 0, effects({{8, 3}}), false},
        {15, 0, 0, effects({{11, 1}, {12, 4}}), true},
        {15, 0, 0, effects({{11, 1}}), false},
        {14, 0, 0, effects({{4, 1}, {38, 2}}), true},
        {14, 0, 0, effects({{4, 1}}), false},
        {18, 0, 0, effects({{3, 1}, {24, 5}}), true},
        {17, 150, 0, effects({}), true},
        {14, 150, 0, effects({}), false},
        {18, 150, 0, effects({}), false},
        {18, 150, 1, effects({}), true},
        {16, 100, 0, effects({}), false},
    };
    // Several rows differ in one point only: byte 8 counts for kind 19 but not 17, byte 11 needs
    // byte 12 beside it for kind 15, and fill 150 rasterises kind 18 only when it is closed.
    for (const Case &c : cases) {
        // A leftover box is planted before each case, since beginRasterItem has to empty it
        // whether or not the item is rasterised.
        job->rasterBox = RasterBox{1, 2, 3, 4};
        beginRasterItem(h, c.kind, c.fill, c.closed, c.fx.empty() ? nullptr : c.fx.data());
        // Cases that do not rasterise follow ones that do, so the flag has to be set back to 1 as
        // well as cleared.
        EXPECT_EQ(job->drawOnBoth, c.raster ? 0 : 1) << c.kind << " " << c.fill;
        EXPECT_EQ(job->rasterBox.width, RASTER_BOX_EMPTY.width);
    }
    // Growing from empty gives the rectangle plus its margin, then the union.
    beginRasterItem(h, 13, 0, 0, nullptr);
    growRasterBox(h, 100, 50, 20, 10, 3);
    EXPECT_EQ(job->rasterBox.left, 97);
    EXPECT_EQ(job->rasterBox.top, 47);
    EXPECT_EQ(job->rasterBox.width, 26);
    EXPECT_EQ(job->rasterBox.height, 16);
    // The right edge stays at 97 + 26 = 123, giving a width of 123 - 90 = 33. The bottom moves
    // from 63 to 60 + 30 = 90, giving a height of 90 - 47 = 43.
    growRasterBox(h, 90, 60, 5, 30, 0);
    EXPECT_EQ(job->rasterBox.left, 90);
    EXPECT_EQ(job->rasterBox.width, 33);
    EXPECT_EQ(job->rasterBox.height, 43);
    // Direct mode decides nothing and grows nothing.
    job->directMode = 1;
    job->drawOnBoth = 1;
    beginRasterItem(h, 13, 0, 0, nullptr);
    EXPECT_EQ(job->drawOnBoth, 1);
    growRasterBox(h, 0, 0, 1, 1, 0);
    // A box grown to include the origin would start at 0, and an emptied one would not hold 90
    // either.
    EXPECT_EQ(job->rasterBox.left, 90);
    job->directMode = 0;
}

TEST_F(DeviceLayerTest, PageBitmapLifetimeAndSize) {
    // Without a form: the printer's paper (A4 at 600 dpi).
    const int paperW = GetDeviceCaps(printerDc, PHYSICALWIDTH),
              paperH = GetDeviceCaps(printerDc, PHYSICALHEIGHT);
    // 210 mm at 600 dpi is 4960.6 dots and 297 mm is 7015.7, both rounded up. These are fatal
    // checks because the sizes below are compared with them.
    ASSERT_EQ(paperW, 4961);
    ASSERT_EQ(paperH, 7016);
    const int32_t h = openJob(KB_KIND_PRINTER, 0, 0);
    JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->pageBitmapWidth, paperW);
    EXPECT_EQ(job->pageBitmapHeight, paperH);
    EXPECT_EQ(job->pageEnded, 0);
    EXPECT_EQ(job->drawOnBoth, 1);
    // The far corner being white shows that the bitmap spans the whole paper and was cleared.
    EXPECT_EQ(GetPixel(job->pageBitmapDc, paperW - 1, paperH - 1), RGB(255, 255, 255));
    EXPECT_EQ(currentDrawDc(h), job->pageBitmapDc);
    // A job that draws through a page bitmap answers 144 here, not the printer's own 600, which
    // direct mode gives.
    EXPECT_EQ(effectDpi(h), 144);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(job->pageBitmapDc, nullptr);
    EXPECT_EQ(job->pageEnded, 1);
    EXPECT_EQ(kbEndDoc(h), 0); // the printer DC takes one document at a time
    // A page size given to kbCreate is for page images and PDF pages: a
    // printer's page stays its paper, even when that size would pass the
    // image limit at 600 dpi. An abort frees it without EndPage.
    const int32_t g = openJob(KB_KIND_PRINTER, 34000, 170000);
    JobContext *jg = lookupJobContext(g);
    EXPECT_EQ(jg->pageBitmapWidth, paperW);
    EXPECT_EQ(jg->pageBitmapHeight, paperH);
    EXPECT_TRUE(hasDevicePageBitmap(g));
    // The job stays open after an abort, so its context can still be read below. Unlike kbEndPage,
    // the abort leaves pageEnded at 0.
    EXPECT_EQ(kbAbortDoc(g), 0);
    EXPECT_FALSE(hasDevicePageBitmap(g));
    EXPECT_EQ(jg->pageEnded, 0);
}

TEST_F(DeviceLayerTest, ClosingAJobMidPageFreesThePageBitmap) {
    for (int32_t kind : {KB_KIND_PRINTER, KB_KIND_PDF}) {
        const int32_t h = openJob(kind);
        JobContext *job = lookupJobContext(h);
        // Both handles are copied out now, because the job context must not be read once the job
        // is closed.
        HDC page = job->pageBitmapDc;
        HBITMAP bitmap = job->pageBitmap;
        ASSERT_NE(page, nullptr);
        // openJob put this job last in the list. It is removed so that TearDown does not close it
        // a second time.
        jobs.pop_back();
        EXPECT_EQ(kbClose(h), 0);
        // GetDeviceCaps answers 0 for a DC that has been deleted, which makes it a simple test of
        // whether the handle is alive.
        EXPECT_EQ(GetDeviceCaps(page, LOGPIXELSX), 0) << kind; // the DC is gone
        EXPECT_EQ(GetObjectType(bitmap), 0u) << kind;
    }
}

TEST_F(DeviceLayerTest, BlitsReadASurfaceThatExists) {
    const int32_t h = openJob(KB_KIND_PRINTER);
    JobContext *job = lookupJobContext(h);
    HBITMAP bm = nullptr;
    HGDIOBJ initial = nullptr;
    HDC work = createWorkDc(h, 8, 8, &bm, &initial);
    ASSERT_NE(work, nullptr);
    SelectObject(job->pageBitmapDc, GetStockObject(BLACK_BRUSH));
    Rectangle(job->pageBitmapDc, 0, 0, 4, 4);
    // The work surface starts white, so a black pixel at (1,1) can only have come from the page
    // bitmap.
    fillDcWhite(work, 8, 8);
    // With nullptr as the source DC, the blit reads from wherever the job currently draws, here
    // the page bitmap.
    EXPECT_TRUE(blitFromDrawDc(h, work, 0, 0, 8, 8, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(work, 1, 1), RGB(0, 0, 0));
    // Direct mode has no page bitmap: the printer cannot be read back, so
    // the blit fails instead of reading nothing.
    EXPECT_EQ(kbEndPage(h), 0);
    // The mode is switched between two pages: the old bitmap went with kbEndPage, and the page
    // begun next has to come up without one.
    job->directMode = 1;
    EXPECT_EQ(beginPageIfNeeded(h), 0);
    EXPECT_EQ(job->pageBitmapDc, nullptr);
    EXPECT_FALSE(blitFromDrawDc(h, work, 0, 0, 8, 8, nullptr, 0, 0, SRCCOPY));
    // With no page bitmap, drawing falls back to the output DC, and the resolution for effects
    // becomes the device's own.
    EXPECT_EQ(currentDrawDc(h), job->outputDc);
    EXPECT_EQ(effectDpi(h), 600);
    // This has to happen before initial is handed to the calls below, which reuse the variable.
    SelectObject(work, initial);
    DeleteObject(bm);
    DeleteDC(work);
    // Work and mask surfaces refuse sizes whose bytes do not fit.
    HBITMAP m = nullptr;
    // 1 << 17 squared is 2^34 pixels, more than a 32-bit size can count. A refusal is reported as
    // a null DC.
    EXPECT_EQ(createWorkDc(h, 1 << 17, 1 << 17, &m, &initial), nullptr);
    EXPECT_EQ(createMaskDc(h, 0, 10, &m, &initial), nullptr);
    HDC mask = createMaskDc(h, 16, 4, &m, &initial);
    ASSERT_NE(mask, nullptr);
    BITMAP info{};
    GetObjectA(m, sizeof info, &info);
    // A mask has one bit per pixel.
    EXPECT_EQ(info.bmBitsPixel, 1);
    SelectObject(mask, initial);
    DeleteObject(m);
    DeleteDC(mask);
    job->directMode = 0;
}

TEST(DeviceLayer, PlainHelpers) {
    struct Case {
        int32_t w, h, size;
    } cases[] = {
        {0, 0, 40}, {1, 1, 44}, {3, 2, 2 * 12 + 40}, {4, 5, 5 * 12 + 40}, {-1, 5, -1}, {100000, 100000, -1},
    };
    // The size is the 40-byte header plus padded rows: a width of 3 takes 9 bytes, padded to 12,
    // so two rows give 64. An empty image is still a valid header of 40. A negative side, or a
    // total too large for 32 bits, gives -1.
    for (const Case &c : cases) EXPECT_EQ(dibSize24(c.w, c.h), c.size) << c.w << "x" << c.h;
    // No job is open in this test. Handles that belong to no job get a neutral answer, 0 or
    // nullptr.
    EXPECT_EQ(effectDpi(0), 0);
    EXPECT_EQ(currentDrawDc(12345), nullptr);
}

TEST_F(DeviceLayerTest, AccessorsByKind) {
    const int32_t p = openJob(KB_KIND_PRINTER);
    const int32_t d = openJob(KB_KIND_PDF);
    JobContext *jp = lookupJobContext(p), *jd = lookupJobContext(d);
    jp->zoom = 400;
    // The printer job answers 150 for a zoom of 400, while a PDF job returns its field as it
    // stands.
    EXPECT_EQ(effectZoom(p), 150);
    EXPECT_EQ(effectZoom(d), jd->zoom);
    // 101 is the first fill code that a printer job rasterises, as 100 shows. A PDF job does not
    // rasterise even 150.
    EXPECT_EQ(needsRasterFill(p, 101), 1);
    EXPECT_EQ(needsRasterFill(p, 100), 0);
    EXPECT_EQ(needsRasterFill(d, 150), 0);
    jp->effectResolution = 144;
    // There are 1440 twips to the inch, so in hundredths 144000 / 144 = 1000.
    EXPECT_EQ(hundredthTwipsPerDot(p), 1000);
    jp->effectResolution = 0;
    // A resolution of 0 means none is set, and the output's own is used instead, which also avoids
    // a division by zero.
    EXPECT_EQ(hundredthTwipsPerDot(p), 144000 / jp->outputDpi);
    jd->stringMode = 2;
    EXPECT_EQ(usesUtf8Strings(d, "x"), 1);
    EXPECT_EQ(usesUtf8Strings(p, "x"), 0);
    // For a PDF job the second DC is the page bitmap, the one that lines and state reach beside
    // the writer.
    EXPECT_EQ(currentSecondDc(d), jd->pageBitmapDc);
}
