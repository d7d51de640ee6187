/*
 * Draws every listed image or metafile into the same box on a PNG page, a PDF and a captured
 * printer job, and compares the drawing's result, time and peak memory growth with fixed bounds.
 * runAll first writes two larger metafiles derived from the fixture by widenedCurves, then hands
 * drawOnce to a child process for one case and output at a time. The PNG page has to come before
 * the printer, because the printer's time is also judged against the page's. A missed bound
 * doesn't stop the run: it is printed and makes the final answer false.
 */
#include "hostile_image_runs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kbrapi101.h"
#include "platform/win.h"
#include "support/child_peak.h"

namespace fs = std::filesystem;

namespace hostileimages {

namespace {

const std::string kImages = std::string(KB_SOURCE_DIR) + "/tests/draw/hostile_images/";
const std::string kWidenBezier = std::string(KB_SOURCE_DIR) +
                                 "/tests/fuzz/seeds/emf_player_fuzz/hostile-widen-bezier.emf";

enum class Output { PngPage, Pdf, Printer };
constexpr Output kOutputs[] = {Output::PngPage, Output::Pdf, Output::Printer};
const char *nameOf(Output o) {
    return o == Output::PngPage ? "PNG page" : o == Output::Pdf ? "PDF" : "600-dpi printer";
}

std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Copies the bytes out instead of casting the pointer, so `at` needs no alignment; the caller must
// have checked that four bytes remain there.
uint32_t u32(const std::vector<uint8_t> &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The widened-curve metafile with its one POLYBEZIER made of `curves`
// pieces whose points run across the frame as the fixture's do.
std::vector<uint8_t> widenedCurves(int curves) {
    const std::vector<uint8_t> base = readFile(kWidenBezier);
    std::vector<uint8_t> out;
    // Each metafile record starts with its type and its byte size, and the loop condition keeps
    // both reads inside the file.
    for (size_t at = 0; at + 8 <= base.size();) {
        const uint32_t type = u32(base, at), size = u32(base, at + 4);
        // A size under 8 could leave the walk standing still (0 would loop for ever), and one past
        // the end would copy bytes beyond the file.
        if (size < 8 || at + size > base.size()) return {};
        if (type != 2) { // EMR_POLYBEZIER
            out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(at),
                       base.begin() + static_cast<std::ptrdiff_t>(at + size));
        } else {
            // A curve has one starting point and three more points per piece. For 200 pieces that
            // is 601 points, and the record takes 28 + 8 * 601 = 4836 bytes: type and size 8,
            // bounds 16, count 4, then the points.
            const uint32_t count = 3 * static_cast<uint32_t>(curves) + 1;
            put32(out, 2);
            put32(out, 28 + 8 * count);
            out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(at + 8),
                       base.begin() + static_cast<std::ptrdiff_t>(at + 24)); // bounds
            put32(out, count);
            put32(out, 0), put32(out, 0);
            // The remainder keeps both coordinates within 0 to 999 however many pieces there are:
            // point 2 is (37, 91), and point 12 is (407, 1) because 91 * 11 = 1001 wraps.
            for (uint32_t i = 1; i < count; ++i)
                put32(out, 37 * (i - 1) % 1000), put32(out, 91 * (i - 1) % 1000);
        }
        // `size` is the old record's size, so the walk goes on to the next record of the fixture,
        // not of the longer copy.
        at += size;
    }
    const uint32_t bytes = static_cast<uint32_t>(out.size());
    // The longer curve makes the fixture's total wrong, so it is written again. The record count
    // can stay, as one record replaced one record.
    std::memcpy(out.data() + 48, &bytes, 4); // the header's byte count
    return out;
}

// The two results differ for the metafiles, which must draw on the page image and printer but
// answer KB_ERR_IMAGE_DRAW on a PDF.
struct Case {
    std::string what, file;
    int32_t mode;
    int32_t result, pdfResult; // what every output, and the PDF job, must answer
};

// A job of output `o` with its document started, writing into `folder`.
int32_t openJob(Output o, const fs::path &folder) {
    int32_t job = -1;
    switch (o) {
    case Output::PngPage:
        job = kbCreate(KB_KIND_PNG, 0, 0, 0, 21000, 29700, (folder / "page.png").c_str());
        break;
    case Output::Pdf: job = kbCreate(KB_KIND_PDF, 0, 0, 0, 21000, 29700, (folder / "page.pdf").c_str()); break;
    case Output::Printer:
        job = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, static_cast<KBHDC>(-1), 0, 0,
                       (folder / "captured.prn").c_str());
        if (job > 0 && kbSetDevMode(job, KB_DEVMODE_JOB_ONLY, win::VIRTUAL_PRINTER_NAME, "1,9") != 0) return -1;
        break;
    }
    if (job <= 0 || kbSetLong(job, KB_LONG_COLOR_OUTPUT, 1) != 0) return -1;
    return kbStartDoc(job, "hostile image", nullptr) == 0 ? job : -1;
}

