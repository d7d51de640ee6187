// The filled sample invoice, N pages in one job, through the public
// interface to a PDF file, PNG page images, one TIFF file and a 600-dpi
// printer printing to a file, against a cairo program drawing the same page
// (same faces, texts, boxes and rules) to the same outputs. Every run is a
// child process of its own in a fresh folder, so its peak memory is its own;
// the run reports the time and the output bytes per page and the peak
// resident memory, and the ratios to cairo at the end.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kbrapi101.h"
#include "ratio_reporter.h"

namespace fs = std::filesystem;

namespace {

// The form prints straight on a printer; Printer600Kept turns direct mode off
// after loading it, so the printer job keeps a page bitmap beside the page.
enum Output { OUT_PDF, OUT_PNG, OUT_TIFF, OUT_PRINTER, OUT_PRINTER_KEPT };
// Indexed by Output, so the order must follow the enum. The names go into the benchmark names and
// into the names of kept files.
const char *const kOutputNames[] = {"Pdf", "Png", "Tiff", "Printer600", "Printer600Kept"};

struct FieldValue {
    const char *name;
    const char *value;
};

// The example program's invoice: its fields, the rows of its ROWS grid (cells
// separated by commas) and the QR Code of the invoice number.
const FieldValue kInvoice[] = {
    {"CUSTOMER", "株式会社 山田商事"},
    {"DATE", "2026/12/18"},
    {"NO", "2026-0042"},
    {"TOTAL", "26500"},
};
// Commas separate cells, so the amounts carry none here, while the cairo page shows them as
// 10,200. The rows agree with TOTAL: 10200 + 11500 + 4800 = 26500.
const char *const kInvoiceRows[] = {
    "ボールペン 黒,120,85,10200",
    "ノート A4,50,230,11500",
    "封筒 長形3号,400,12,4800",
};

bool setInvoiceFields(int32_t job) {
    for (const FieldValue &f : kInvoice)
        if (kbSetFieldText(job, f.name, f.value) != 0) return false;
    // The grid's rows count from 1, the array from 0.
    for (int32_t r = 0; r < 3; ++r)
        if (kbSetFieldGrid(job, "ROWS", r + 1, kInvoiceRows[r]) != 0) return false;
    char readable[KB_BARCODE_TEXT_LIMIT] = "";
    return kbSetFieldBarcode(job, "QR", "2026-0042", readable) == 0;
}

// ---- the engine ----

bool drawEnginePages(Output out, int pages) {
    // File outputs are named when the job is created, the printer's file when the document starts.
    // All names are relative, so the caller must already have changed to the folder meant to
    // receive them.
    int32_t job = -1;
    const char *docOutput = nullptr;
    switch (out) {
    case OUT_PDF: job = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, "invoice.pdf"); break;
    case OUT_PNG: job = kbCreate(KB_KIND_PNG, 0, 0, 0, 0, 0, "invoice.png"); break;
    case OUT_TIFF: job = kbCreate(KB_KIND_TIFF, 0, 0, 0, 0, 0, "invoice.tif"); break;
    case OUT_PRINTER:
    case OUT_PRINTER_KEPT:
        job = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
        docOutput = "invoice.pdf";
        break;
    }
    if (job < 0) return false;
    // The && chain skips the remaining steps after the first failure. This first kbSetLong passes
    // on any answer of 0 or more, while the later calls must answer 0.
    bool ok = kbSetLong(job, 46, 2) >= 0 && kbSetForm(job, KB_SAMPLE_FORM, 1, nullptr, 100, 0, 0) == 0;
    if (out == OUT_PRINTER_KEPT) ok = ok && kbSetLong(job, KB_LONG_DIRECT_MODE, KB_DIRECT_OFF) == 0;
    ok = ok && kbStartDoc(job, "invoice", docOutput) == 0;
    for (int p = 0; ok && p < pages; ++p) {
        ok = ok && setInvoiceFields(job) && kbDrawForm(job, 1) == 0 && kbEndPage(job) == 0;
    }
    ok = ok && kbEndDoc(job) == 0;
    // kbClose stands before && so that the job is closed after a failure too.
    return kbClose(job) == 0 && ok;
}

// ---- the cairo program ----

// The form's geometry in twips from the page's top-left (1 cm margins).
constexpr double kMargin = 567;
// Column edges are measured from the left margin, not the paper's edge; the last one closes the
// page width: 10772 + 2 * 567 = 11906 twips.
constexpr double kColQty = 5103, kColPrice = 6803, kColAmount = 8503, kColEnd = 10772;
constexpr double kTableTop = 4536, kRow = 567, kPad = 113;
constexpr int kItemRows = 3;

