// Helpers of the barcode tests: jobs with an open page (PNG page images on a
// form page, PDF pages), pictures read back with libpng, bar runs along a
// line, and the outside tools that judge the symbols (ZXingReader, zbarimg,
// zint --dump, pdftoppm, qpdf).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/job_devices_fixture.h"

namespace bctest {

// A picture as grey levels, top row first.
struct Grey {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    bool ink(int x, int y) const { return px[static_cast<size_t>(y) * width + x] < 128; }
};
Grey readPng(const std::string &path);

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
};
Box inkBox(const Grey &g);

// Alternating ink and paper runs along a row or column inside the box,
// starting with the first ink (so even indexes are bars).
std::vector<int> rowRuns(const Grey &g, int y, int from, int to);
std::vector<int> columnRuns(const Grey &g, int x, int from, int to);
// The runs read across the symbol in the reading direction of `direction`
// (0 right, 1 down, 2 left, 3 up), through the middle of its bars.
std::vector<int> readingRuns(const Grey &g, int direction);

// "FORMAT text" of every symbol ZXingReader finds, one per line.
std::string zxingRead(const std::string &png);
// "SYMBOLOGY:text" of every symbol zbarimg finds, one per line (UPC-A and
// UPC-E reported as themselves, short ITF allowed).
std::string zbarRead(const std::string &png);
// The modules of zint's symbol as a string of '1' (bar) and '0' (space),
// without zint's padding after the last bar.
std::string zintModules(const std::string &arguments);
// Runs of equal modules in such a string, in reading order.
std::vector<int> moduleRuns(const std::string &modules);
// How a linear symbology's pattern reads against zint's modules: module for
// module, or as narrow and wide elements (Code 39 and NW-7 with a narrow
// gap after each character).
enum class PatternKind { Modules, Code39, Nw7, Itf };
// A linear symbol of a case table: its name (the case's name) and what
// kbDrawBarcode is given for it.
struct LinearSymbol {
    const char *name;
    int32_t type;
    int32_t checkFlag;
    const char *data;
};
// Every row of zint's symbol as '1' and '0' modules, padding kept; empty
// when zint refuses the data.
std::vector<std::string> zintRows(const std::string &arguments);
// The bars of zint's Japan Post symbol (-b 76) for a postal code and address
// characters: 1 long, 2 ascender, 3 descender, 4 timing; empty when zint
// refuses the data.
std::vector<int> zintJapanPostBars(const std::string &data);

// The top-left square of pages 1.. of a PDF rendered by pdftoppm at `dpi`
// as PNG files, in page order.
std::vector<std::string> renderPdf(const std::string &pdf, int dpi, const std::string &prefix,
                                   int squareMm = 100);
// The page content of a PDF, uncompressed by qpdf --qdf.
std::string pdfContent(const std::string &pdf, const std::string &scratch);
// The rectangles ("x y w h re") of a content stream, in points.
struct PdfRect {
    double x, y, w, h;
};
std::vector<PdfRect> pdfRectangles(const std::string &content);

std::string shellQuote(const std::string &s);

// A length of v hundredths of a millimetre (micrometres with scale 100 into
// thousandths) at zoom percent and dpi, in dots times `scale`, to the
// nearest unit: the engine converts every barcode length so.
int64_t nearestDots(int64_t v, int64_t zoom, int64_t dpi, int64_t scale = 1);

} // namespace bctest

// Jobs on a virtual-printer page: PNG page images of a form page, drawn at
// the resolution the form's zoom gives, or PDF pages of a size in 0.01 mm.
class BarcodeJobTest : public JobDevicesTest {
protected:
    BarcodeJobTest() : JobDevicesTest("kbbarcode") {}
    void TearDown() override;

    // A PNG job on a page of width x height (0.01 mm) with the form loaded
    // at `zoom`, its document started (the page goes to `pngName`).
    int32_t openPng(const std::string &pngName, int32_t zoom = 300, int32_t width = 10000,
                    int32_t height = 10000);
    // A PDF job (document started) writing `pdfName`; formVersion 0 loads no
    // form, otherwise a form of that version (fine barcodes asked by flag).
    int32_t openPdf(const std::string &pdfName, int32_t width = 10000, int32_t height = 10000,
                    int formVersion = 0, bool fineBarcodes = false);
    // Ends the page and the document and closes the job; the document only.
    void finish(int32_t h);
    void finishDocument(int32_t h);

    std::string formPath(int32_t width, int32_t height, int version, bool fineBarcodes);
    std::vector<int32_t> jobs;
    int forms = 0;
};
