// Hostile forms against their time and memory bounds, through the public
// interface in the Release library; each run in a child process of its own
// (its time, and how far its peak resident memory rose from the job's
// opening before its first page, the page bitmap included):
//  - the 180-bevel form (kbDrawForm at 100 %, then kbDrawSection at 250 %
//    twice) on a PNG page image: under 3 s, results 0 or -4;
//  - the same on a captured 600-dpi printer job: under 10 s, at most
//    1.5 GB, results 0 or -4;
//  - four page-sized bevelled ellipses on a captured 600-dpi A4 printer
//    page: at most three page bitmaps (4961 x 7016 dots of 4 bytes), the
//    call 0;
//  - printer pages of hostile drawings (hatched boxes, metafile shapes far
//    beyond the page, user-size paper, bevelled decorated text), each on a
//    PNG page image, a PDF job and a captured 600-dpi printer job: at most
//    2 s and 1 GB on the first two, 5 s and 1.5 GB on the printer, the
//    printer at most three times the page image's time, every call 0 or -4.
//  - the hostile images and metafiles of hostile_image_runs.h.
// Prints each figure and whether its target is met.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_image_runs.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/child_peak.h"
#include "support/hostile_drawings.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPageBitmapBytes = 4961.0 * 7016 * 4; // A4 at 600 dpi
const std::string kSeeds = std::string(KB_SOURCE_DIR) + "/tests/fuzz/seeds/form_file_fuzz/";

// Every call's result, packed for the child's one answer: each code as a
// bit, 0 and -4 the only ones allowed.
constexpr int32_t OTHER_RESULT = 1 << 30;
int32_t resultBit(int32_t rc) { return rc == 0 ? 0 : rc == KB_ERR_OUT_OF_MEMORY ? 1 : OTHER_RESULT; }

// A job on a PNG page image, or on the virtual printer (600 dpi, A4)
// printing to a file, the form set and the document started.
int32_t openJob(bool printer, const std::string &form, const std::string &output) {
    const int32_t job = printer ? kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr)
                                : kbCreate(KB_KIND_PNG, 0, 0, 0, 21000, 29700, output.c_str());
    if (job <= 0) return -1;
    if (printer && kbSetDevMode(job, KB_DEVMODE_JOB_ONLY, win::VIRTUAL_PRINTER_NAME, "1,9") != 0) return -1;
    if (kbSetForm(job, form.c_str(), 1, "", 100, 0, 0) != 0) return -1;
    if (kbStartDoc(job, "hostile", printer ? output.c_str() : nullptr) != 0) return -1;
    return job;
}

// The form fuzz target's three drawing calls; the results' bits.
int32_t threeCalls(int32_t job, const std::string &form) {
    int32_t bits = resultBit(kbDrawForm(job, KB_DRAW_ALL));
    kbSetForm(job, form.c_str(), KB_FORM_SECTION_BY_NAME, "A", 250, 1000, -1000);
    bits |= resultBit(kbDrawSection(job, KB_DRAW_ALL));
    kbSetSection(job, "B");
    bits |= resultBit(kbDrawSection(job, KB_DRAW_ALL));
    return bits;
}

struct Run {
    const char *what;
    const char *form;
    bool printer, threeCalls;
    double maxSeconds, maxBytes; // 0: no bound
};

childpeak::Cost measure(const Run &r, const fs::path &folder) {
    const std::string form = kSeeds + r.form;
    const std::string output = (folder / (r.printer ? "printed.prn" : "page.png")).string();
    return childpeak::run([&] {
        const int32_t job = openJob(r.printer, form, output);
        if (job <= 0) return OTHER_RESULT;
        const int32_t bits = r.threeCalls ? threeCalls(job, form) : resultBit(kbDrawForm(job, KB_DRAW_ALL));
        const int32_t ended = kbEndPage(job) | kbEndDoc(job);
        kbClose(job);
        return bits | (ended == 0 ? 0 : OTHER_RESULT);
    });
}

