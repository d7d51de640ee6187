// Printers and documents on CUPS queues of a private scheduler, checked with
// the scheduler's own tools, qpdf and poppler.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/win.h"
#include "support/print_server.h"

using namespace win;
using kbtest::PrintServer;
using kbtest::runShell;

namespace {

// Drives the Win32 printing calls against a private CUPS scheduler and looks at the result from
// the other side: the bytes a queue's listener received, the job attributes ipptool reports, and
// what lpstat lists. SpoolQueueTest starts a scheduler with two queues for each test; kbq is the
// default with Letter paper at 300 dpi, kbq2 takes the raw documents. Documents go through start,
// write or page, and end calls, and abandoning one must withdraw its job. NoSchedulerTest points
// CUPS_SERVER at something dead or silent and checks that calls fail in bounded time while the
// virtual printer keeps working.
constexpr auto ARRIVAL = std::chrono::seconds(30);

std::string writeTemp(const std::string &dir, const std::string &name, const std::string &bytes) {
    const std::string path = dir + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path reaches an outside tool.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Googletest builds a new fixture object for each test, so each has its own server member and runs
// SetUp anew. The tests rely on this when they take documents()[0] as their own. A skip or failed
// assertion in SetUp keeps the test body from running.
class SpoolQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        ASSERT_TRUE(server.addQueue("kbq", "na_letter_8.5x11in", "300dpi"));
        ASSERT_TRUE(server.addQueue("kbq2"));
        ASSERT_TRUE(server.setDefault("kbq"));
    }
    // The value of a job attribute of `queue` as ipptool shows it ("name
    // (tag) = value"); "?" when the scheduler does not report it.
    std::string jobAttribute(const std::string &queue, int id, const std::string &name,
                             const std::string &tag) {
        // ipptool reads its request from a file, so one is written per attribute name into the
        // server's folder, and $uri stands for the queue address given on the command line.
        const std::string test = server.folder() + "/" + name + ".test";
        std::ofstream(test) << "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                               " ATTR charset attributes-charset utf-8\n"
                               " ATTR naturalLanguage attributes-natural-language en\n"
                               " ATTR uri printer-uri $uri\n ATTR integer job-id " +
                                   std::to_string(id) +
                                   "\n ATTR name requesting-user-name root\n"
                                   " STATUS successful-ok\n DISPLAY " +
                                   name + "\n}\n";
        const std::string out = runShell("ipptool -tv '" + server.queueUri(queue) + "' '" + test + "'");
        const std::string shown = name + " (" + tag + ") = ";
        // For copies with the tag integer the text sought is "copies (integer) = ", 19 characters;
        // found at 100 with the line ending at 120, it leaves 120 - 100 - 19 = 1 character, the
        // value. A wrong tag also gives the question mark.
        const size_t at = out.find(shown);
        if (at == std::string::npos) return "?";
        return out.substr(at + shown.size(), out.find('\n', at) - at - shown.size());
    }
    // The job-state keyword the scheduler reports for a job.
    std::string jobState(int id) { return jobAttribute("kbq", id, "job-state", "enum"); }
    // The media keyword the scheduler holds for a job of `queue`.
    std::string jobMedia(const std::string &queue, int id) {
        return jobAttribute(queue, id, "media", "keyword");
    }
    PrintServer server;
};

