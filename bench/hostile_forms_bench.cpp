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
    all = hostileimages::runAll(folder) && all;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return all ? 0 : 1;
}