// ---- printer pages of hostile drawings ----

enum class Output { Png, Pdf, Printer };
const char *const OUTPUT_NAMES[] = {"PNG page", "PDF", "600-dpi printer"};

struct PageCase {
    const char *what;
    std::string form;     // the form drawn, or empty
    std::string metafile; // the metafile drawn into an A4 box, or empty
    int drawCalls = 1;    // kbDrawForm calls on one page
};

constexpr double PAGE_SECONDS = 2, PAGE_BYTES = 1e9;         // PNG page image, PDF
constexpr double PRINTER_SECONDS = 5, PRINTER_BYTES = 1.5e9; // captured 600-dpi printer
constexpr double PRINTER_TIMES_PAGE = 3;

// A job of the output (the printer the built-in virtual one, captured in
// `output`), its form set and its document started.
int32_t openPageJob(Output o, const std::string &form, const std::string &output) {
    const int32_t job =
        o == Output::Printer
            ? kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, static_cast<KBHDC>(-1), 0, 0, output.c_str())
            : kbCreate(o == Output::Png ? KB_KIND_PNG : KB_KIND_PDF, 0, 0, 0, 21000, 29700, output.c_str());
    if (job <= 0) return -1;
    if (!form.empty() && kbSetForm(job, form.c_str(), 1, "", 100, 0, 0) != 0) return -1;
    if (kbStartDoc(job, "hostile", nullptr) != 0) return -1;
    return job;
}

childpeak::Cost measurePage(const PageCase &c, Output o, const fs::path &folder) {
    const char *const files[] = {"page.png", "page.pdf", "captured.pdf"};
    const std::string output = (folder / files[static_cast<int>(o)]).string();
    return childpeak::run([&] {
        const int32_t job = openPageJob(o, c.form, output);
        if (job <= 0) return OTHER_RESULT;
        int32_t bits = 0;
        if (!c.metafile.empty()) {
            const int32_t rc = kbDrawImage(job, 1000, 1000, 20000, 28700, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                           c.metafile.c_str());
            // Metafiles go to no PDF page.
            bits |= o == Output::Pdf && rc == KB_ERR_IMAGE_DRAW ? 0 : resultBit(rc);
        }
        for (int i = 0; i < c.drawCalls; ++i) bits |= resultBit(kbDrawForm(job, KB_DRAW_ALL));
        const int32_t ended = kbEndPage(job) | kbEndDoc(job) | kbClose(job);
        return bits | (ended == 0 ? 0 : OTHER_RESULT);
    });
}

std::string writeFile(const fs::path &file, const std::vector<uint8_t> &bytes) {
    fb::writeBytes(bytes, file.string());
    return file.string();
}

std::string writeFormFile(const fs::path &file, const fb::Form &form) {
    fb::writeForm(form, file.string());
    return file.string();
}

