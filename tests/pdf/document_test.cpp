// Document layout: objects, cross-reference table, Info, outlines, pages.
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/pdf_format.h"
#include "pdf_test_util.h"

namespace {

using pdftest::buildDocument;
using pdftest::checkedFile;
using pdftest::run;

// Object number -> its text, found through the cross-reference table, which
// is checked against the bytes on the way.
std::map<int, std::string> objectsByXref(const std::string &bytes) {
    // Walks from the end of the file, as a PDF reader does: startxref gives the table's offset,
    // the table gives each object's offset. A failed expectation here is reported against the test
    // that called it, and the walk goes on with what it found.
    std::map<int, std::string> objects;
    size_t startxref = bytes.rfind("startxref\r\n");
    EXPECT_NE(startxref, std::string::npos);
    if (startxref == std::string::npos) return objects;
    // The 11 bytes skipped are "startxref" and its line end; stoul then stops at the carriage
    // return after the digits.
    size_t xref = std::stoul(bytes.substr(startxref + 11));
    EXPECT_EQ(bytes.compare(xref, 6, "xref\r\n"), 0) << "startxref does not point at xref";
    // The subsection header, such as "0 11", lies between the xref keyword and the first entry.
    // Stepping past its line end puts line on the entry of object 0, the base of the offsets
    // computed in the loop.
    size_t line = bytes.find("\r\n", xref + 6) + 2;
    // Eight bytes skip "xref", its line end and the "0 " of the subsection header. The count
    // includes the free object 0, so "0 11" makes the loop visit objects 1 to 10.
    int count = std::stoi(bytes.substr(xref + 8));
    EXPECT_EQ(bytes.compare(line, 20, "0000000000 65535 f\r\n"), 0);
    for (int number = 1; number < count; ++number) {
        // Entries are found by multiplication, so each must be exactly 20 bytes: ten offset
        // digits, a space, five generation digits, a space, the letter and a two-byte line end.
        // Object 3 is read 60 bytes after line.
        std::string entry = bytes.substr(line + 20 * static_cast<size_t>(number), 20);
        EXPECT_EQ(entry.substr(10), " 00000 n\r\n") << number;
        size_t offset = std::stoul(entry.substr(0, 10));
        std::string head = std::to_string(number) + " 0 obj\r\n";
        EXPECT_EQ(bytes.compare(offset, head.size(), head), 0) << "entry of object " << number;
        size_t end = bytes.find("endobj\r\n", offset);
        // The stored text runs from the object's "N 0 obj" head up to, but without, endobj.
        objects[number] = bytes.substr(offset, end - offset);
    }
    return objects;
}

// Pins the numbering that other tests here rely on: 1 is the catalog, 2 Info, 3 the outline root,
// 4 the page tree, 5 and 6 shared resources, 7 the page, 8 its content. The outline items come
// last, 9 for the document and 10 for its page. A new object written anywhere before them shifts
// these numbers.
TEST(PdfDocumentLayout, OnePageDocumentHasTenObjectsInTheirPlaces) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    ASSERT_NE(d, nullptr);
    pdfSetPageGeometry(d, 595, 842, 0, 0, 595, 842);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    // With a null second argument the call returns a size, which is checked below to be one more
    // than the number of bytes in the file.
    const int32_t measured = pdfWriteFile(d, nullptr);
    std::string bytes = pdftest::fileBytes(d);
    destroyPdfDocument(d);
    EXPECT_EQ(static_cast<size_t>(measured), bytes.size() + 1);
    EXPECT_EQ(bytes.compare(0, 12, pdf::kFileHeader), 0);
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "%%EOF\r\n");
    checkedFile(bytes, "one-page");

    auto objects = objectsByXref(bytes);
    // Stops the test on a wrong count, because operator[] below would quietly insert an empty
    // string for a missing number and blur the cause.
    ASSERT_EQ(objects.size(), 10u);
    EXPECT_NE(objects[1].find("/OpenAction [ 7 0 R /Fit ]\r\n"), std::string::npos);
    EXPECT_NE(objects[1].find("/Outlines 3 0 R\r\n/PageMode /UseNone\r\n/Pages 4 0 R\r\n/Type /Catalog"),
              std::string::npos);
    // Text strings are written as hex UTF-16 that opens with the byte order mark FEFF. Only the
    // start of the producer is compared.
    EXPECT_NE(objects[2].find("/Producer <FEFF004B004F00420041"), std::string::npos);
    // Only the date prefix is compared, as the rest depends on when the test runs.
    EXPECT_NE(objects[2].find("/CreationDate (D:"), std::string::npos);
    EXPECT_NE(objects[2].find("/ModDate (D:"), std::string::npos);
    EXPECT_EQ(objects[2].find("/Author"), std::string::npos);
    EXPECT_EQ(objects[2].find("/Title"), std::string::npos);
    EXPECT_EQ(objects[2].find("/Trapped"), std::string::npos);
    // Count is 2 although 9 is both First and Last: it takes in the nested page item 10 as well as
    // the document's item.
    EXPECT_NE(objects[3].find("/Count 2\r\n/First 9 0 R\r\n/Last 9 0 R\r\n"), std::string::npos);
    EXPECT_NE(objects[4].find("/Count 1\r\n/Kids [ 7 0 R ]\r\n/Type /Pages"), std::string::npos);
    EXPECT_NE(objects[5].find("<< /ProcSet [/PDF] >>"), std::string::npos);
    EXPECT_NE(objects[6].find("[/Pattern /DeviceRGB]"), std::string::npos);
    EXPECT_NE(objects[7].find("/Contents [ 8 0 R ]\r\n/MediaBox [ 0 0 595 842 ]\r\n/CropBox [ 0 0 595 842 ]"),
              std::string::npos);
    EXPECT_NE(objects[8].find("/Filter /FlateDecode"), std::string::npos);
    // The 842 is the page height, so the bookmark opens at the top of the page; the nulls leave
    // the horizontal position and zoom as they are.
    EXPECT_NE(objects[9].find("/Parent 3 0 R\r\n/Dest [7 0 R /XYZ null 842 null]\r\n"
                              "/First 10 0 R\r\n/Last 10 0 R\r\n/Count 1\r\n"),
              std::string::npos);
    EXPECT_NE(objects[10].find("/Parent 9 0 R\r\n/Dest [7 0 R /XYZ null 842 null]\r\n>>"), std::string::npos);
    EXPECT_EQ(objects[10].find("/Next"), std::string::npos);
    EXPECT_EQ(objects[10].find("/Prev"), std::string::npos);
    // Neither the document nor its page has a title: their outline items
    // have none.
    EXPECT_EQ(objects[9].find("/Title"), std::string::npos);
    EXPECT_EQ(objects[10].find("/Title"), std::string::npos);
    // Eleven entries are the ten objects and the free object 0, and the trailer's Size has to
    // agree.
    EXPECT_NE(bytes.find("xref\r\n0 11\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("trailer\r\n<<\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n/Size 11\r\n>>\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.find("/Encrypt"), std::string::npos);
    EXPECT_EQ(bytes.find("/ID"), std::string::npos);
}