struct Text {
    double x, y, w, h; // twips within the margins
    const char *utf8;
    bool mincho;
    double points;
    int alignment; // 0 start, 1 end, 2 centre
    bool bold;
};

// Top of the text in item row r, counted from 0 below the heading row: row 0 gives 4536 + 567 +
// 113 = 5216. Passing kItemRows gives the place after the last item, which the total uses with a
// further 57 twips.
double rowTop(int r) { return kTableTop + kRow * (r + 1) + kPad; }

// The list is built on the first call and kept for later pages. Drawing happens in child
// processes, so each cairo run builds it anew inside its measured time. The text pointers refer to
// string literals and stay valid.
const std::vector<Text> &pageTexts() {
    static const std::vector<Text> texts = [] {
        const double h = kRow - 2 * kPad;
        const double headTop = kTableTop + kPad, totalTop = kTableTop + kRow * (kItemRows + 1) + 57;
        std::vector<Text> t = {
            {3402, 0, 3968, 794, "請求書", true, 24, 2, true},
            {5783, 1814, 850, 397, "御中", true, 12, 0, false},
            {6236, 1134, 1077, 340, "請求日", false, 10, 0, false},
            {6236, 1531, 1077, 340, "請求番号", false, 10, 0, false},
            {0, 2778, 7370, 340, "下記のとおりご請求申し上げます。", true, 10.5, 0, false},
            {7370, 2778, 3402, 340, "株式会社 見本商会", false, 10.5, 0, false},
            {kPad, headTop, kColQty - 2 * kPad, h, "品名", false, 10.5, 2, false},
            {kColQty + kPad, headTop, kColPrice - kColQty - 2 * kPad, h, "数量", false, 10.5, 2, false},
            {kColPrice + kPad, headTop, kColAmount - kColPrice - 2 * kPad, h, "単価", false, 10.5, 2, false},
            {kColAmount + kPad, headTop, kColEnd - kColAmount - 2 * kPad, h, "金額", false, 10.5, 2, false},
            {kColPrice + kPad, totalTop + kPad, kColAmount - kColPrice - 2 * kPad, h, "合計", false, 10.5, 2,
             false},
            {0, 1701, 5670, 454, "株式会社 山田商事", true, 16, 0, false},
            {7370, 1134, 3402, 340, "令和8年12月18日", false, 10, 0, false},
            {7370, 1531, 3402, 340, "2026-0042", false, 10, 0, false},
            {kColAmount + kPad, rowTop(kItemRows) + 57, kColEnd - kColAmount - 2 * kPad, h, "26,500", false, 12,
             1, true},
        };
        const char *rows[kItemRows][4] = {{"ボールペン 黒", "120", "85", "10,200"},
                                          {"ノート A4", "50", "230", "11,500"},
                                          {"封筒 長形3号", "400", "12", "4,800"}};
        // The item name starts at the left in Mincho; the three number columns are aligned to the
        // end in Gothic.
        for (int r = 0; r < kItemRows; ++r) {
            t.push_back({kPad, rowTop(r), kColQty - 2 * kPad, h, rows[r][0], true, 10.5, 0, false});
            t.push_back({kColQty + kPad, rowTop(r), kColPrice - kColQty - 2 * kPad, h, rows[r][1], false, 10.5,
                         1, false});
            t.push_back({kColPrice + kPad, rowTop(r), kColAmount - kColPrice - 2 * kPad, h, rows[r][2], false,
                         10.5, 1, false});
            t.push_back({kColAmount + kPad, rowTop(r), kColEnd - kColAmount - 2 * kPad, h, rows[r][3], false,
                         10.5, 1, false});
        }
        return t;
    }();
    return texts;
}

// w and h are distances from the start, not an end point. Colour and dash pattern come from the
// context, so the caller sets them first.
void line(cairo_t *cr, double x, double y, double w, double h, double width) {
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, kMargin + x, kMargin + y);
    cairo_line_to(cr, kMargin + x + w, kMargin + y + h);
    cairo_stroke(cr);
}

void box(cairo_t *cr, double x, double y, double w, double h, double width) {
    cairo_set_line_width(cr, width);
    cairo_rectangle(cr, kMargin + x, kMargin + y, w, h);
    cairo_stroke(cr);
}