// Each case on the three outputs against its bounds; true when all are met.
bool printerPageCases(const fs::path &folder) {
    const PageCase cases[] = {
        {"80 page-sized transparent hatched boxes", kSeeds + "hostile-printer-hatch-boxes.frm", "", 1},
        {"460 hatched boxes on continuous paper",
         writeFormFile(folder / "hatched-460.frm", hostile::hatchedBoxesOnContinuousPaper(460)), "", 1},
        {"200 hatched ellipses reaching 2^27", "",
         writeFile(folder / "hatched-ellipses.emf", hostile::farEllipsesMetafile(200, true)), 0},
        {"1,000 hollow dashed ellipses reaching 2^27", "",
         writeFile(folder / "hollow-ellipses.emf", hostile::farEllipsesMetafile(1000, false)), 0},
        {"POLYBEZIER of 3,001 points, control points at 2^27", "",
         writeFile(folder / "far-bezier.emf", hostile::farControlBezierMetafile(3001)), 0},
        {"gradient ellipse on 600 x 794 mm user paper", kSeeds + "hostile-printer-user-paper-gradient.frm", "",
         1},
        {"ten page-sized bevelled decorated texts, one call",
         writeFormFile(folder / "bevelled-texts.frm", hostile::bevelledDecoratedTexts(10)), "", 1},
        {"ten page-sized bevelled decorated texts, two calls", (folder / "bevelled-texts.frm").string(), "", 2},
    };
    bool all = true;
    for (const PageCase &c : cases) {
        double pageSeconds = 0;
        for (const Output o : {Output::Png, Output::Pdf, Output::Printer}) {
            const childpeak::Cost cost = measurePage(c, o, folder);
            const bool printer = o == Output::Printer;
            const double bytes = double(cost.peakGrowthKb) * 1024;
            if (o == Output::Png) pageSeconds = cost.seconds;
            const bool resultsOk = cost.exited && (cost.result & OTHER_RESULT) == 0;
            const bool timeOk = cost.seconds <= (printer ? PRINTER_SECONDS : PAGE_SECONDS);
            const bool memoryOk = bytes <= (printer ? PRINTER_BYTES : PAGE_BYTES);
            const bool ratioOk = !printer || cost.seconds <= PRINTER_TIMES_PAGE * pageSeconds;
            all = all && resultsOk && timeOk && memoryOk && ratioOk;
            std::printf("%s, %s: %.2f s (%s), peak +%.0f MB (%s)", c.what, OUTPUT_NAMES[static_cast<int>(o)],
                        cost.seconds, timeOk ? "met" : "NOT met", bytes / 1e6, memoryOk ? "met" : "NOT met");
            if (printer)
                std::printf(", %.1f times the page image (%s)", cost.seconds / pageSeconds,
                            ratioOk ? "met" : "NOT met");
            const bool refused = o == Output::Pdf && !c.metafile.empty();
            std::printf(", results %s (%s)\n",
                        !cost.exited      ? "none (the child died)"
                        : refused         ? "-64, no metafile on PDF pages"
                        : cost.result & 1 ? "0 and -4"
                                          : "0",
                        resultsOk ? "met" : "NOT met");
        }
    }
    return all;
}

} // namespace

int main() {
    char tmpl[] = "/tmp/kbhostilebenchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path folder = tmpl;
    const Run runs[] = {
        {"180 bevels, three calls, PNG page", "hostile-bevels-180.frm", false, true, 3, 0},
        {"180 bevels, three calls, 600-dpi printer", "hostile-bevels-180.frm", true, true, 10, 1.5e9},
        {"four page-sized bevelled ellipses, 600-dpi printer", "hostile-bevels-4-page-sized.frm", true, false, 0,
         3 * kPageBitmapBytes},
    };
    bool all = true;
    for (const Run &r : runs) {
        const childpeak::Cost c = measure(r, folder);
        const double bytes = double(c.peakGrowthKb) * 1024;
        const bool resultsOk = c.exited && (c.result & OTHER_RESULT) == 0 && (r.threeCalls || c.result == 0);
        const bool timeOk = r.maxSeconds == 0 || c.seconds < r.maxSeconds;
        const bool memoryOk = r.maxBytes == 0 || bytes <= r.maxBytes;
        all = all && resultsOk && timeOk && memoryOk;
        std::printf("%s: %.2f s%s, peak +%.0f MB (%.2f page bitmaps)%s, results %s%s\n", r.what, c.seconds,
                    r.maxSeconds ? (timeOk ? " (met)" : " (NOT met)") : "", bytes / 1e6, bytes / kPageBitmapBytes,
                    r.maxBytes ? (memoryOk ? " (met)" : " (NOT met)") : "",
                    !c.exited ? "none (the child died)" : c.result & 1 ? "0 and -4" : "0",
                    resultsOk ? " (met)" : " (NOT met)");
    }
    all = printerPageCases(folder) && all;
    all = hostileimages::runAll(folder) && all;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return all ? 0 : 1;
}