TEST(PdfDocumentLayout, InfoStringsPagesAndOutlinesReadBack) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    // Codes 22 to 28 fill the Info dictionary. Two values are chosen for their bytes: in code page
    // 932 the second byte of 表 is 0x5C, the backslash that escapes characters in a PDF string, and
    // the subject holds the characters that delimit PDF strings.
    const std::pair<int, const char *> settings[] = {
        {22, "Ann Author"},
        {23, "Report Creator"},
        {24, "Quarterly \x95\x5C\x8E\xA6"}, // 表示 in code page 932
        {25, "Subject (with) <brackets>"},
        {26, "alpha beta"},
        {27, "Other Producer"},
        {28, "True"}};
    for (const auto &[code, text] : settings) EXPECT_EQ(pdfSetProperty(d, code, text), 0);
    EXPECT_EQ(pdfSetProperty(d, 99, "ignored"), 0);
    pdfSetPageGeometry(d, 300, 400, 0, 0, 300, 400);
    // This name becomes the top outline item, while setting 24 becomes the Info title; the two are
    // read back separately below.
    pdfStartDocument(d, "Document \x93\xFA\x96\x7B"); // 日本
    const char16_t *titles[] = {u"First page", nullptr, u"\u4e09 third"};
    for (int i = 0; i < 3; ++i) {
        pdfNewPage(d);
        pdfBeginPageContent(d);
        // The new size applies to the open page and stays for later ones: page 1 keeps 300 x 400,
        // while pages 2 and 3 are both expected as 500 x 250.
        if (i == 1) pdfSetPageGeometry(d, 500, 250, 0, 0, 500, 250); // changes the open page
        pdfRectangle(d, 10, 10, 100, 100);
        if (titles[i]) pdfSetPageTitle(d, titles[i]);
        pdfEndPageContent(d);
        pdfEndPage(d);
    }
    pdfFinishDocument(d);
    std::string bytes = pdftest::fileBytes(d);
    destroyPdfDocument(d);
    const std::string path = checkedFile(bytes, "info");
    // Each page takes two objects, so the pages are 7, 9 and 11, the document's outline item is 13
    // and the page items are 14 to 16. The second page is therefore object 9 and its bookmark
    // object 15.
    auto objects = objectsByXref(bytes);
    EXPECT_NE(objects[2].find("/Trapped /True\r\n"), std::string::npos);

    // The page range makes pdfinfo print a size line for each page instead of one for the first.
    auto info = run("pdfinfo -enc UTF-8 -f 1 -l 3 '" + path + "'");
    ASSERT_EQ(info.status, 0);
    const char *expected[] = {"Title:           Quarterly 表示\n",
                              "Author:          Ann Author\n",
                              "Subject:         Subject (with) <brackets>\n",
                              "Keywords:        alpha beta\n",
                              "Creator:         Report Creator\n",
                              "Producer:        Other Producer\n",
                              "Pages:           3\n",
                              "Page    1 size:  300 x 400 pts",
                              "Page    2 size:  500 x 250 pts",
                              "Page    3 size:  500 x 250 pts"};
    for (const char *line : expected)
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;

    auto json = run("qpdf --json --json-key=outlines '" + path + "'");
    ASSERT_EQ(json.status, 0);
    const std::string &j = json.out;
    size_t top = j.find("\"title\": \"Document 日本\"");
    size_t first = j.find("\"title\": \"First page\"");
    // The page without a title has an outline item with no Title entry, which qpdf reports as an
    // empty string.
    size_t second = j.find("\"title\": \"\"");
    size_t third = j.find("\"title\": \"三 third\"");
    ASSERT_NE(top, std::string::npos) << j;
    ASSERT_NE(first, std::string::npos) << j;
    ASSERT_NE(second, std::string::npos) << j;
    ASSERT_NE(third, std::string::npos) << j;
    EXPECT_TRUE(first < second && second < third) << j;
    EXPECT_NE(j.find("\"destpageposfrom1\": 3"), std::string::npos);
    // Each bookmark points at its page with that page's height.
    EXPECT_NE(objects[15].find("/Dest [9 0 R /XYZ null 250 null]\r\n/Next 16 0 R\r\n/Prev 14 0 R"),
              std::string::npos)
        << objects[15];
}