// A 21 x 21 QR Code's worth of modules at the form's QR place: the finder
// patterns and a fixed scatter of data modules, one path filled once.
void qrModules(cairo_t *cr) {
    constexpr double kQrLeft = 9750, kQrTop = 3270, kModule = 49;
    constexpr int kSide = 21;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool finder = (x < 7 && y < 7) || (x >= kSide - 7 && y < 7) || (x < 7 && y >= kSide - 7);
            // Data modules follow a fixed sum, so every page gets the same pattern: at x = 9, y =
            // 0 the sum is 63, divisible by 3 and dark; at x = 8 it is 56 and light.
            const bool dark =
                finder ? (x % 6 == 0 || y % 6 == 0 || (x % 7 >= 2 && x % 7 <= 4 && y % 7 >= 2 && y % 7 <= 4))
                       : ((x * 7 + y * 13 + x * y) % 3 == 0);
            if (dark)
                cairo_rectangle(cr, kMargin + kQrLeft + x * kModule, kMargin + kQrTop + y * kModule, kModule,
                                kModule);
        }
    cairo_fill(cr);
}

// One page in twips; the caller's matrix maps twips to the surface.
void drawCairoPage(cairo_t *cr) {
    // A new cairo image starts as zero bytes, which is black in RGB24, so the paper has to be
    // painted white before anything else.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // With three items the table ends at 4536 + 4 * 567 = 6804 and the total box starts at 6861.
    const double tableBottom = kTableTop + kRow * (kItemRows + 1), totalTop = tableBottom + 57;
    constexpr double kThin = 15; // one dot at 96 dpi
    line(cr, 3402, 850, 3968, 0, kThin);
    line(cr, 0, 2211, 5670, 0, kThin);
    // The grey heading is filled before the outlines, which would otherwise lose the inner half of
    // their width under it.
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_rectangle(cr, kMargin, kMargin + kTableTop, kColEnd, kRow);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    box(cr, 0, kTableTop, kColEnd, kRow, kThin);
    box(cr, 0, kTableTop, kColEnd, tableBottom - kTableTop, kThin);
    for (double x : {kColQty, kColPrice, kColAmount}) line(cr, x, kTableTop, 0, tableBottom - kTableTop, kThin);
    // the item rows are divided by dashed rules
    const double dash[] = {45, 45};
    cairo_set_dash(cr, dash, 2, 0);
    // Starts at 2 because the rule under the heading is already drawn by the heading's box; the
    // dashed rules fall at 5670 and 6237.
    for (int r = 2; r <= kItemRows; ++r) line(cr, 0, kTableTop + r * kRow, kColEnd, 0, kThin);
    // The dash pattern lives in the context. Left on, it would also break up the total box below
    // and, in the PDF, the rules of the following pages.
    cairo_set_dash(cr, nullptr, 0, 0);
    box(cr, kColPrice, totalTop, kColEnd - kColPrice, kRow, kThin);
    line(cr, kColAmount, totalTop, 0, kRow, kThin);
    for (const Text &t : pageTexts()) {
        cairo_select_font_face(cr, t.mincho ? "IPAMincho" : "IPAGothic", CAIRO_FONT_SLANT_NORMAL,
                               t.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        // A point is 20 twips, so 10.5 points becomes a size of 210.
        cairo_set_font_size(cr, t.points * 20);
        cairo_text_extents_t e;
        cairo_text_extents(cr, t.utf8, &e);
        double x = t.x;
        // In an amount cell x is 8616 and w 2043; a text advancing 600 twips then starts at 10059
        // when aligned to the end, and at 9337.5 when centred. Start-aligned text keeps x.
        if (t.alignment == 1) x = t.x + t.w - e.x_advance;
        if (t.alignment == 2) x = t.x + (t.w - e.x_advance) / 2;
        // cairo places text by its baseline, while t.y is the top of the text's box; the baseline
        // is taken at 0.88 of the size, 184.8 twips down for 10.5 points.
        cairo_move_to(cr, kMargin + x, kMargin + t.y + t.points * 20 * 0.88);
        cairo_show_text(cr, t.utf8);
    }
    qrModules(cr);
}

constexpr double kA4WidthTwips = 11906, kA4HeightTwips = 16838;

// The size of the engine's page images, read from its first PNG page.
int gImageWidth = 0, gImageHeight = 0;

// Draws one page into a new image that the caller must destroy. The context passed back through cr
// is already destroyed on return and must not be used. gImageWidth and gImageHeight must have been
// read before.
cairo_surface_t *imagePage(cairo_t **cr) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gImageWidth, gImageHeight);
    *cr = cairo_create(s);
    // This covers lines and fills; text smoothing follows the font options instead.
    cairo_set_antialias(*cr, CAIRO_ANTIALIAS_NONE);
    // Width and height are scaled separately, so the A4 page fills the image exactly even when the
    // dots were rounded differently in the two directions.
    cairo_scale(*cr, gImageWidth / kA4WidthTwips, gImageHeight / kA4HeightTwips);
    drawCairoPage(*cr);
    cairo_destroy(*cr);
    // Pending drawing must reach the pixels before tiffPage reads them directly.
    cairo_surface_flush(s);
    return s;
}

