// Documents on the virtual printer, checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win.h"
#include "support/shell_command.h"
#include "support/small_tmpfs.h"

using namespace win;
using kbtest::runShell;

namespace {

void writeText(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

std::string readText(const std::string &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t filesIn(const std::string &folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

std::string tempPdf(const char *tag) {
    std::string dir = testing::TempDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "kb_gdi_" + tag + "_" + std::to_string(getpid()) + ".pdf";
}

DOCINFOA docInfo(const std::string &output) {
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "test document";
    di.lpszOutput = output.empty() ? nullptr : output.c_str();
    return di;
}

// Gray value of a pixel of page `page` rendered at `dpi` (PGM from pdftoppm).
int grayAt(const std::string &pdf, int page, int dpi, int x, int y) {
    std::string base = pdf + ".render";
    std::string cmd = "pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                      std::to_string(page) + " -singlefile " + pdf + " " + base;
    int status = 0;
    runShell(cmd, &status);
    if (status != 0) return -1;
    std::ifstream in(base + ".pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxv = 0;
    in >> magic >> w >> h >> maxv;
    in.get();
    if (magic != "P5" || x >= w || y >= h) return -1;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove((base + ".pgm").c_str());
    return static_cast<unsigned char>(data[static_cast<size_t>(y) * w + x]);
}

// "Pages:" of pdfinfo output; -1 when missing.
int pageCount(const std::string &info) {
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        int n = 0;
        if (std::sscanf(line.c_str(), "Pages: %d", &n) == 1) return n;
    }
    return -1;
}

// Size in points of page `page` from "pdfinfo -f 1 -l N" output.
bool pageSize(const std::string &info, int page, double *w, double *h) {
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        int n = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, w, h) == 3 && n == page) return true;
    }
    return false;
}

void expectPageSize(const std::string &info, int page, double w, double h) {
    double pw = 0, ph = 0;
    ASSERT_TRUE(pageSize(info, page, &pw, &ph)) << info;
    EXPECT_NEAR(pw, w, 1.0) << "page " << page;
    EXPECT_NEAR(ph, h, 1.0) << "page " << page;
}

} // namespace

TEST(GdiPrinterDoc, TwoPagesOfA4) {
    const std::string pdf = tempPdf("two");
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di = docInfo(pdf);
    int job = StartDocA(dc, &di);
    ASSERT_GT(job, 0);
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR); // one document at a time
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(GetPixel(dc, 10, 10), CLR_INVALID); // printers are not read back
    // A black square one inch from the top-left corner, one inch wide.
    RECT r{600, 600, 1200, 1200};
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_TRUE(DeleteDC(dc));

    int status = 0;
    std::string check = runShell("qpdf --check " + pdf, &status);
    EXPECT_EQ(status, 0) << check;
    std::string info = runShell("pdfinfo -f 1 -l 2 " + pdf, &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_EQ(pageCount(info), 2) << info;
    expectPageSize(info, 1, 595, 842);
    expectPageSize(info, 2, 595, 842);

    // At 10 dpi the square covers pixels 10..19.
    EXPECT_LT(grayAt(pdf, 1, 10, 15, 15), 64);
    EXPECT_GT(grayAt(pdf, 1, 10, 5, 5), 192);
    EXPECT_GT(grayAt(pdf, 1, 10, 25, 15), 192);
    EXPECT_GT(grayAt(pdf, 2, 10, 15, 15), 192);
    std::remove(pdf.c_str());
}

TEST(GdiPrinterDoc, StartDocWithoutOutputIsRefused) {
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const std::string none;
    DOCINFOA di = docInfo(none);
    SetLastError(0);
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);
    EXPECT_NE(GetLastError(), 0u);
    di.lpszOutput = "";
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);
    EXPECT_EQ(StartDocA(dc, nullptr), SP_ERROR);
    // Nothing was started.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc), SP_ERROR);
    // An output file that cannot be created.
    const std::string bad = "/nonexistent-dir-kb/x.pdf";
    di = docInfo(bad);
    SetLastError(0);
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Other DC kinds have no documents.
    HDC mem = CreateCompatibleDC(nullptr);
    const std::string memPdf = tempPdf("mem");
    di = docInfo(memPdf);
    EXPECT_EQ(StartDocA(mem, &di), SP_ERROR);
    DeleteDC(mem);
    DeleteDC(dc);
}