TEST(PdfDocumentLayout, OverlongSettingsAreCutAtTheirFields) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    const std::string longText(5000, 'x');
    // Codes 20 and 21 are filled too and must go back to null before the document starts; 22 and
    // 28 get values of their own that the checks can tell apart.
    for (int code = 20; code <= 28; ++code) pdfSetProperty(d, code, longText.c_str());
    pdfSetProperty(d, 22, std::string(300, 'a').c_str());
    pdfSetProperty(d, 28, "False");
    pdfSetProperty(d, 20, nullptr); // no owner password
    pdfSetProperty(d, 21, nullptr);
    pdfStartDocument(d, nullptr);
    pdfNewPage(d);
    pdfBeginPageContent(d);
    pdfEndPageContent(d);
    pdfEndPage(d);
    pdfFinishDocument(d);
    std::string bytes = pdftest::fileBytes(d);
    destroyPdfDocument(d);
    const std::string path = checkedFile(bytes, "long-settings");
    auto info = run("pdfinfo '" + path + "'");
    // The newline after the 256 characters proves the cut: 300 letters went in, and a 257th would
    // break the match.
    EXPECT_NE(info.out.find("Author:          " + std::string(256, 'a') + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Creator:         " + std::string(256, 'x') + "\n"), std::string::npos);
}

// Reuses one PdfDocument for two documents, the first with one page and the second with two. The
// bytes read at the end must hold the second alone, numbered from the start again.
TEST(PdfDocumentLayout, SecondDocumentStartsAfresh) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    for (int round = 0; round < 2; ++round) {
        pdfStartDocument(d, "again");
        for (int page = 0; page <= round; ++page) {
            pdfNewPage(d);
            pdfBeginPageContent(d);
            pdfSetFillKind(d, 8);
            pdfRectangle(d, 0, 0, 50, 50);
            pdfEndPageContent(d);
            pdfEndPage(d);
        }
        pdfFinishDocument(d);
        // Operators after the last page lead nowhere once a new document starts.
        pdfSetLineCap(d, 2);
    }
    std::string bytes = pdftest::fileBytes(d);
    destroyPdfDocument(d);
    checkedFile(bytes, "second");
    auto objects = objectsByXref(bytes);
    // Numbering starts at 7 again. The second page is object 10 rather than 9, because a page
    // filled with kind 8 brings one more object than the plain pages above.
    EXPECT_NE(objects[4].find("/Count 2\r\n/Kids [ 7 0 R 10 0 R ]"), std::string::npos) << objects[4];
    EXPECT_EQ(std::string::npos, bytes.find("/Kids [ 7 0 R ]"));
}