// Writes the image as one directory of the open TIFF. The tags are set again for each page because
// they belong to a single directory.
bool tiffPage(TIFF *tif, cairo_surface_t *s, int page) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A total of 0 means that the number of pages is not given.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), 0);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        // Rows are found by the stride, which may be longer than w * 4.
        const uint32_t *src = reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            // A pixel is one 32-bit value with red above green above blue: 0x00112233 is written
            // as the bytes 11 22 33.
            row[x * 3] = static_cast<unsigned char>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(src[x]);
        }
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) != 1) return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

bool drawCairoPages(Output out, int pages) {
    if (out == OUT_PDF) {
        // A PDF surface is measured in points, hence the division by 20; the scale below lets
        // drawCairoPage go on working in twips.
        cairo_surface_t *s = cairo_pdf_surface_create("invoice.pdf", kA4WidthTwips / 20, kA4HeightTwips / 20);
        cairo_t *cr = cairo_create(s);
        cairo_scale(cr, 1.0 / 20, 1.0 / 20);
        for (int p = 0; p < pages; ++p) {
            drawCairoPage(cr);
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        // Finishing writes the rest of the file, so the status is asked after it, to include write
        // errors, and before the surface is destroyed.
        cairo_surface_finish(s);
        const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
        return ok;
    }
    TIFF *tif = out == OUT_TIFF ? TIFFOpen("invoice.tif", "w") : nullptr;
    bool ok = out != OUT_TIFF || tif;
    // Each page image is released before the next is made, so memory for pixels does not grow with
    // the page count.
    for (int p = 0; ok && p < pages; ++p) {
        cairo_t *cr = nullptr;
        cairo_surface_t *s = imagePage(&cr);
        if (tif) ok = tiffPage(tif, s, p + 1);
        else
            ok = cairo_surface_write_to_png(s, ("invoice" + std::to_string(p + 1) + ".png").c_str()) ==
                 CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
    }
    if (tif) TIFFClose(tif);
    return ok;
}

// ---- one run in a child process ----

std::string gRunName = "run";

struct RunResult {
    bool ok = false;
    double seconds = 0;
    long long bytes = 0;
    int files = 0;
    long peakKb = 0;
};

void measureFolder(const fs::path &dir, RunResult *r) {
    for (const auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file()) {
            r->bytes += static_cast<long long>(e.file_size());
            ++r->files;
        }
}

// INVOICE_BENCH_KEEP=<folder> keeps the files of the runs there, to look at.
void keepOutputs(const fs::path &dir) {
    const char *keep = std::getenv("INVOICE_BENCH_KEEP");
    if (!keep || !keep[0]) return;
    std::error_code ec;
    fs::create_directories(keep, ec);
    // The name carries the output but not the page count, so the 100-page run replaces the files
    // kept from the 1-page run. Copy errors are ignored.
    for (const auto &e : fs::directory_iterator(dir, ec))
        fs::copy_file(e.path(), fs::path(keep) / (gRunName + "-" + e.path().filename().string()),
                      fs::copy_options::overwrite_existing, ec);
}

// Runs `work` in a forked child inside a new folder and gathers its time through a pipe, its
// memory from wait4 and its output from the folder. A result with ok false covers every failure,
// from making the folder to the child's exit code.
template <class F> RunResult runInChild(F &&work) {
    RunResult r;
    char dirName[] = "/tmp/kb_invoice_bench_XXXXXX";
    if (!mkdtemp(dirName)) return r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Stays -1 when the folder can't be entered or the work fails, which the parent takes as a
        // failed run.
        double seconds = -1;
        if (chdir(dirName) == 0) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = work();
            const auto t1 = std::chrono::steady_clock::now();
            if (ok) seconds = std::chrono::duration<double>(t1 - t0).count();
        }
        if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(2);
        // _exit leaves out the exit handlers and buffered output inherited from the parent, which
        // would otherwise run or print twice.
        _exit(0);
    }
    // With the parent's writing end closed, a child that dies before answering ends the read at
    // once; left open, the read would wait for ever.
    close(fds[1]);
    double seconds = -1;
    const bool got = pid > 0 && read(fds[0], &seconds, sizeof seconds) == sizeof seconds;
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, where the total for all children would keep the
    // highest peak of earlier runs.
    if (pid > 0) wait4(pid, &status, 0, &usage);
    r.ok = got && seconds >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.seconds = seconds;
    r.peakKb = usage.ru_maxrss;
    // Sizes are taken and files kept after the child has ended, when they are complete, and before
    // the folder is removed.
    measureFolder(dirName, &r);
    keepOutputs(dirName);
    fs::remove_all(dirName);
    return r;
}

