// Page content: the operators the writer emits (read back inflated by qpdf)
// and where shapes land when rendered one device unit to the pixel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/pdf_format.h"
#include "pdf_test_util.h"

namespace {

using pdftest::buildDocument;
using pdftest::checkedFile;
using pdftest::Drawing;

// The state each page starts with; the operator table lists only what follows it. Its "0.5 w"
// equals a pdfSetLineWidth of 100, which counts hundredths of a device unit. A page that opens
// with a colour has RG and rg lines after "0 Tr", so it does not begin with this string and must
// be compared whole.
constexpr const char *kOpening = "q\r\n0 Tr\r\n0 Ts 0 j 2 J\r\n0.5 w\r\n[] 0 d\r\n";

// Overlapping matches count too, because the search resumes one character after a hit and not past
// its end.
size_t count(const std::string &text, const std::string &piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The decoded content of the single page of a checked one-page document.
std::string pageContent(const std::string &name, const Drawing &draw, int32_t height = 842) {
    // Object 7 is the first page and object 8 its content stream. With the default height a device
    // y lands at 842 - y / 2 points.
    std::string path = checkedFile(buildDocument(595, height, {draw}), name);
    return pdftest::streamData(path, 8);
}

TEST(PdfContent, EmptyPageOpensAndClosesItsGraphicsState) {
    EXPECT_EQ(pageContent("empty", nullptr), std::string(kOpening) + "Q\r\n");
    // A pen colour set before the page is written once when the page opens.
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfStartDocument(d, nullptr);
    // Set after the document starts but before a page exists, so the colour can reach the content
    // only through state the document carries into the page. The low byte is red, hence "1 0 0",
    // and the pen sets both stroke and fill colour.
    pdfSetPenColor(d, 0x0000FF);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    // The file bytes are read out of d, so this has to come before the destroy.
    std::string path = checkedFile(pdftest::fileBytes(d), "pen-before-page");
    destroyPdfDocument(d);
    EXPECT_EQ(pdftest::streamData(path, 8),
              "q\r\n0 Tr\r\n1 0 0 RG\r\n1 0 0 rg\r\n0 Ts 0 j 2 J\r\n0.5 w\r\n[] 0 d\r\nQ\r\n");
}

struct OperatorCase {
    const char *name;
    Drawing draw;
    // The final "Q" that pairs with the opening "q" is added by the test; a "Q" in here closes the
    // shape's or clip's own "q".
    const char *body; // everything between the opening state and the closing "Q"
};

// A device unit is half a point and y is flipped. The box 100, 200, 300, 50 becomes x 100 / 2 =
// 50, y 842 - 50 / 2 = 817, width 200 / 2 = 100 and height -150 / 2 = -75, whichever corner comes
// first. The 100 and 1000 variants take hundredths and thousandths of a unit; the latter's sizes
// come out 0.007 short, 0.993 where 2000 / 2000 is 1. The ellipse is four curves whose handles are
// 0.5523 of the radius: 30 * 0.5523 = 16.569.
const OperatorCase kOperatorCases[] = {
    {"rect-stroke", [](PdfDocument *d) { pdfRectangle(d, 100, 200, 300, 50); },
     "q\r\n50 817 100 -75 re\r\nS\r\nQ\r\n"},
    {"rect-null-pen",
     [](PdfDocument *d) {
         // Dash style 5 is a pen that draws nothing: the painting operator loses its stroke, so S
         // becomes n here and B becomes f in the solid case below.
         pdfSetDashStyle(d, 5);
         pdfRectangle(d, 100, 200, 300, 50);
     },
     "q\r\n50 817 100 -75 re\r\nn\r\nQ\r\n"},
    {"rect-solid",
     [](PdfDocument *d) {
         // Fill kind 1 writes no colour of its own: B fills with the current rg, which the pen
         // colour also sets.
         pdfSetFillKind(d, 1);
         pdfRectangle(d, 300, 50, 100, 200);
     },
     "q\r\n50 817 100 -75 re\r\nB\r\nQ\r\n"},
    {"rect-solid-null-pen",
     [](PdfDocument *d) {
         pdfSetDashStyle(d, 5);
         pdfSetFillKind(d, 1);
         pdfRectangle(d, 100, 200, 300, 50);
     },
     "q\r\n50 817 100 -75 re\r\nf\r\nQ\r\n"},
    {"grey-37",
     [](PdfDocument *d) {
         // Code 37 folds onto kind 3, a 0.5 grey; kind 2 is 0.25. The grey is set between the
         // shape's q and Q, so the earlier fill colour is back once the shape is done.
         pdfSetFillKind(d, 37);
         pdfRectangle(d, 100, 200, 300, 50);
     },
     "q\r\n0.5 0.5 0.5 rg\r\n50 817 100 -75 re\r\nB\r\nQ\r\n"},
    {"grey-2",
     [](PdfDocument *d) {
         pdfSetFillKind(d, 2);
         pdfRectangle(d, 100, 200, 300, 50);
     },
     "q\r\n0.25 0.25 0.25 rg\r\n50 817 100 -75 re\r\nB\r\nQ\r\n"},
    {"hatch-opaque",
     [](PdfDocument *d) {
         // An opaque hatch paints the box twice: first plain in the background colour with f, then
         // with the pattern in the pen colour with B. The pen is blue and the background red, as
         // the low byte is red. Code 14 folds onto kind 8, which names the pattern /P8.
         pdfSetPenColor(d, 0xFF0000);
         pdfSetBackgroundColor(d, 0x0000FF);
         pdfSetFillKind(d, 14);
         pdfRectangle(d, 100, 200, 300, 50);
     },
     "0 0 1 RG\r\n0 0 1 rg\r\nq\r\n1 0 0 rg\r\n50 817 100 -75 re\r\nf\r\n/Cs5 cs\r\n0 0 1 /P8 scn\r\n"
     "50 817 100 -75 re\r\nB\r\nQ\r\n"},
    {"hatch-transparent",
     [](PdfDocument *d) {
         // Mode 1 leaves out the background pass, so the box appears once. With no pen colour set,
         // the pattern is given black.
         pdfSetBackgroundMode(d, 1);
         pdfSetFillKind(d, 240);
         pdfRectangle(d, 100, 200, 300, 50);
     },
     "q\r\n/Cs5 cs\r\n0 0 0 /P11 scn\r\n50 817 100 -75 re\r\nB\r\nQ\r\n"},
    {"rect100", [](PdfDocument *d) { pdfRectangle100(d, 100, 200, 300, 50); },
     "q\r\n0.5 841.75 1 -0.75 re\r\nS\r\nQ\r\n"},
    {"rect1000", [](PdfDocument *d) { pdfRectangle1000(d, 1000, 2000, 3000, 500); },
     "q\r\n0.5 841.75 0.993 -0.743 re\r\nS\r\nQ\r\n"},
    {"ellipse", [](PdfDocument *d) { pdfEllipse(d, 0, 0, 120, 60); },
     "q\r\n30 842 m\r\n46.569 842 60 835.284 60 827 c\r\n60 818.716 46.569 812 30 812 c\r\n"
     "13.431 812 0 818.716 0 827 c\r\n0 835.284 13.431 842 30 842 c\r\nS\r\nQ\r\n"},
    {"polygon",
     [](PdfDocument *d) {
         // The outline is closed by an explicit line back to the first point, so three points give
         // one m and three l.
         const int32_t p[] = {0, 0, 10, 0, 10, 10};
         pdfPolygon(d, p, 3);
     },
     "q\r\n 0 842 m  5 842 l  5 837 l  0 842 l S\r\nQ\r\n"},
    {"polyline",
     [](PdfDocument *d) {
         // The same points left open: no line back, and no q and Q around them.
         const int32_t p[] = {0, 0, 10, 0, 10, 10};
         pdfPolyline(d, p, 3);
     },
     " 0 842 m  5 842 l  5 837 l  S\r\n"},
    {"bezier",
     [](PdfDocument *d) {
         const int32_t p[] = {0, 0, 2, 0, 4, 0, 6, 0};
         // pdfPolyBezier spends its first point on the m, so four points make one curve.
         // pdfPolyBezierTo continues from the current point and wants only multiples of three,
         // hence p + 2 (past the first x, y pair) with a count of 3.
         pdfBeginPath(d);
         pdfPolyBezier(d, p, 4);
         pdfPolyBezierTo(d, p + 2, 3);
         pdfStrokePath(d);
     },
     " 0 842 m  1 842  2 842  3 842 c\r\n 1 842  2 842  3 842 c\r\n S\r\n"},
    {"free-path",
     [](PdfDocument *d) {
         pdfBeginPath(d);
         pdfMoveTo(d, 2, 4);
         pdfLineTo(d, 6, 8);
         // With fill kind still 0 there is nothing to fill with, and the path is painted with S.
         pdfFillPath(d);
     },
     "q\r\n1 840 m 3 838 l S\r\nQ\r\n"},
    // Dashes follow the width and cap cached when the style is set.
    {"dash-round",
     [](PdfDocument *d) {
         pdfSetLineWidth(d, 300);
         pdfSetLineCap(d, 0);
         pdfSetDashStyle(d, 1);
     },
     "1.5 w\r\n1 J\r\n[2.917 2.917] 0 d\r\n"},
    {"dash-flat",
     [](PdfDocument *d) {
         // Round caps lengthen the painted dash, so 1.458 moves from dash to gap for them: the
         // flat 4.375 on and 1.458 off here is 2.917 on and 2.917 off in the round case. The
         // period, about 5.833, is the same.
         pdfSetLineWidth(d, 300);
         pdfSetLineCap(d, 2);
         pdfSetDashStyle(d, 1);
     },
     "1.5 w\r\n0 J\r\n[4.375 1.458] 0 d\r\n"},
    {"dot-round",
     [](PdfDocument *d) {
         // The dash is 0.1 long and not zero; its round caps turn it into a dot about as wide as
         // the 1.5 point line.
         pdfSetLineWidth(d, 300);
         pdfSetLineCap(d, 0);
         pdfSetDashStyle(d, 2);
     },
     "1.5 w\r\n1 J\r\n[0.1 2.917] 0 d\r\n"},
    {"dash-hairline",
     [](PdfDocument *d) {
         // Lengths scaled from a width of 0 would vanish, so a hairline gets a fixed pattern for
         // each style.
         pdfSetLineWidth(d, 0);
         pdfSetLineCap(d, 2);
         pdfSetDashStyle(d, 1);
     },
     "0 w\r\n0 J\r\n[12 6] 0 d\r\n"},
    {"dot-hairline",
     [](PdfDocument *d) {
         pdfSetLineWidth(d, 0);
         pdfSetDashStyle(d, 2);
     },
     "0 w\r\n[2.8 2.8] 0 d\r\n"},
    {"dash-dot-hairline",
     [](PdfDocument *d) {
         pdfSetLineWidth(d, 0);
         pdfSetDashStyle(d, 3);
     },
     "0 w\r\n[6 4 1.6 4] 0 d\r\n"},
    {"dash-dot-dot-hairline",
     [](PdfDocument *d) {
         pdfSetLineWidth(d, 0);
         pdfSetDashStyle(d, 4);
     },
     "0 w\r\n[6 3.6 1.6 3.6 1.6 3.6] 0 d\r\n"},
    // Thinner than the width rule allows: no zero-length dashes.
    {"dash-thin",
     [](PdfDocument *d) {
         pdfSetLineWidth(d, 50);
         pdfSetLineCap(d, 2);
         pdfSetDashStyle(d, 1);
     },
     "0.25 w\r\n0 J\r\n[12 6] 0 d\r\n"},
    {"dash-dot-thin",
     [](PdfDocument *d) {
         // 99 is the last width below the opening 100. It still gets the hairline's fixed lengths,
         // while the dash-twice case at 100 gets scaled ones, 0.833.
         pdfSetLineWidth(d, 99);
         pdfSetDashStyle(d, 3);
     },
     "0.495 w\r\n[6 4 1.6 4] 0 d\r\n"},
    {"dash-twice",
     [](PdfDocument *d) {
         // The second call repeats the cached style and writes nothing; the unknown style 9
         // returns to a solid line.
         pdfSetDashStyle(d, 1);
         pdfSetDashStyle(d, 1);
         pdfSetDashStyle(d, 9);
     },
     "[0.833 0.833] 0 d\r\n[] 0 d\r\n"},
    {"caps-and-joins",
     [](PdfDocument *d) {
         // The codes are not PDF's own numbers: caps 0, 1, 2 become 1 J, 2 J, 0 J and joins 0, 1,
         // 2 become 1 j, 0 j, 2 j. Repeats and the unknown cap 7 write nothing.
         for (int code : {0, 0, 1, 2, 7}) pdfSetLineCap(d, code);
         for (int code : {0, 1, 1, 2}) pdfSetLineJoin(d, code);
     },
     "1 J\r\n2 J\r\n0 J\r\n1 j\r\n0 j\r\n2 j\r\n"},
    {"width-cache",
     [](PdfDocument *d) {
         // 100 is already in force from the page opening, so it is not written. The two calls
         // after it leave a single "0 w": a negative width never reaches the page.
         pdfSetLineWidth(d, 100);
         pdfSetLineWidth(d, -5);
         pdfSetLineWidth(d, 0);
     },
     "0 w\r\n"},
    {"colour-cache",
     [](PdfDocument *d) {
         // The pen fills both the stroke and the fill cache, so the next three calls find their
         // colour already set. Text and fill share one cache as well: after the green text colour
         // the green fill writes nothing.
         pdfSetPenColor(d, 0x0080FF);
         pdfSetPenColor(d, 0x0080FF);
         pdfSetStrokeColor(d, 0x0080FF);
         pdfSetFillColor(d, 0x0080FF);
         pdfSetTextColor(d, 0x00FF00);
         pdfSetFillColor(d, 0x00FF00);
     },
     "1 0.5 0 RG\r\n1 0.5 0 rg\r\n0 1 0 rg\r\n"},
    // The clamp of a number too long for its format keeps the sign.
    {"clamp",
     [](PdfDocument *d) {
         // -24691357 / 2 is -12345678.5, too long, and becomes -99999.999. The y of -158 is 842 -
         // 2000 / 2, an ordinary value below the page that passes unchanged.
         pdfMoveTo(d, -24691357, 0);
         pdfLineTo(d, 24691357, 2000);
         pdfStrokePath(d);
     },
     "-99999.999 842 m 99999.999 -158 l  S\r\n"},
    // A clip saves the state; at its end the caches take back what they
    // held before it, so what was set inside is written again after it.
    {"clip",
     [](PdfDocument *d) {
         // The clip box is written from its bottom edge with a positive height, y 842 - 200 / 2 =
         // 742 and height 150 / 2 = 75, unlike a drawn rectangle, which starts at the top. Were
         // the caches not put back at the Q, the later setters would take their values as already
         // in force and skip them.
         pdfBeginClip(d, 300, 50, 100, 200);
         pdfSetLineWidth(d, 300);
         pdfSetPenColor(d, 0x0000FF);
         pdfEndClip(d);
         pdfSetLineWidth(d, 300);
         pdfSetPenColor(d, 0x0000FF);
         pdfEndClip(d); // no clip open: nothing
     },
     "q\r\n50 742 100 75 re W n\r\n1.5 w\r\n1 0 0 RG\r\n1 0 0 rg\r\nQ\r\n1.5 w\r\n1 0 0 RG\r\n1 0 0 rg\r\n"},
    // A second clip ends the first; the page's end ends the last.
    {"clip-twice",
     [](PdfDocument *d) {
         // Clips replace each other and do not nest, so the second box is not intersected with the
         // first: 1 point square, then 2.
         pdfBeginClip(d, 0, 0, 2, 2);
         pdfBeginClip(d, 0, 0, 4, 4);
     },
     "q\r\n0 841 1 1 re W n\r\nQ\r\nq\r\n0 840 2 2 re W n\r\nQ\r\n"},
};

TEST(PdfContent, OperatorsAsWritten) {
    for (const OperatorCase &c : kOperatorCases) {
        SCOPED_TRACE(c.name);
        std::string content = pageContent(c.name, c.draw);
        // Has to stop the case on failure: the substr below cuts by length and means nothing if
        // the opening differs.
        ASSERT_EQ(content.compare(0, std::strlen(kOpening), kOpening), 0) << content;
        EXPECT_EQ(content.substr(std::strlen(kOpening)), std::string(c.body) + "Q\r\n");
        EXPECT_EQ(count(content, "q\r\n"), count(content, "Q\r\n"));
        // A dash array starting with 0 would have a first dash of no length, invisible with flat
        // caps.
        EXPECT_EQ(content.find("[0 "), std::string::npos);
    }
}

TEST(PdfContent, FillCodesFoldOntoFillKinds) {
    // Pairs of the code passed in and the kind read back. Several codes share a kind, such as 14
    // and 8 elsewhere in these tests; 301 still folds onto 11, and -3 is stored unchanged.
    const std::pair<int, int> cases[] = {
        {0, 0},   {5, 5},   {11, 11}, {12, 9},   {15, 8},   {17, 10},  {19, 11},  {23, 10},  {29, 11}, {30, 7},
        {31, 6},  {32, 9},  {33, 8},  {34, 11},  {35, 10},  {36, 11},  {37, 3},   {39, 10},  {40, 11}, {213, 7},
        {214, 6}, {221, 9}, {224, 8}, {225, 11}, {236, 10}, {240, 11}, {244, 10}, {301, 11}, {-3, -3}};
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    EXPECT_EQ(pdfGetFillKind(d), 0);
    for (const auto &[code, kind] : cases) {
        pdfSetFillKind(d, code);
        EXPECT_EQ(pdfGetFillKind(d), kind) << code;
    }
    // An unknown mode is refused with -1.
    EXPECT_EQ(pdfSetBackgroundMode(d, 3), -1);
    EXPECT_EQ(pdfSetBackgroundMode(d, 1), 0);
    destroyPdfDocument(d);
}

TEST(PdfContent, ArcInOneDegreeSteps) {
    // Start and end in the same whole degree: the full circle, 360 steps and
    // the exact end point.
    std::string content = pageContent("full-arc", [](PdfDocument *d) {
        // After the document come the arc kind, the continue flag, the box, then the start and end
        // points. Angles run counterclockwise from straight down, so right is 90 and top 180. From
        // the centre (1000, 1000) the start lies 1000 right and 10 up: 90 + 0.57 degrees.
        pdfArc(d, 1, 0, 0, 0, 2000, 2000, 2000, 990, 2000, 985); // 90.57 and 90.86 degrees
    });
    EXPECT_EQ(count(content, " m "), 1u);
    EXPECT_EQ(count(content, " l "), 361u);
    // A plain arc stays open: the stroke follows its last line directly.
    EXPECT_NE(content.find(" l  S\r\n"), std::string::npos);
    // Continued arcs join the path with a line and stay unpainted until the
    // path is painted.
    content = pageContent("continued-arc", [](PdfDocument *d) {
        pdfBeginPath(d);
        pdfMoveTo(d, 0, 0);
        // The flag after the kind is 1, so the arc's start is reached with a line from (0, 0) and
        // the pdfMoveTo supplies the only m.
        pdfArc(d, 1, 1, 0, 0, 200, 200, 200, 100, 100, 0);
        EXPECT_EQ(pdfStrokePath(d), 0);
    });
    EXPECT_EQ(count(content, " m "), 1u);
    EXPECT_EQ(count(content, " l "), 92u); // the joining start, 90 .. 179 and the end point
}

TEST(PdfContent, ArcOnAnEllipseEndsOnTheRadialsThroughItsPoints) {
    // A 3:1 ellipse round (300, 100); the radials at 45 degrees up to the
    // right and up to the left meet it at (394.87, 5.13) and (205.13, 5.13),
    // not at the ellipse's 45-degree parameter points (512, 29), (88, 29).
    const std::string content =
        pageContent("ellipse-arc", [](PdfDocument *d) { pdfArc(d, 1, 0, 0, 0, 600, 200, 400, 0, 200, 0); });
    // Points are rounded to whole device units before halving: 394.87 becomes 395 and then 197.5,
    // and 5.13 becomes 5 and then 842 - 2.5 = 839.5.
    EXPECT_NE(content.find("197.5 839.5 m "), std::string::npos) << content;
    EXPECT_NE(content.find("102.5 839.5 l  S\r\n"), std::string::npos) << content;
    // The box in either corner order.
    const std::string turned = pageContent(
        "ellipse-arc-turned", [](PdfDocument *d) { pdfArc(d, 1, 0, 600, 200, 0, 0, 400, 0, 200, 0); });
    EXPECT_EQ(turned, content);
}

TEST(PdfContent, HatchPatternWrittenOncePerDocumentAndListedPerPage) {
    auto hatch = [](int code) {
        return [code](PdfDocument *d) {
            pdfSetFillKind(d, code);
            pdfRectangle(d, 0, 0, 40, 40);
        };
    };
    // Codes 14 and 8 both mean kind 8, so pages one and two share one pattern object. The blank
    // third page must list none, and 240 adds kind 11 on the last.
    std::string bytes = buildDocument(200, 200, {hatch(14), hatch(8), nullptr, hatch(240)});
    checkedFile(bytes, "patterns");
    EXPECT_EQ(count(bytes, "/PatternType 1"), 2u);
    // Page objects 7, 10, 12, 14; the kind-8 pattern is object 9, kind 11 object 16.
    EXPECT_EQ(count(bytes, "/Pattern <<\r\n/P8 9 0 R\r\n>>"), 2u);
    EXPECT_EQ(count(bytes, "/Pattern <<\r\n/P11 16 0 R\r\n>>"), 1u);
    // The cell table starts at kind 6, hence the offset.
    const std::string cell = pdf::kHatchCells[8 - 6].content;
    EXPECT_NE(bytes.find("/BBox [0 0 4 4]\r\n/XStep 4\r\n/YStep 4\r\n/Resources 5 0 R\r\n/Length " +
                         std::to_string(cell.size()) + "\r\n>>\r\nstream\r\n" + cell + "\r\nendstream"),
              std::string::npos);
}

TEST(PdfContent, ColoursAreWrittenAgainOnANewPage) {
    // The repeated call would add a second pair of operators if the cache failed within a page.
    auto red = [](PdfDocument *d) {
        pdfSetPenColor(d, 0x0000FF);
        pdfSetPenColor(d, 0x0000FF);
    };
    std::string path = checkedFile(buildDocument(200, 200, {red, red}), "colours-per-page");
    // With no pattern object in between, the pages are 7 and 9 and their contents 8 and 10. A new
    // page starts from PDF's default colours, so a cache carried over unwritten would leave page
    // two black.
    for (int object : {8, 10}) {
        std::string content = pdftest::streamData(path, object);
        EXPECT_EQ(count(content, "1 0 0 RG\r\n"), 1u) << object;
        EXPECT_EQ(count(content, "1 0 0 rg\r\n"), 1u) << object;
    }
}

// ---- rendering ----

struct Probe {
    // Pixel position from the top left, which equals device units at the default rendering size.
    int x, y;
    bool dark;
};

struct ShapeCase {
    const char *name;
    Drawing draw;
    std::vector<Probe> probes;
};

// The box spans 40 to 200 by 40 to 120. Probes keep two or more pixels from its edges, so the
// outline and smoothing cannot decide the result.
const std::vector<Probe> kBoxProbes = {{120, 80, true},  {42, 42, true},    {198, 118, true}, {36, 80, false},
                                       {204, 80, false}, {120, 124, false}, {120, 36, false}};

std::vector<ShapeCase> shapeCases() {
    return {
        {"box", [](PdfDocument *d) { pdfRectangle(d, 40, 40, 200, 120); }, kBoxProbes},
        {"box100", [](PdfDocument *d) { pdfRectangle100(d, 4000, 12000, 20000, 4000); }, kBoxProbes},
        {"box1000", [](PdfDocument *d) { pdfRectangle1000(d, 40000, 40000, 200000, 120000); }, kBoxProbes},
        {"ellipse",
         [](PdfDocument *d) { pdfEllipse(d, 40, 40, 360, 240); },
         {{200, 140, true},
          {200, 44, true},
          {356, 140, true},
          {46, 46, false},
          {364, 140, false},
          {200, 244, false}}},
        {"pie-ccw",
         [](PdfDocument *d) { pdfArc(d, 2, 0, 40, 40, 360, 360, 360, 200, 200, 40); },
         {{280, 120, true}, {120, 120, false}, {280, 280, false}, {120, 280, false}}},
        {"pie-cw",
         [](PdfDocument *d) {
             // Direction 2 runs clockwise from the same start to the same end, so the pie covers
             // the three quarters that the case above leaves empty.
             pdfSetArcDirection(d, 2);
             pdfArc(d, 2, 0, 40, 40, 360, 360, 360, 200, 200, 40);
         },
         {{280, 120, false}, {120, 120, true}, {280, 280, true}, {120, 280, true}}},
        {"chord",
         [](PdfDocument *d) { pdfArc(d, 3, 0, 40, 40, 360, 360, 360, 200, 200, 40); },
         {{300, 100, true}, {220, 180, false}, {120, 280, false}}},
        {"arc",
         [](PdfDocument *d) {
             pdfSetLineWidth(d, 2000); // 10 points, 20 units
             // (313, 87) lies on the curve, 113 right and 113 up from the centre (200, 200), about
             // 160 away. (280, 140) is inside the circle and light: kind 1 is stroked only, even
             // with a solid fill set.
             pdfArc(d, 1, 0, 40, 40, 360, 360, 360, 200, 200, 40);
         },
         {{313, 87, true}, {200, 200, false}, {87, 313, false}, {280, 140, false}}},
        {"polygon",
         [](PdfDocument *d) {
             const int32_t p[] = {40, 360, 200, 40, 360, 360};
             pdfPolygon(d, p, 3);
         },
         {{200, 300, true}, {60, 60, false}, {340, 100, false}}},
        {"bezier-stroke",
         [](PdfDocument *d) {
             // The curve's middle is at y (360 + 3 * 40 + 3 * 40 + 360) / 8 = 120. The stroke is
             // 16 units wide and covers 112 to 128 there, so 120 is dark and 100 is not.
             const int32_t p[] = {40, 360, 40, 40, 360, 40, 360, 360};
             pdfSetLineWidth(d, 1600);
             pdfBeginPath(d);
             pdfPolyBezier(d, p, 4);
             pdfStrokePath(d);
         },
         {{200, 120, true}, {40, 350, true}, {200, 200, false}, {200, 100, false}}},
        {"bezier-fill",
         [](PdfDocument *d) {
             const int32_t p[] = {40, 40, 360, 40, 360, 360};
             pdfBeginPath(d);
             // The same curve as in the stroke case, entered from the current point, so only three
             // points are passed. The line back along the base bounds the area to fill.
             pdfMoveTo(d, 40, 360);
             pdfPolyBezierTo(d, p, 3);
             pdfLineTo(d, 40, 360);
             pdfFillPath(d);
         },
         {{200, 200, true}, {200, 340, true}, {200, 100, false}, {20, 20, false}}},
    };
}

TEST(PdfRendering, ShapesLandInDeviceUnits) {
    for (const ShapeCase &c : shapeCases()) {
        SCOPED_TRACE(c.name);
        std::string bytes = buildDocument(200, 200, {[&](PdfDocument *d) {
                                              // Set before the case draws, so a case can still
                                              // override them, as those with their own line width
                                              // do.
                                              pdfSetPenColor(d, 0);
                                              pdfSetFillKind(d, 1);
                                              c.draw(d);
                                          }});
        pdftest::Raster raster = pdftest::render(checkedFile(bytes, c.name));
        // 200 points are 400 device units, so this confirms one pixel per unit, on which the probe
        // positions rest.
        ASSERT_EQ(raster.width, 400);
        ASSERT_EQ(raster.height, 400);
        for (const Probe &p : c.probes)
            EXPECT_EQ(raster.grey(p.x, p.y) < 40, p.dark) << "at " << p.x << "," << p.y;
    }
}

// Positions of the dark runs along a line of pixels.
std::vector<int> darkRuns(const pdftest::Raster &raster, bool alongRow, int at, int from, int to) {
    // Only the first pixel of a run is recorded. A run already dark at "from" is recorded there,
    // even if it began earlier; "to" itself is not looked at.
    std::vector<int> starts;
    bool inRun = false;
    for (int i = from; i < to; ++i) {
        bool dark = (alongRow ? raster.grey(i, at) : raster.grey(at, i)) < 40;
        if (dark && !inRun) starts.push_back(i);
        inRun = dark;
    }
    return starts;
}

// Small ellipses keep their shape: rendered ten pixels to the device unit,
// the fill covers every pixel well inside the ideal ellipse of the box and
// none well outside it (a 3 mm box is 17 units).
TEST(PdfRendering, SmallEllipsesFollowTheIdealCurve) {
    const struct {
        int32_t left, top, right, bottom;
    } boxes[] = {{20, 20, 37, 37}, {20, 20, 37, 31}, {21, 24, 32, 47}, {10, 10, 70, 41}};
    constexpr int kScale = 10;      // pixels per device unit at 1440 dpi
    constexpr double kMargin = 1.5; // pixels left to rasterisation
    for (const auto &box : boxes) {
        SCOPED_TRACE(testing::Message() << box.left << "," << box.top << "," << box.right << "," << box.bottom);
        std::string bytes = buildDocument(40, 40, {[&](PdfDocument *d) {
                                              pdfSetPenColor(d, 0);
                                              pdfSetFillKind(d, 1);
                                              // No outline: at 0.5 points it would be 10 pixels
                                              // wide here and reach 5 past the curve, well over
                                              // the margin.
                                              pdfSetDashStyle(d, 5);
                                              pdfEllipse(d, box.left, box.top, box.right, box.bottom);
                                          }});
        pdftest::Raster raster = pdftest::render(checkedFile(bytes, "small-ellipse"), 144 * kScale);
        ASSERT_EQ(raster.width, 80 * kScale);
        const double cx = (box.left + box.right) * kScale / 2.0, cy = (box.top + box.bottom) * kScale / 2.0;
        const double rx = (box.right - box.left) * kScale / 2.0, ry = (box.bottom - box.top) * kScale / 2.0;
        // Tests a point against the ideal ellipse with both half axes changed by "grow". For the
        // 17 unit box the radius is 85 pixels, so ink must cover 83.5 and stay within 86.5.
        auto within = [&](double x, double y, double grow) {
            const double a = rx + grow, b = ry + grow;
            return (x - cx) * (x - cx) / (a * a) + (y - cy) * (y - cy) / (b * b) < 1;
        };
        int missing = 0, stray = 0;
        for (int y = 0; y < raster.height; ++y)
            for (int x = 0; x < raster.width; ++x) {
                const bool ink = raster.grey(x, y) < 128;
                // Half a pixel is added to test pixel centres. Pixels between the two limits count
                // neither as missing nor as stray.
                if (!ink && within(x + 0.5, y + 0.5, -kMargin)) ++missing;
                if (ink && !within(x + 0.5, y + 0.5, kMargin)) ++stray;
            }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(stray, 0);
    }
}

TEST(PdfRendering, HatchesRepeatWithTheirPeriod) {
    // Four points of pattern step are eight device units.
    const struct {
        // Lines are crossed along a row or down a column, whichever meets them; code 16 is checked
        // both ways.
        int code;
        bool alongRow;
    } cases[] = {{14, false}, {12, true}, {31, true}, {30, true}, {16, true}, {16, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        std::string bytes = buildDocument(200, 200, {[&](PdfDocument *d) {
                                              pdfSetPenColor(d, 0);
                                              // Transparent, so only the pattern's lines are dark,
                                              // and the null pen set below adds no outline.
                                              pdfSetBackgroundMode(d, 1);
                                              pdfSetFillKind(d, c.code);
                                              pdfSetDashStyle(d, 5);
                                              pdfRectangle(d, 20, 20, 380, 380);
                                          }});
        pdftest::Raster raster = pdftest::render(checkedFile(bytes, "hatch" + std::to_string(c.code)));
        // The span stays 10 pixels inside the box. Its 340 pixels hold about 42 lines at a period
        // of 8, so the minimum of 30 guards against a spacing check that passes on few or no
        // lines.
        std::vector<int> runs = darkRuns(raster, c.alongRow, 203, 30, 370);
        ASSERT_GE(runs.size(), 30u);
        for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i] - runs[i - 1], 8) << i;
        EXPECT_GT(raster.grey(10, 10), 200); // nothing outside the box
    }
    // Opaque hatches show the background colour between their lines.
    std::string bytes = buildDocument(200, 200, {[](PdfDocument *d) {
                                          pdfSetPenColor(d, 0);
                                          pdfSetBackgroundColor(d, 0x0000FF);
                                          pdfSetFillKind(d, 14);
                                          pdfRectangle(d, 20, 20, 380, 380);
                                      }});
    pdftest::Raster raster = pdftest::render(checkedFile(bytes, "hatch-opaque"));
    std::vector<int> runs = darkRuns(raster, false, 203, 30, 370);
    ASSERT_GE(runs.size(), 2u);
    // Four pixels on is half a period, between two lines. The raster has red in the high byte, the
    // document in the low one, so 0x0000FF reads back as 0xFF0000.
    EXPECT_EQ(raster.colour(203, runs[0] + 4), 0xFF0000u);
}

} // namespace