// Returned in place of the drawing's result when the job would not open or end, so that runAll
// counts the case as not met.
constexpr int32_t kJobFailed = 1000;

// The image in a box of the A4 page 1 cm in from its edges; the call's result.
int32_t drawOnce(Output o, const Case &c, const fs::path &folder) {
    const int32_t job = openJob(o, folder);
    if (job <= 0) return kJobFailed;
    const int32_t rc = kbDrawImage(job, 1000, 1000, 20000, 28700, KB_IMAGE_DPI_FIT, c.mode, c.file.c_str());
    // Joined with | and not ||, so the page, document and job are all closed even when an earlier
    // call fails, and one non-zero code is enough to show.
    const int32_t ended = kbEndPage(job) | kbEndDoc(job) | kbClose(job);
    return ended == 0 ? rc : kJobFailed;
}

} // namespace

bool runAll(const fs::path &folder) {
    const std::string widen200 = (folder / "widen-200-curves.emf").string();
    const std::string widen500 = (folder / "widen-500-curves.emf").string();
    for (const auto &[curves, name] : {std::pair{200, widen200}, std::pair{500, widen500}}) {
        const std::vector<uint8_t> bytes = widenedCurves(curves);
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const Case cases[] = {
        {"widened curve (emf-widen-bezier.emf)", kWidenBezier, KB_IMAGE_OPAQUE, KB_OK, KB_ERR_IMAGE_DRAW},
        {"widened curve of 200 pieces", widen200, KB_IMAGE_OPAQUE, KB_OK, KB_ERR_IMAGE_DRAW},
        {"widened curve of 500 pieces", widen500, KB_IMAGE_OPAQUE, KB_OK, KB_ERR_IMAGE_DRAW},
        {"1-bit PNG 16384 x 16384", kImages + "png-1bit-16384.png", KB_IMAGE_OPAQUE, KB_OK, KB_OK},
        {"PNG tEXt chunk claiming 2 GB", kImages + "png-text-chunk-claim.png", KB_IMAGE_OPAQUE,
         KB_ERR_IMAGE_FORMAT, KB_ERR_IMAGE_FORMAT},
        {"group-4 TIFF 16384 x 16384", kImages + "tiff-group4-16384.tif", KB_IMAGE_OPAQUE, KB_OK, KB_OK},
        {"RLE8 BMP 16384 x 16384, white transparent", kImages + "bmp-rle8-16384.bmp",
         KB_IMAGE_TRANSPARENT_WHITE, KB_OK, KB_OK},
        {"progressive JPEG of 910 scans", kImages + "jpeg-910-scans.jpg", KB_IMAGE_OPAQUE, KB_ERR_IMAGE_FORMAT,
         KB_ERR_IMAGE_FORMAT},
    };
    // The match is case-sensitive, and a text that no name holds runs nothing and returns true.
    const char *only = std::getenv("HOSTILE_IMAGE_CASES");
    bool all = true;
    for (const Case &c : cases) {
        double pageSeconds = 0;
        for (const Output o : kOutputs) {
            if (only && c.what.find(only) == std::string::npos) continue;
            const childpeak::Cost cost = childpeak::run([&] { return drawOnce(o, c, folder); });
            const bool printer = o == Output::Printer;
            if (o == Output::PngPage) pageSeconds = cost.seconds;
            const double seconds = printer ? 5 : 2, bytes = printer ? 1.5e9 : 1e9;
            const double used = double(cost.peakGrowthKb) * 1024;
            const int32_t want = o == Output::Pdf ? c.pdfResult : c.result;
            const bool resultOk = cost.exited && cost.result == want;
            const bool timeOk = cost.seconds <= seconds, memoryOk = used <= bytes;
            // The printer at most three times the page image's time.
            const bool ratioOk = !printer || cost.seconds <= 3 * pageSeconds;
            all = all && resultOk && timeOk && memoryOk && ratioOk;
            std::printf("%s, %s: %.2f s%s, peak +%.0f MB%s", c.what.c_str(), nameOf(o), cost.seconds,
                        timeOk ? " (met)" : " (NOT met)", used / 1e6, memoryOk ? " (met)" : " (NOT met)");
            // A page time of 0 prints a ratio of 0.0 instead of dividing by it. With a page time
            // of 0.4 s the printer may take 1.2 s, well under its own 5 s.
            if (printer)
                std::printf(", %.1f times the page image%s", pageSeconds > 0 ? cost.seconds / pageSeconds : 0.0,
                            ratioOk ? " (met)" : " (NOT met)");
            std::printf(", result %d%s\n", cost.exited ? cost.result : 0,
                        resultOk      ? " (met)"
                        : cost.exited ? " (NOT met)"
                                      : " (NOT met: the child died)");
            // The next drawing runs in a new child process; an emptied buffer leaves it no pending
            // text to print a second time.
            std::fflush(stdout);
        }
    }
    return all;
}

} // namespace hostileimages