void BM_Invoice(benchmark::State &state, bool engine, Output out) {
    const int pages = static_cast<int>(state.range(0));
    RunResult last;
    gRunName = std::string(engine ? "engine" : "cairo") + kOutputNames[out];
    for (auto _ : state) {
        last = runInChild([&] { return engine ? drawEnginePages(out, pages) : drawCairoPages(out, pages); });
        if (!last.ok) {
            state.SkipWithError("the run failed");
            return;
        }
        // Reports the time the child measured around the work, leaving out the fork, the folder
        // handling and the cleaning up.
        state.SetIterationTime(last.seconds);
    }
    state.counters["ms_per_page"] = last.seconds * 1000 / pages;
    // The engine writes every PNG page to the one file named: a file is a page.
    const int perFile = out == OUT_PNG ? std::max(last.files, 1) : pages;
    // For 100 cairo PNG pages there are 100 files and the sum is divided by 100; a PDF or TIFF of
    // 100 pages is one file, divided by its pages.
    state.counters["bytes_per_page"] = static_cast<double>(last.bytes) / perFile;
    state.counters["peak_MB"] = last.peakKb / 1024.0;
}

void registerAll() {
    for (Output out : {OUT_PDF, OUT_PNG, OUT_TIFF, OUT_PRINTER, OUT_PRINTER_KEPT}) {
        for (bool engine : {true, false}) {
            // cairo has no printer output here, so the printer runs get no ratio at the end.
            if (!engine && (out == OUT_PRINTER || out == OUT_PRINTER_KEPT)) continue;
            const std::string name = std::string(engine ? "Engine" : "Cairo") + kOutputNames[out];
            // main pairs the runs by name, so an engine run and its cairo run may differ only in
            // the leading Engine or Cairo.
            auto *b = benchmark::RegisterBenchmark(name.c_str(), BM_Invoice, engine, out);
            b->UseManualTime()->Unit(benchmark::kMillisecond);
            // Image pages are slow: their largest run is 100 pages.
            for (int pages : {1, 100, 1000})
                if (pages < 1000 || (out != OUT_PNG && out != OUT_TIFF)) b->Arg(pages);
            b->Iterations(1);
        }
    }
}

// The engine's PNG page of one invoice, written in a folder of our own.
bool readEngineImageSize() {
    const fs::path dir = fs::temp_directory_path() / ("kb_invoice_size_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The engine draws in a child, so the parent doesn't take on its memory and state, which the
    // later measured children would inherit.
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(1);
        _exit(drawEnginePages(OUT_PNG, 1) ? 0 : 1);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    bool ok = false;
    for (const auto &e : fs::directory_iterator(dir)) {
        // A file that can't be read gives a surface in an error state, not null, so it can be
        // asked for its status and destroyed like any other. The child's exit code is not looked
        // at: a readable PNG decides.
        cairo_surface_t *s = cairo_image_surface_create_from_png(e.path().c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            gImageWidth = cairo_image_surface_get_width(s);
            gImageHeight = cairo_image_surface_get_height(s);
            ok = gImageWidth > 0 && gImageHeight > 0;
        }
        cairo_surface_destroy(s);
    }
    fs::remove_all(dir);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // Must come before the benchmarks run: the children inherit the two sizes when they are
    // forked, and the cairo images are made from them.
    if (!readEngineImageSize()) {
        std::fprintf(stderr, "the engine wrote no PNG page\n");
        return 1;
    }
    std::printf("page images: %d x %d dots\n", gImageWidth, gImageHeight);
    registerAll();
    // Colours only on a terminal, so a kept log reads plainly.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nengine / cairo, time per page:\n");
    for (const auto &[name, seconds] : reporter.seconds) {
        if (name.rfind("Engine", 0) != 0) continue;
        // "Engine" has 6 letters, so EnginePdf followed by its page count becomes CairoPdf with
        // the same ending. Both runs draw the same number of pages, so the ratio of their times is
        // also the ratio per page.
        std::string other = "Cairo" + name.substr(6);
        const auto it = reporter.seconds.find(other);
        if (it != reporter.seconds.end() && it->second > 0)
            std::printf("  %-28s %.2f\n", name.c_str(), seconds / it->second);
    }
    benchmark::Shutdown();
    return 0;
}