TEST_F(SpoolQueueTest, QueuesAndTheDefaultComeFromTheScheduler) {
    char buf[512] = {};
    GetProfileStringA("windows", "device", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "kbq,winspool,CUPS:");
    // A null key asks for all key names, each ended by a zero byte. The returned length is needed
    // to build the string, since a plain C string would stop after the first name.
    const DWORD n = GetProfileStringA("Devices", nullptr, "", buf, sizeof buf);
    const std::string list(buf, n);
    // The zero byte is part of the search, otherwise kbq would also be found inside kbq2.
    EXPECT_NE(list.find(std::string("kbq") + '\0'), std::string::npos);
    EXPECT_NE(list.find(std::string("kbq2") + '\0'), std::string::npos);
    EXPECT_NE(list.find(VIRTUAL_PRINTER_NAME), std::string::npos);

    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<uint8_t> all(needed);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, all.data(), needed, &needed, &count));
    ASSERT_EQ(count, 3u);
    // The structures stand in a row at the front of the buffer and their strings are reached by
    // pointer, so the buffer has to stay alive and unmoved while info is used.
    const auto *info = reinterpret_cast<const PRINTER_INFO_2A *>(all.data());
    int defaults = 0;
    for (DWORD i = 0; i < count; ++i)
        if (info[i].Attributes & PRINTER_ATTRIBUTE_DEFAULT) {
            ++defaults;
            EXPECT_STREQ(info[i].pPrinterName, "kbq");
        }
    EXPECT_EQ(defaults, 1);

    HANDLE p = nullptr;
    ASSERT_TRUE(OpenPrinterA("KBQ", &p, nullptr)) << "names are case-insensitive";
    for (DWORD level : {1u, 2u, 5u}) {
        ASSERT_FALSE(GetPrinterA(p, level, nullptr, 0, &needed));
        std::vector<uint8_t> one(needed);
        ASSERT_TRUE(GetPrinterA(p, level, one.data(), needed, &needed)) << level;
        if (level == 2) {
            const auto &i2 = *reinterpret_cast<const PRINTER_INFO_2A *>(one.data());
            EXPECT_STREQ(i2.pPrinterName, "kbq");
            ASSERT_NE(i2.pDevMode, nullptr);
            EXPECT_EQ(i2.pDevMode->dmPaperSize, DMPAPER_LETTER);
            EXPECT_EQ(i2.pDevMode->dmPrintQuality, 300);
        }
        if (level == 5) {
            EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_5A *>(one.data())->pPortName, "CUPS:");
        }
    }
    // Defaults as a DEVMODE; its tail carries the queue's own option words.
    const LONG size = DocumentPropertiesA(nullptr, p, "kbq", nullptr, nullptr, 0);
    // More than the plain structure is needed, because private driver data follows it; dmSize
    // tells where that tail begins and dmDriverExtra how long it is.
    ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEA)));
    std::vector<uint8_t> dm(size);
    auto *mode = reinterpret_cast<DEVMODEA *>(dm.data());
    ASSERT_EQ(DocumentPropertiesA(nullptr, p, "kbq", mode, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(mode->dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(mode->dmSize + mode->dmDriverExtra, static_cast<size_t>(size));
    EXPECT_NE(
        std::string(reinterpret_cast<const char *>(dm.data()) + mode->dmSize).find("media=na_letter_8.5x11in"),
        std::string::npos);
    EXPECT_TRUE(ClosePrinter(p));

    EXPECT_FALSE(OpenPrinterA("no-such-queue", &p, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_FALSE(OpenPrinterA(std::string(300, 'q').c_str(), &p, nullptr));
}

TEST_F(SpoolQueueTest, TwoPageDocumentArrivesAsOnePdfOfTheQueuesPaper) {
    HDC dc = CreateDCA("WINSPOOL", "kbq", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    // Letter at 300 dpi: 8.5 x 300 = 2550 and 11 x 300 = 3300 dots.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2550);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3300);
    DOCINFOA di{sizeof(DOCINFOA), "two pages", nullptr, nullptr, 0};
    const int id = StartDocA(dc, &di);
    ASSERT_GT(id, 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        RECT r{100, 100, 600, 400};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // Delivery is the scheduler's work and may still be going on when EndDoc returns, so the
    // document is waited for before documents()[0] is read.
    ASSERT_TRUE(server.listener("kbq")->waitFor(1, ARRIVAL));
    const std::string pdf = writeTemp(server.folder(), "arrived.pdf", server.listener("kbq")->documents()[0]);
    int status = 0;
    runShell("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0);
    const std::string info = runShell("pdfinfo '" + pdf + "'");
    // pdfinfo pads its columns, hence the run of spaces, and the line end keeps 2 from matching
    // 20.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\n"))) << info;
    // PDF sizes are in points, 72 to the inch: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    // The id StartDocA gave is the scheduler's job.
    const std::string jobs = server.run("lpstat -W all -o kbq");
    // The trailing space keeps job 1 from matching job 12.
    EXPECT_NE(jobs.find("kbq-" + std::to_string(id) + " "), std::string::npos) << jobs;
    EXPECT_TRUE(server.listener("kbq2")->documents().empty());
}

TEST_F(SpoolQueueTest, AbortDocCancelsTheJobAndPrintsNothing) {
    HDC dc = CreateDCA("WINSPOOL", "kbq", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di{sizeof(DOCINFOA), "abandoned", nullptr, nullptr, 0};
    const int id = StartDocA(dc, &di);
    ASSERT_GT(id, 0);
    ASSERT_GT(StartPage(dc), 0);
    // The page is still open here: AbortDoc has to work without EndPage or EndDoc.
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(jobState(id), "canceled");
    // That nothing arrives can be shown only by letting time pass, so this wait is expected to run
    // out.
    EXPECT_FALSE(server.listener("kbq")->waitFor(1, std::chrono::seconds(2)));
}

TEST_F(SpoolQueueTest, OutputFileOnAQueueSpoolsNothing) {
    HDC dc = CreateDCA("WINSPOOL", "kbq", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const std::string out = server.folder() + "/kept.pdf";
    // The third member names an output file, which takes the place of the queue as destination.
    DOCINFOA di{sizeof(DOCINFOA), "to a file", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    int status = 0;
    runShell("qpdf --check '" + out + "'", &status);
    EXPECT_EQ(status, 0);
    // With -W all finished jobs are listed too, so empty output means that no job was made, not
    // even a completed one.
    EXPECT_EQ(server.run("lpstat -W all -o kbq"), "");
    EXPECT_FALSE(server.listener("kbq")->waitFor(1, std::chrono::seconds(1)));
}

TEST_F(SpoolQueueTest, RawDocumentBytesArriveUnchanged) {
    std::string bytes;
    // 37 shares no factor with 256, so each run of 256 steps goes through all byte values (0, 37,
    // 74 and so on), among them zero and line ends, which would expose handling of the data as
    // text.
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>((i * 37) & 0xFF);
    HANDLE p = nullptr;
    ASSERT_TRUE(OpenPrinterA("kbq2", &p, nullptr));
    DOC_INFO_1A di{const_cast<char *>("raw"), nullptr, const_cast<char *>("RAW")};
    const DWORD id = StartDocPrinterA(p, 1, &di);
    ASSERT_GT(id, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(p, bytes.data(), 4096, &written));
    // The remaining 5904 bytes; the two writes have to join up in order in one document.
    ASSERT_TRUE(WritePrinter(p, bytes.data() + 4096, static_cast<DWORD>(bytes.size() - 4096), &written));
    ASSERT_TRUE(EndDocPrinter(p));
    ASSERT_TRUE(ClosePrinter(p));
    ASSERT_TRUE(server.listener("kbq2")->waitFor(1, ARRIVAL));
    EXPECT_TRUE(server.listener("kbq2")->documents()[0] == bytes);
}

TEST_F(SpoolQueueTest, RawDocumentsNotEndedAreWithdrawn) {
    HANDLE p = nullptr;
    ASSERT_TRUE(OpenPrinterA("kbq2", &p, nullptr));
    DWORD written = 0;
    EXPECT_FALSE(WritePrinter(p, "x", 1, &written)) << "no document yet";
    DOC_INFO_1A di{const_cast<char *>("aborted"), nullptr, const_cast<char *>("RAW")};
    ASSERT_GT(StartDocPrinterA(p, 1, &di), 0u);
    ASSERT_TRUE(WritePrinter(p, "partial", 7, &written));
    EXPECT_TRUE(AbortPrinter(p));
    // AbortPrinter ends the document but not the handle, so a second document can start on it.
    ASSERT_GT(StartDocPrinterA(p, 1, &di), 0u);
    ASSERT_TRUE(WritePrinter(p, "partial", 7, &written));
    EXPECT_TRUE(ClosePrinter(p)) << "closing with a document open abandons it";
    EXPECT_FALSE(server.listener("kbq2")->waitFor(1, std::chrono::seconds(2)));
    EXPECT_EQ(server.run("lpstat -o kbq2"), "");
    // The virtual printer takes raw documents only into a file.
    ASSERT_TRUE(OpenPrinterA(VIRTUAL_PRINTER_NAME, &p, nullptr));
    // di names no output file, so the virtual printer has nowhere to put the bytes and returns job
    // id 0.
    EXPECT_EQ(StartDocPrinterA(p, 1, &di), 0u);
    const std::string out = server.folder() + "/raw.bin";
    DOC_INFO_1A toFile{const_cast<char *>("file"), const_cast<char *>(out.c_str()), nullptr};
    ASSERT_GT(StartDocPrinterA(p, 1, &toFile), 0u);
    ASSERT_TRUE(WritePrinter(p, "bytes", 5, &written));
    ASSERT_TRUE(EndDocPrinter(p));
    EXPECT_TRUE(ClosePrinter(p));
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bytes");
}

TEST_F(SpoolQueueTest, PrinterDocumentFollowsTheDevModePaper) {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    // Members of a DEVMODE count only when their flag is set in dmFields.
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    HDC dc = CreateDCA("WINSPOOL", "kbq", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 3508); // 297 mm at 300 dpi
    // 210 mm at 300 dpi is 210 / 25.4 x 300 = 2480.3, rounded to 2480. Landscape makes the long
    // side the width.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 2480);
    DeleteDC(dc);
}

TEST_F(SpoolQueueTest, DevModeSettingsBecomeTheJobsOptions) {
    HANDLE p = nullptr;
    ASSERT_TRUE(OpenPrinterA("kbq", &p, nullptr));
    const LONG size = DocumentPropertiesA(nullptr, p, "kbq", nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> inBytes(size), outBytes(size);
    ASSERT_EQ(DocumentPropertiesA(nullptr, p, "kbq", reinterpret_cast<DEVMODEA *>(inBytes.data()), nullptr,
                                  DM_OUT_BUFFER),
              IDOK);
    auto *in = reinterpret_cast<DEVMODEA *>(inBytes.data());
    // The caller changes a few members and puts its own options in the tail.
    in->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    // Because the flags above are assigned, not added, what the queue's defaults had put in other
    // members no longer counts as given.
    in->dmOrientation = DMORIENT_LANDSCAPE;
    in->dmPaperSize = DMPAPER_A4;
    in->dmCopies = 2;
    // The tail starts dmSize bytes in and holds dmDriverExtra bytes; that bound keeps the text and
    // its terminator inside. It overwrites the option words the first call put there.
    std::snprintf(reinterpret_cast<char *>(inBytes.data()) + in->dmSize, in->dmDriverExtra,
                  "sides=two-sided-long-edge");
    auto *out = reinterpret_cast<DEVMODEA *>(outBytes.data());
    ASSERT_EQ(DocumentPropertiesA(nullptr, p, "kbq", out, in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out->dmPaperSize, DMPAPER_A4);
    // A4 together with Letter's explicit width and length would contradict itself, so the merge
    // has to leave those two flags clear.
    EXPECT_EQ(out->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u) << "the queue's Letter size is not kept";
    EXPECT_EQ(out->dmPrintQuality, 300) << "members not given stay the queue's";
    EXPECT_EQ(out->dmSize + out->dmDriverExtra, static_cast<size_t>(size));
    ClosePrinter(p);

    HDC dc = CreateDCA("WINSPOOL", "kbq", nullptr, out);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 3508);
    DOCINFOA di{sizeof(DOCINFOA), "options", nullptr, nullptr, 0};
    const int id = StartDocA(dc, &di);
    ASSERT_GT(id, 0);
    // Asked while the document is open: StartDocA has already created the job with its options, so
    // no page is needed. One request fetches all four attributes.
    const std::string test = server.folder() + "/options.test";
    std::ofstream(test)
        << "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
           " ATTR charset attributes-charset utf-8\n"
           " ATTR naturalLanguage attributes-natural-language en\n"
           " ATTR uri printer-uri $uri\n ATTR integer job-id "
        << id
        << "\n ATTR name requesting-user-name root\n STATUS successful-ok\n"
           " DISPLAY media\n DISPLAY orientation-requested\n DISPLAY copies\n DISPLAY sides\n}\n";
    const std::string attrs = runShell("ipptool -tv '" + server.queueUri("kbq") + "' '" + test + "'");
    EXPECT_NE(attrs.find("media (keyword) = iso_a4_210x297mm"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("orientation-requested (enum) = landscape"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("copies (integer) = 2"), std::string::npos) << attrs;
    EXPECT_NE(attrs.find("sides (keyword) = two-sided-long-edge"), std::string::npos) << attrs;
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
}

// A printer description offering A4, Letter and custom sizes.
const char *const SMALL_PPD = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SMALL.PPD"
*Manufacturer: "Test"
*Product: "(Small)"
*ModelName: "Small"
*ShortNickName: "Small"
*NickName: "Small"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea Letter/Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*VariablePaperSize: True
*MaxMediaWidth: "3000"
*MaxMediaHeight: "3000"
*HWMargins: 0 0 0 0
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 36 3000
*ParamCustomPageSize Height: 2 points 36 3000
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";

// A paper code, or a user size (0.1 mm); the media a job asks a queue for.
struct MediaCase {
    const char *queue;
    SHORT paper, width, length;
    const char *media;
};

TEST_F(SpoolQueueTest, APaperTheQueueDoesNotOfferIsAskedForAsACustomSize) {
    ASSERT_TRUE(server.addDescribedQueue("kbppd", SMALL_PPD));
    // The description allows custom sides from 36 to 3000 points, and the sizes asked for fit: 10
    // x 11 inches is 720 x 792, 15 x 11 is 1080 x 792, and 300 x 400 mm is about 850 x 1134.
    const MediaCase cases[] = {
        {"kbppd", DMPAPER_A4, 0, 0, "iso_a4_210x297mm"},
        {"kbppd", DMPAPER_10X11, 0, 0, "custom_10x11in_10x11in"},
        {"kbppd", DMPAPER_15X11, 0, 0, "custom_15x11in_15x11in"},
        {"kbppd", DMPAPER_USER, 3000, 4000, "custom_300x400mm_300x400mm"},
        // A queue that says nothing of its media gets the named size.
        {"kbq", DMPAPER_10X11, 0, 0, "na_10x11_10x11in"},
    };
    for (const MediaCase &c : cases) {
        SCOPED_TRACE(std::string(c.queue) + " paper " + std::to_string(c.paper));
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_PAPERSIZE;
        dm.dmPaperSize = c.paper;
        if (c.width > 0) {
            dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
            dm.dmPaperWidth = c.width;
            dm.dmPaperLength = c.length;
        }
        HDC dc = CreateDCA("WINSPOOL", c.queue, nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        DOCINFOA di{sizeof(DOCINFOA), "media", nullptr, nullptr, 0};
        const int id = StartDocA(dc, &di);
        ASSERT_GT(id, 0);
        // The job exists from StartDocA on, so its media can be read before a page is drawn; the
        // abort then keeps it from printing.
        EXPECT_EQ(jobMedia(c.queue, id), c.media);
        EXPECT_GT(AbortDoc(dc), 0);
        DeleteDC(dc);
    }
}

// ---- no scheduler ----

class NoSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma joins both assignments under the if. The flag tells an unset variable from one
        // set to an empty value, which TearDown has to restore differently.
        if (const char *old = std::getenv("CUPS_SERVER")) saved = old, hadServer = true;
        char tmpl[] = "/tmp/kbnocupsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (silent >= 0) close(silent);
        if (hadServer) setenv("CUPS_SERVER", saved.c_str(), 1);
        else unsetenv("CUPS_SERVER");
        runShell("rm -rf '" + dir + "'");
    }
    // A socket that takes connections and never answers.
    void listenSilently() {
        const std::string path = dir + "/silent.sock";
        silent = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // The kernel completes connections into this backlog without accept being called, so a
        // client connects, sends its request and waits for a reply that never comes.
        ASSERT_EQ(listen(silent, 16), 0);
        setenv("CUPS_SERVER", path.c_str(), 1);
    }
    std::string dir, saved;
    bool hadServer = false;
    int silent = -1;
};

// Shared by the tests where connecting fails. Calls on a queue must fail, while the printer list
// and the default fall back to the virtual printer, which still opens. A failed assertion ends
// this function, not the calling test.
void expectOnlyTheVirtualPrinter() {
    DWORD needed = 0, count = 0;
    std::vector<uint8_t> buf(4096);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, buf.data(), 4096, &needed, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_1A *>(buf.data())->pName, VIRTUAL_PRINTER_NAME);
    char device[256] = {};
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_EQ(std::string(device), std::string(VIRTUAL_PRINTER_NAME) + ",winspool,XPSPort:");
    HANDLE p = nullptr;
    EXPECT_FALSE(OpenPrinterA("kbq", &p, nullptr));
    // Unlike the invalid name error a running scheduler gives for an unknown queue, this tells the
    // caller that nobody could be asked.
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(CreateDCA("WINSPOOL", "kbq", nullptr, nullptr), nullptr);
    ASSERT_TRUE(OpenPrinterA(VIRTUAL_PRINTER_NAME, &p, nullptr));
    EXPECT_TRUE(ClosePrinter(p));
}

TEST_F(NoSchedulerTest, DeadSocketFailsAtOnce) {
    // No socket file of this name exists in the fresh folder, so connecting fails without any
    // wait.
    setenv("CUPS_SERVER", (dir + "/nobody.sock").c_str(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    expectOnlyTheVirtualPrinter();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(NoSchedulerTest, ClosedNetworkPortFailsAtOnce) {
    // A loopback port nobody listens on refuses the connection at once, which tests the network
    // path beside the socket one.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    const auto t0 = std::chrono::steady_clock::now();
    expectOnlyTheVirtualPrinter();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(NoSchedulerTest, SilentServerGivesUpWithinTheTimeLimit) {
    listenSilently();
    const auto t0 = std::chrono::steady_clock::now();
    HANDLE p = nullptr;
    // Connecting works here, so it takes a time limit on the reply to end the call; the ten
    // seconds below leave room for it.
    EXPECT_FALSE(OpenPrinterA("kbq", &p, nullptr));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

} // namespace
