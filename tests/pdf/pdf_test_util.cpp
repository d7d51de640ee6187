/*
 * Turns drawing functions into PDF bytes, stores them in a scratch folder and reads back what
 * qpdf, Ghostscript and poppler find there. buildDocument gives the bytes, checkedFile stores them
 * and returns a path, and streamData, objectText and render take such a path. Outside tools go
 * through one shell wrapper that captures their output in numbered temporary files. Failures are
 * recorded as gtest failures without stopping the helper, so a caller still gets a value back and
 * has to cope with an empty one.
 */
#include "pdf_test_util.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pdftest {

// A file that cannot be opened gives an empty string, the same as an empty file.
static std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> tableRows(const std::string &output) {
    std::vector<std::string> rows;
    std::istringstream lines(output);
    std::string line;
    // With fewer than three lines of output the loop finds nothing and the result is empty.
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) rows.push_back(line);
    return rows;
}

namespace {
// One scratch folder per test process, removed when the process ends.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/kbpdftest.XXXXXX";
        const char *made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~ScratchFolder() {
        // The error_code overload keeps remove_all from throwing out of the destructor, which
        // would end the process.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};
} // namespace

std::string tempPath(const std::string &name) {
    // Made on the first call and shared by the whole process, so the same name twice means the
    // same file. If the folder could not be made, files go straight into /tmp.
    static const ScratchFolder folder;
    return (folder.path.empty() ? std::string("/tmp") : folder.path) + "/" + name;
}

CommandResult run(const std::string &command) {
    static int serial = 0;
    const std::string out = tempPath("cmd" + std::to_string(++serial) + ".out");
    const std::string err = out + ".err";
    CommandResult result;
    // The redirections are appended to the text, so in a pipeline or list they apply to the last
    // command alone.
    int raw = std::system((command + " >" + out + " 2>" + err).c_str());
    // A tool that is not installed shows up as the shell's 127; -1 means the shell did not exit
    // normally.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(out);
    result.err = slurp(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return result;
}

void writeBytes(const std::string &path, const std::string &bytes) {
    // The temporary stream closes at the end of the statement, so the data is on disk before a
    // tool opens the path.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fileBytes(PdfDocument *document) {
    // Called with null first to learn the size, which counts the trailing zero.
    int32_t size = pdfWriteFile(document, nullptr);
    if (size <= 0) return {};
    // The non-zero filler makes the check of the last byte meaningful: a zero there must have been
    // written by pdfWriteFile.
    std::string bytes(static_cast<size_t>(size), '\x55');
    EXPECT_EQ(pdfWriteFile(document, reinterpret_cast<uint8_t *>(bytes.data())), size);
    EXPECT_EQ(bytes.back(), '\0');
    bytes.pop_back();
    return bytes;
}

std::string buildDocument(int32_t width, int32_t height, const std::vector<Drawing> &pages) {
    PdfDocument *document = nullptr;
    createPdfDocument(&document);
    pdfSetPageGeometry(document, width, height, 0, 0, width, height);
    pdfStartDocument(document, "test");
    for (const Drawing &draw : pages) {
        pdfNewPage(document);
        pdfBeginPageContent(document);
        // An empty function gives a page with no drawing on it.
        if (draw) draw(document);
        pdfEndPageContent(document);
        pdfEndPage(document);
    }
    pdfFinishDocument(document);
    std::string bytes = fileBytes(document);
    destroyPdfDocument(document);
    return bytes;
}

std::string checkedFile(const std::string &bytes, const std::string &name) {
    const std::string path = tempPath(name + ".pdf");
    writeBytes(path, bytes);
    CommandResult check = run("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << name << ": " << check.out << check.err;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << name << ": " << check.out;
    EXPECT_EQ(check.err, "") << name;
    // The nullpage device interprets the pages without producing a picture, and -q silences the
    // banner, so any output is a complaint.
    CommandResult gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + path + "'");
    EXPECT_EQ(gs.status, 0) << name;
    EXPECT_EQ(gs.err, "") << name;
    EXPECT_EQ(gs.out, "") << name;
    return path;
}

std::string streamData(const std::string &path, int32_t object) {
    CommandResult r =
        run("qpdf --show-object=" + std::to_string(object) + " --filtered-stream-data '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string objectText(const std::string &path, int32_t object) {
    CommandResult r = run("qpdf --show-object=" + std::to_string(object) + " '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

int32_t referencedObject(const std::string &dictionary, const std::string &key) {
    std::smatch m;
    // The first match counts: with key "Font", "/Font 12 0 R" gives 12, while a dictionary written
    // in place gives 0. The key becomes part of the pattern, so regex characters in it would act
    // as such.
    const std::regex reference("/" + key + " (\\d+) 0 R");
    return std::regex_search(dictionary, m, reference) ? std::stoi(m[1]) : 0;
}

std::map<uint32_t, int32_t> cmapCids(const std::string &program) {
    std::map<uint32_t, int32_t> cids;
    // Single codes are read before ranges, so a range entry wins where both name the same code.
    for (const bool ranges : {false, true}) {
        const std::string open = ranges ? "begincidrange" : "begincidchar";
        const std::string close = ranges ? "endcidrange" : "endcidchar";
        for (size_t at = program.find(open); at != std::string::npos; at = program.find(open, at)) {
            at += open.size();
            const size_t end = program.find(close, at);
            if (end == std::string::npos) break;
            // "<code> cid" or "<first> <last> cid", one entry to a line.
            std::istringstream entries(program.substr(at, end - at));
            for (std::string line; std::getline(entries, line);) {
                std::vector<uint32_t> codes;
                size_t from = 0;
                for (size_t lt = line.find('<'); lt != std::string::npos; lt = line.find('<', from)) {
                    const size_t gt = line.find('>', lt);
                    if (gt == std::string::npos) break;
                    codes.push_back(
                        static_cast<uint32_t>(std::stoul(line.substr(lt + 1, gt - lt - 1), nullptr, 16)));
                    from = gt + 1;
                }
                // Skips lines that are not entries, such as the rest of the line after the opening
                // keyword.
                if (codes.size() != (ranges ? 2u : 1u) ||
                    line.find_first_of("0123456789", from) == std::string::npos)
                    continue;
                const int32_t cid = std::stoi(line.substr(from));
                const uint32_t last = ranges ? codes[1] : codes[0];
                // "<8140> <817e> 633" maps 0x8140 to 633 and 0x8141 to 634. The second test ends
                // the loop if code wraps past 0xFFFFFFFF.
                for (uint32_t code = codes[0]; code <= last && code >= codes[0]; ++code)
                    cids[code] = cid + static_cast<int32_t>(code - codes[0]);
            }
            at = end;
        }
    }
    return cids;
}

std::map<uint32_t, int32_t> adobeJapan1Cids(const std::string &name) {
    const std::string program = slurp("/usr/share/poppler/cMap/Adobe-Japan1/" + name);
    EXPECT_FALSE(program.empty()) << name;
    std::map<uint32_t, int32_t> cids;
    std::smatch m;
    // The used CMap is loaded first, recursively, so that this program's own entries overwrite it.
    if (std::regex_search(program, m, std::regex("/([A-Za-z0-9-]+) usecmap"))) cids = adobeJapan1Cids(m[1]);
    for (const auto &[code, cid] : cmapCids(program)) cids[code] = cid;
    return cids;
}

int Raster::grey(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    // Rows are stored top first, three bytes a pixel: at width 800, pixel (2, 1) starts at byte
    // 2406.
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (p[0] + p[1] + p[2]) / 3;
}

uint32_t Raster::colour(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

Raster render(const std::string &path, int dpi) {
    Raster raster;
    // With -singlefile pdftoppm adds only ".ppm" to this stem. The picture stays on disk, so a
    // test can also compare the file itself.
    const std::string stem = path + ".render";
    CommandResult r = run("pdftoppm -r " + std::to_string(dpi) +
                          " -aa no -aaVector no -f 1 -l 1 -singlefile '" + path + "' '" + stem + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string data = slurp(stem + ".ppm");
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> raster.width >> raster.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels; skipping more could eat
    // pixel data.
    in.get();
    if (magic != "P6" || maxValue != 255) {
        ADD_FAILURE() << "no picture from pdftoppm";
        return {};
    }
    raster.rgb.resize(static_cast<size_t>(raster.width) * raster.height * 3);
    in.read(reinterpret_cast<char *>(raster.rgb.data()), static_cast<std::streamsize>(raster.rgb.size()));
    return raster;
}

} // namespace pdftest