TEST(GdiPrinterDoc, AbortAndDeleteRemoveThePartialFile) {
    std::string folder = testing::TempDir() + "/kb_gdi_abortXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string pdf = folder + "/abort.pdf";
    writeText(pdf, "earlier");
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    DOCINFOA di = docInfo(pdf);
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    RECT r{0, 0, 100, 100};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // The document grows in a file of its own, without a name where the file
    // system makes such files, else beside the name; the name keeps its file
    // meanwhile.
    EXPECT_EQ(readText(pdf), "earlier");
    EXPECT_EQ(filesIn(folder), kbtest::makesUnnamedFiles(folder) ? 1u : 2u);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(readText(pdf), "earlier");
    EXPECT_EQ(filesIn(folder), 1u);
    EXPECT_EQ(EndPage(dc), SP_ERROR);

    // The DC can start again; deleting it mid-document drops the document.
    int second = StartDocA(dc, &di);
    ASSERT_GT(second, 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(readText(pdf), "earlier");
    EXPECT_EQ(filesIn(folder), 1u);
    std::remove(pdf.c_str());
    rmdir(folder.c_str());
}

TEST(GdiPrinterDoc, EndDocEndsAnOpenPage) {
    const std::string pdf = tempPdf("open");
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    DOCINFOA di = docInfo(pdf);
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    int status = 0;
    std::string info = runShell("pdfinfo " + pdf, &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_EQ(pageCount(info), 1) << info;
    std::remove(pdf.c_str());
}

TEST(GdiPrinterDoc, ResetDcChangesThePaperFromTheNextPageOn) {
    const std::string pdf = tempPdf("reset");
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    DOCINFOA di = docInfo(pdf);
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPaperSize = DMPAPER_A5;
    // Inside a page: the page keeps its paper, the next one takes the new.
    EXPECT_EQ(ResetDCA(dc, &dm), dc);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
    EXPECT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3496);
    EXPECT_GT(EndPage(dc), 0);
    // Between pages it applies at once.
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_A4;
    EXPECT_EQ(ResetDCA(dc, &dm), dc);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    int status = 0;
    std::string info = runShell("pdfinfo -f 1 -l 3 " + pdf, &status);
    ASSERT_EQ(status, 0) << info;
    expectPageSize(info, 1, 595, 842);
    expectPageSize(info, 2, 595, 420); // A5 landscape
    expectPageSize(info, 3, 595, 842);
    std::remove(pdf.c_str());
}

// Papers up to A3 keep the printer's 600 dpi; a larger one is printed at
// the largest whole fraction of it whose page keeps within the dots of a
// large paper, the same paper on the PDF page. A document keeps the
// resolution it began with when its paper changes.
TEST(GdiPrinterDoc, APaperLargerThanA3IsPrintedAtAWholeFractionOfTheResolution) {
    auto paper = [](SHORT widthTenthsMm, SHORT lengthTenthsMm) {
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
        dm.dmPaperWidth = widthTenthsMm;
        dm.dmPaperLength = lengthTenthsMm;
        return dm;
    };
    const struct {
        SHORT width, length;
        int dpi;
    } cases[] = {
        {2970, 4200, 600}, {4200, 2970, 600}, {2980, 4210, 200}, {6000, 7940, 150}, {32000, 32000, 31}};
    for (const auto &c : cases) {
        const DEVMODEA dm = paper(c.width, c.length);
        HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi) << c.width << " x " << c.length;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi) << c.width << " x " << c.length;
        const long long dots = static_cast<long long>(GetDeviceCaps(dc, PHYSICALWIDTH)) *
                               GetDeviceCaps(dc, PHYSICALHEIGHT);
        EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), c.width * c.dpi / 254.0, 1);
        if (c.dpi < 600) {
            EXPECT_LE(dots, PRINTER_LARGE_PAPER_DOTS) << c.width << " x " << c.length;
        }
        DeleteDC(dc);
    }

    const std::string pdf = tempPdf("large");
    const DEVMODEA large = paper(6000, 7940);
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, &large);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di = docInfo(pdf);
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    const DEVMODEA a4 = paper(2100, 2970);
    EXPECT_EQ(ResetDCA(dc, &a4), dc);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1240);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    int status = 0;
    const std::string info = runShell("pdfinfo -f 1 -l 2 " + pdf, &status);
    ASSERT_EQ(status, 0) << info;
    expectPageSize(info, 1, 1700.8, 2250.7);
    expectPageSize(info, 2, 595, 842);
    std::remove(pdf.c_str());
}

TEST(GdiPrinterDoc, AFullDiskIsReportedAndTheNameKeepsItsFile) {
    // A disk with not one byte left: the failure is "no space left" and
    // the name keeps its file.
    std::string folder = testing::TempDir() + "/kb_gdi_fullXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string pdf = folder + "/full.pdf";
    const int verdict = kbtest::inSmallTmpfs(folder, 1 << 20, [&] {
        writeText(pdf, "earlier");
        if (kbtest::fillFileSystem(folder + "/filler") < 0) return 1;
        HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
        DOCINFOA di = docInfo(pdf);
        if (StartDocA(dc, &di) <= 0 || StartPage(dc) <= 0) return 2;
        RECT r{0, 0, 500, 500};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const int page = EndPage(dc);
        SetLastError(0);
        const int doc = EndDoc(dc);
        if (page != SP_OUTOFDISK && doc != SP_OUTOFDISK) return 3;
        if (doc > 0 || GetLastError() != ERROR_DISK_FULL) return 4;
        DeleteDC(dc);
        return readText(pdf) == "earlier" && filesIn(folder) == 2 ? 0 : 5;
    });
    rmdir(folder.c_str());
    if (verdict == kbtest::NO_SMALL_TMPFS) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(verdict, 0);
}

TEST(GdiPrinterDoc, WriteFailuresAreReported) {
    // A device, a FIFO nobody reads, a folder or a link to one of them is
    // refused at once, untouched.
    HDC dc = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    std::string fifo = tempPdf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string link = tempPdf("link");
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    for (const std::string &name : {std::string("/dev/full"), fifo, testing::TempDir(), link}) {
        DOCINFOA di = docInfo(name);
        SetLastError(0);
        EXPECT_EQ(StartDocA(dc, &di), SP_ERROR) << name;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name;
    }
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::remove(fifo.c_str());
    std::remove(link.c_str());
    // Names longer than any path are refused, not cut short.
    std::string longName = "/tmp/" + std::string(5000, 'a');
    DOCINFOA di = docInfo(longName);
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    DeleteDC(dc);
}