TEST(PdfDocumentLayout, DocumentWithoutPagesStaysReadable) {
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    // Before a document is started the measured size is 0, not the length plus one that a finished
    // document gives.
    EXPECT_EQ(pdfWriteFile(d, nullptr), 0); // nothing started
    pdfStartDocument(d, "empty");
    pdfFinishDocument(d);
    std::string bytes = pdftest::fileBytes(d);
    destroyPdfDocument(d);
    // Ghostscript rightly says there is nothing to render; qpdf finds no fault.
    const std::string path = pdftest::tempPath("no-pages.pdf");
    pdftest::writeBytes(path, bytes);
    auto check = run("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
}

TEST(PdfDocumentLayout, NullDocumentAndEmptyPointListsAreHarmless) {
    EXPECT_EQ(destroyPdfDocument(nullptr), 0);
    EXPECT_EQ(createPdfDocument(nullptr), 0);
    EXPECT_EQ(pdfRectangle(nullptr, 0, 0, 1, 1), 0);
    EXPECT_EQ(pdfWriteFile(nullptr, nullptr), 0);
    // A null document gives 0, but on a live document a null point list or a count of zero or less
    // gives 1. The array holds a single point.
    std::string bytes = buildDocument(100, 100, {[](PdfDocument *d) {
                                          EXPECT_EQ(pdfPolygon(d, nullptr, 3), 1);
                                          EXPECT_EQ(pdfPolyline(d, nullptr, 0), 1);
                                          const int32_t one[] = {5, 5};
                                          EXPECT_EQ(pdfPolygon(d, one, 0), 1);
                                          EXPECT_EQ(pdfPolyBezier(d, one, -4), 1);
                                          EXPECT_EQ(pdfPolyBezierTo(d, nullptr, 3), 1);
                                          EXPECT_EQ(pdfSetPageTitle(d, nullptr), 0);
                                      }});
    checkedFile(bytes, "harmless");
}

// Coordinates at the ends of their range give clamped numbers, never an
// overflow, and the file stays well formed.
TEST(PdfDocumentLayout, ExtremeCoordinatesStayWellFormed) {
    // The span from lo to hi is 4294967295, which does not fit in int32_t, so widths, heights and
    // midpoints need wider arithmetic or clamping. The shapes below also pass the corners in
    // swapped order.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    std::string bytes = buildDocument(100, 100, {[&](PdfDocument *d) {
                                          pdfSetLineWidth(d, hi);
                                          pdfSetDashStyle(d, 4);
                                          pdfSetFillKind(d, 1);
                                          pdfRectangle(d, lo, lo, hi, hi);
                                          pdfRectangle100(d, lo, hi, hi, lo);
                                          pdfRectangle1000(d, lo, lo, hi, hi);
                                          pdfEllipse(d, lo, lo, hi, hi);
                                          for (int kind = 1; kind <= 3; ++kind)
                                              pdfArc(d, kind, 0, lo, lo, hi, hi, lo, 0, hi, hi);
                                          // With every point equal, the width, height and both
                                          // radial directions are zero, so an arc computed from
                                          // them has nothing to divide by.
                                          pdfArc(d, 2, 0, 5, 5, 5, 5, 5, 5, 5, 5); // empty box
                                          const int32_t p[] = {lo, lo, hi, hi, lo, hi, hi, lo};
                                          pdfPolygon(d, p, 4);
                                          pdfPolyline(d, p, 4);
                                          // The first curve takes four points, a start and three
                                          // more; the second takes three, since it goes on from
                                          // the current point. Both stay in the open path until it
                                          // is stroked.
                                          pdfBeginPath(d);
                                          pdfPolyBezier(d, p, 4);
                                          pdfPolyBezierTo(d, p, 3);
                                          pdfStrokePath(d);
                                      }});
    checkedFile(bytes, "extremes");
    EXPECT_NE(bytes.find("/Length"), std::string::npos);
}

// Buffers grow geometrically: a large page costs time in proportion to its
// size, where growing by exactly each append would copy the page once per
// operator (hundreds of gigabytes here).
TEST(PdfDocumentLayout, WritingStaysLinearInTheDocumentSize) {
    auto started = std::chrono::steady_clock::now();
    std::string bytes =
        buildDocument(595, 842, {[](PdfDocument *d) {
                          pdfSetFillKind(d, 1);
                          for (int i = 0; i < 150000; ++i) {
                              // Unsigned multiplication wraps, so i = 1 gives 0x9E3779B1, masked
                              // to 0x3779B1. The multiplier is odd, so all 150000 colours differ
                              // and no rectangle can share its colour with the one before.
                              pdfSetPenColor(d, static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF);
                              // The remainders keep the shapes in a bounded area: i = 1200 gives x
                              // from 200 to 240 and y from 1200 to 1230.
                              pdfRectangle(d, i % 1000, i % 1500, i % 1000 + 40, i % 1500 + 30);
                          }
                      }});
    // The clock is read before checkedFile, so checking the file does not count towards the limit.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 30.0);
    // Guards the timing from passing on a page that was never filled: a million bytes is under
    // seven for each rectangle.
    EXPECT_GT(bytes.size(), 1000000u);
    checkedFile(bytes, "large-page");
}

} // namespace
