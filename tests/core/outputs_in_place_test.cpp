// Outputs that take their name only when whole: a disk filled to the brim,
// a process killed mid-write, links, FIFOs and devices at the output's name,
// the earlier file's mode, and captured output, collections and settings
// files in folders that others may write.
#include "core_fixture.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/picture_files.h"
#include "core/collection_format.h"
#include "support/other_user.h"
#include "support/shell_command.h"
#include "support/small_tmpfs.h"
#include "support/writing_child.h"

namespace {

// "ＭＳ 明朝" in code page 932.
const std::string MINCHO_932 = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";
// The shift gives 2,097,152 bytes, a size that fillFileSystem can use up quickly once for every
// output and both kinds of name.
constexpr size_t SMALL_DISK = size_t{2} << 20;

// Each kind selects the call that opens its job in openJob and the reader that judges its file in
// complete. Settings is the odd one: it has no job handle and is written by a single kbMakeDevFile
// call in runJob.
enum class Kind { Pdf, Tiff, Bmp, Png, Jpeg, Collection, KeptRecording, Captured, PrintToFile, Settings };

// What each step of a job reported.
struct Steps {
    // All zeros stands for a job that succeeded, so the tests compare with Steps{}. A step that
    // was not reached keeps its 0 as well: when kbStartDoc fails, endPage and endDoc stay 0 and
    // say nothing about those calls.
    int32_t startDoc = 0, endPage = 0, endDoc = 0, close = 0;
    bool operator==(const Steps &o) const {
        return startDoc == o.startDoc && endPage == o.endPage && endDoc == o.endDoc && close == o.close;
    }
};

// Joins the codes in the order of the calls for the failure messages, so {0, -96, -15, 0} prints
// as "0/-96/-15/0".
std::string describe(const Steps &s) {
    return std::to_string(s.startDoc) + "/" + std::to_string(s.endPage) + "/" + std::to_string(s.endDoc) + "/" +
           std::to_string(s.close);
}

// One row for each kind of output. The file is a bare name that every test joins to a folder of
// its own.
struct OutputCase {
    Kind kind;
    const char *file;
    Steps full; // with no room left for the new file
};

// The step that reports a full disk differs by kind: the PDF and the kept recording report it from
// kbClose, the one-page pictures from kbEndPage, and the TIFF from kbEndDoc. The collection has
// two codes because runJob goes on to kbEndDoc after a failed page. A row's position also names
// its folder in swappedJobs, so the first row works in "local-0".
const OutputCase OUTPUTS[] = {
    {Kind::Pdf, "out.pdf", {0, 0, 0, -44}},
    {Kind::Tiff, "out.tif", {0, 0, -15, 0}},
    {Kind::Bmp, "out.bmp", {0, -2, 0, 0}},
    {Kind::Png, "out.png", {0, -15, 0, 0}},
    {Kind::Jpeg, "out.jpg", {0, -15, 0, 0}},
    {Kind::Collection, "out.cmf", {0, -96, -15, 0}},
    {Kind::KeptRecording, "out.rec", {0, 0, 0, -44}},
    {Kind::Captured, "captured.pdf", {0, 0, -44, 0}},
    {Kind::PrintToFile, "printed.pdf", {0, 0, -15, 0}},
    // kbMakeDevFile's result (1 turned into 0) in place of kbStartDoc's.
    {Kind::Settings, "printer.dev", {KB_ERR_FILE_WRITE, 0, 0, 0}},
};

// What a job reports when the output's name is refused before anything is
// written to it.
Steps refusedAtTheName(const OutputCase &c) {
    // A printer's file is refused as its document starts.
    if (c.kind == Kind::PrintToFile) return {-14, 0, 0, 0};
    // Here the name itself is refused, which has a code different from the KB_ERR_FILE_WRITE that
    // a full disk gives.
    if (c.kind == Kind::Settings) return {KB_ERR_FILE_NOT_CREATED, 0, 0, 0};
    // With room on the disk the page is recorded without an error, so the -96 of the full disk is
    // absent and the refusal shows first at kbEndDoc.
    if (c.kind == Kind::Collection) return {0, 0, -15, 0};
    // The other seven kinds give the same code at the same step whether the disk is full or the
    // name is refused.
    return c.full;
}

bool isRegular(const std::string &file) {
    // lstat looks at the name itself, so a link to a regular file counts as not regular. The tests
    // use this to tell a link that was kept from one that was replaced by a file. A missing name
    // gives false too.
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

mode_t permissions(const std::string &file) {
    // The mask keeps the set-id and sticky bits beside the nine permission bits, so one that was
    // added by mistake would fail a comparison. A missing file gives 0, which equals none of the
    // modes expected here.
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::set<std::string> namesIn(const std::string &folder) {
    // A set compares without regard to the order in which the folder lists its names. Names
    // beginning with a dot are included, so hidden temporary files show up as leftovers; what lies
    // inside subfolders is not looked at.
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::vector<uint8_t> earlierBytes() {
    // The line has 30 bytes, so 40 of them make a 1200-byte file. It is no valid output of any
    // kind, and a file that was cut, mixed or appended to cannot equal it.
    const std::string line = "the file the user already had\n";
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 40; ++i) bytes.insert(bytes.end(), line.begin(), line.end());
    return bytes;
}

// The fixture for one-page jobs of every kind. runJob opens a job through openJob, draws with
// drawPage and collects the codes; complete then judges the file that was left. The tests differ
// in what they put at the name beforehand and in what happens to the process meanwhile.
class OutputsInPlace : public JobTest {
protected:
    // Gives a handle above 0, or a value that runJob takes as a job that never opened. The two
    // printer kinds are given no page size, while the others get a 5000 by 5000 page.
    int32_t openJob(Kind kind, const std::string &out) {
        switch (kind) {
        case Kind::Pdf: return kbCreate(KB_KIND_PDF, 0, 0, 0, 5000, 5000, out.c_str());
        case Kind::Tiff: return kbCreate(KB_KIND_TIFF, 0, 0, 0, 5000, 5000, out.c_str());
        case Kind::Bmp: return kbCreate(KB_KIND_BMP, 0, 0, 0, 5000, 5000, out.c_str());
        case Kind::Png: return kbCreate(KB_KIND_PNG, 0, 0, 0, 5000, 5000, out.c_str());
        case Kind::Jpeg: return kbCreate(KB_KIND_JPEG, 0, 0, 0, 5000, 5000, out.c_str());
        case Kind::Collection:
            return kbCreate(KB_KIND_COLLECTION, 0, asApi(printerDc), asApi(screenDc), 5000, 5000, out.c_str());
        case Kind::KeptRecording: return kbCreate(KB_KIND_RECORDING_KEPT, 0, 0, 0, 5000, 5000, out.c_str());
        case Kind::Captured: {
            const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, out.c_str());
            // The capture file goes to the scratch folder unless a test has set captureFolder. The
            // tests that watch one folder for leftovers set it, so that the capture file lies
            // under their eyes too.
            const std::string folder = captureFolder.empty() ? dir.string() : captureFolder;
            if (h > 0) kbSetString(h, KB_STRING_CAPTURE_FOLDER, folder.c_str());
            return h;
        }
        // No output name is given here: for this kind it is the third argument of kbStartDoc,
        // which runJob passes. That is why a refused name shows in startDoc for this kind.
        case Kind::PrintToFile: return kbCreate(KB_KIND_PRINTER, 0, asApi(printerDc), 0, 0, 0, nullptr);
        case Kind::Settings: return 0;
        }
        return 0;
    }

    static int32_t drawPage(int32_t h, const char *text) {
        // The font has to be set before the text is drawn. Its code, when not 0, is returned as
        // the result, so a caller sees the first step that failed.
        const int32_t font = kbSetFont(h, MINCHO_932.c_str(), 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0);
        if (font != 0) return font;
        return kbDrawText(h, 500, 500, 4500, 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                          KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text);
    }

    // Runs a one-page job writing `out`; what it handed over after kbEndDoc
    // goes to `handedOver`.
    Steps runJob(Kind kind, const std::string &out, std::vector<uint8_t> *handedOver = nullptr) {
        // Every field starts at 0, and the early returns below leave the steps that were not run
        // at that value.
        Steps s;
        if (kind == Kind::Settings) {
            const int32_t made = kbMakeDevFile(win::VIRTUAL_PRINTER_NAME, out.c_str());
            // kbMakeDevFile returns 1 on success, where the job calls return 0. Turning 1 into 0
            // lets Steps{} mean success for this kind too; an error code passes through unchanged.
            s.startDoc = made == 1 ? 0 : made;
            return s;
        }
        const int32_t h = openJob(kind, out);
        if (h <= 0) {
            // A value of the test's own for a job that could not be opened, kept apart from the
            // codes that a step may report.
            s.startDoc = -1000;
            return s;
        }
        // Every kind but print-to-file already got its output name from kbCreate and passes a null
        // name here.
        s.startDoc = kbStartDoc(h, "doc", kind == Kind::PrintToFile ? out.c_str() : nullptr);
        // After a failed start only kbClose is called. After a failed page the job still goes on
        // to kbEndDoc, and both codes are recorded.
        if (s.startDoc == 0) {
            drawPage(h, "written whole or not at all");
            s.endPage = kbEndPage(h);
            s.endDoc = kbEndDoc(h);
            // The size and the bytes are asked for while the handle is still open, between
            // kbEndDoc and kbClose. A kind that hands nothing over leaves the vector empty, which
            // complete takes as nothing to compare with.
            const int32_t size = kbGetLong(h, KB_QUERY_DOCUMENT_SIZE);
            if (handedOver && s.endDoc == 0 && size > 0) {
                handedOver->resize(static_cast<size_t>(size));
                // The vector already has its full length when the fetch fails, so it is emptied
                // rather than left holding zeros that would be compared with the file.
                if (kbGetDocument(h, handedOver->data()) != 0) handedOver->clear();
            }
            // A document that did not end is aborted before its handle is closed. The abort's own
            // code is not recorded, as Steps has no field for it.
            if (s.endDoc != 0) kbAbortDoc(h);
        }
        s.close = kbClose(h);
        return s;
    }

    // The complete file of its kind, by a reader nobody here wrote where
    // there is one, and equal to what the job handed over.
    static bool complete(Kind kind, const std::string &file, const std::vector<uint8_t> &handedOver) {
        const std::vector<uint8_t> bytes = kbtest::readAll(file);
        // An empty file is never complete. The comparison of bytes is made only when something was
        // handed over; with an empty vector the reader below decides alone.
        if (bytes.empty() || (!handedOver.empty() && bytes != handedOver)) return false;
        switch (kind) {
        case Kind::Pdf:
        case Kind::Captured:
        // qpdf exits with 0 only when it finds neither errors nor warnings, so a file that it
        // could merely repair does not pass.
        case Kind::PrintToFile: return runCommand("qpdf --check '" + file + "'") == 0;
        case Kind::Tiff:
        case Kind::Bmp:
        case Kind::Png:
        case Kind::Jpeg:
            // Image.open reads little more than the header. load() decodes the pixels, so a
            // picture cut short raises an exception and Python exits with a status other than 0.
            return runCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "Image.open(sys.argv[1]).load()\" '" +
                              file + "'") == 0;
        case Kind::Collection: {
            // The length is checked before u32 reads from the head and from the first page entry,
            // since the lambda does no checking of its own.
            if (bytes.size() < cmf::HEAD_SIZE + cmf::ENTRY_SIZE) return false;
            // Reads four bytes with the lowest first: 10 02 00 00 gives 0x210, which is 528. Each
            // byte is widened to 32 bits before its shift, so the top one does not run into a sign
            // bit.
            auto u32 = [&](size_t at) {
                return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
                       uint32_t{bytes[at + 3]} << 24;
            };
            // The job has a single page, so the file must be exactly the head, one entry and the
            // number of page bytes which that entry names. A file cut within the page is too
            // short, and one with something after it too long.
            const size_t pageSize = u32(cmf::HEAD_SIZE + cmf::ENTRY_SIZE_AT);
            return u32(cmf::MAGIC_AT) == cmf::MAGIC &&
                   bytes.size() == cmf::HEAD_SIZE + cmf::ENTRY_SIZE + pageSize;
        }
        // No outside reader is used for this format. With bytes handed over, the comparison at the
        // top has already decided; without them there is no proof, so the answer is false and the
        // kill test compares with a whole file instead.
        case Kind::KeptRecording: return !handedOver.empty();
        case Kind::Settings: {
            // The printer's settings block, as long as its sizes say.
            const size_t sizes = offsetof(win::DEVMODEA, dmSize);
            if (bytes.size() < sizes + 4) return false;
            // dmSize and dmDriverExtra are neighbouring 16-bit fields, lowest byte first, and the
            // file must be as long as both together. With bytes 9C 00 64 00 that is 156 + 100, so
            // 256 bytes.
            const size_t size = (bytes[sizes] | bytes[sizes + 1] << 8) +
                                (bytes[sizes + 2] | bytes[sizes + 3] << 8);
            // A device name that fills its field has no terminating zero, so the search for one
            // stops at CCHDEVICENAME.
            const std::string device(reinterpret_cast<const char *>(bytes.data()),
                                     strnlen(reinterpret_cast<const char *>(bytes.data()), win::CCHDEVICENAME));
            return bytes.size() == size && device == win::VIRTUAL_PRINTER_NAME;
        }
        }
        return false;
    }

    // Where captured jobs put their capture files: the scratch folder when
    // empty.
    std::string captureFolder;
};

using kbtest::makesUnnamedFiles;

// Runs body in a child process that may be stopped by a signal; its exit
// status, 255 when it did not exit (killed, hung past `seconds`).
int inChild(unsigned seconds, const std::function<int()> &body) {
    // The body runs in a copy of this process, so its umask and its changes to the fixture do not
    // reach the parent, and neither would a failed EXPECT. That is why the bodies count failures,
    // print them on standard error and return the number.
    const pid_t pid = fork();
    if (pid == 0) {
        // SIGALRM ends the process by default, so a body that hangs becomes a child that did not
        // exit, and the result is 255.
        alarm(seconds);
        // _exit leaves without running the exit handlers or flushing the buffers copied from the
        // parent. The status keeps only the low eight bits of the result, so bodies return small
        // numbers that are not negative.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// ---- a disk filled to the brim ----

TEST_F(OutputsInPlace, AFullDiskKeepsTheEarlierFileAndRoomGivesTheWholeNewOne) {
    // The folder is only the place where the small file system is mounted. Filling that one leaves
    // the rest of the machine's disks alone.
    const std::string disk = path("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    const std::vector<uint8_t> earlier = earlierBytes();
    const int verdict = kbtest::inSmallTmpfs(disk, SMALL_DISK, [&] {
        // With this umask a new file gets 0666 less 002, which is 0664. The earlier file's 0640
        // differs from it, so the mode shows which of the two rules was followed.
        umask(002);
        int failures = 0;
        auto fail = [&](const OutputCase &c, bool linked, const std::string &what) {
            std::fprintf(stderr, "%s%s: %s\n", c.file, linked ? " (through a link)" : "", what.c_str());
            ++failures;
        };
        for (const OutputCase &c : OUTPUTS) {
            for (const bool linked : {false, true}) {
                const std::string out = disk + "/" + c.file;
                // The earlier file, or a link at the name to it.
                const std::string earlierFile = linked ? disk + "/target" : out;
                kbtest::writeFileBytes(earlierFile, earlier);
                chmod(earlierFile.c_str(), 0640);
                if (linked) symlink(earlierFile.c_str(), out.c_str());
                // Taken before the filler exists, so the filler has to be removed from the later
                // list before the two are compared.
                const std::set<std::string> before = namesIn(disk);
                const std::string filler = disk + "/filler";
                if (kbtest::fillFileSystem(filler) < 0) return 1;

                const Steps full = runJob(c.kind, out);
                if (!(full == c.full)) fail(c, linked, "full disk reported " + describe(full));
                if (kbtest::readAll(earlierFile) != earlier) fail(c, linked, "the earlier file changed");
                // The two flags must differ: a plain name must still be a regular file and a
                // linked one must still be a link. With linked true, a regular file at the name
                // means that the failed job replaced the link.
                if (isRegular(out) == linked) fail(c, linked, "the name changed its kind");
                std::set<std::string> after = namesIn(disk);
                after.erase("filler");
                if (after != before) fail(c, linked, "something was left beside the file");

                // Removing the filler is the one thing that changes between the two runs. The same
                // job at the same name must now succeed and give the whole file.
                unlink(filler.c_str());
                std::vector<uint8_t> handedOver;
                const Steps room = runJob(c.kind, out, &handedOver);
                if (!(room == Steps{})) fail(c, linked, "with room reported " + describe(room));
                if (!isRegular(out) || !complete(c.kind, out, handedOver)) fail(c, linked, "not complete");
                // The earlier file's mode, not the umask's; a link at the
                // name lends nothing of what it leads to.
                const mode_t mode = linked ? 0664 : 0640;
                // The mode is printed in decimal, so 0640 appears in the message as 416.
                if (permissions(out) != mode) fail(c, linked, "mode " + std::to_string(permissions(out)));
                if (linked && kbtest::readAll(earlierFile) != earlier) {
                    fail(c, linked, "the link's target changed");
                }
                if (namesIn(disk) != before) fail(c, linked, "something was left beside the new file");
                // Each round starts from an empty folder. When the name was a link it is a file of
                // its own by now, so the target has to go separately; otherwise both names are the
                // same and the second call finds nothing.
                unlink(out.c_str());
                unlink(earlierFile.c_str());
            }
        }
        return failures;
    });
    // The special verdict means that the body had no small file system to run on, so it is not
    // read as a number of failures.
    if (verdict == kbtest::NO_SMALL_TMPFS) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(verdict, 0) << "cases that failed (listed on standard error)";
}

// ---- names that are no files ----

TEST_F(OutputsInPlace, AFifoADeviceOrAFolderAtTheNameIsRefusedWithoutWaiting) {
    const std::string fifo = path("fifo"), folder = path("folder"), device = path("device");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A link to /dev/null stands in for a device, since making a device node needs privileges. A
    // link to a regular file is replaced in the full-disk test, while this one must be refused.
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    // Opening a FIFO for writing waits until somebody reads from it. In a child with a time limit
    // such a wait ends as 255 instead of hanging the whole test run.
    const int verdict = inChild(120, [&] {
        int failures = 0;
        for (const OutputCase &c : OUTPUTS) {
            const Steps refused = refusedAtTheName(c);
            for (const std::string &name : {fifo, folder, device}) {
                const Steps s = runJob(c.kind, name);
                if (!(s == refused)) {
                    std::fprintf(stderr, "%s at %s: %s\n", c.file, name.c_str(), describe(s).c_str());
                    ++failures;
                }
            }
        }
        return failures;
    });
    EXPECT_EQ(verdict, 0) << "cases that failed (listed on standard error), 255: one hung";
    // The codes alone would not show a job that reports a refusal after it has already replaced
    // the name. The FIFO and the folder must still be what they were, with nothing beside them.
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(namesIn(dir.string()), (std::set<std::string>{"device", "fifo", "folder"}));
}

// ---- a file protected from writing ----

TEST_F(OutputsInPlace, AReadOnlyFileAtTheNameIsRefusedAndKeptAsItWas) {
    // Root may write any file: a root run lets another user run the jobs.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    // A run by an ordinary user keeps its own ids, and nobody is not called. A root run takes the
    // ids from nobody, because the read-only mode would not hold root back.
    if (uid == 0 && !kbtest::nobody(uid, gid)) GTEST_SKIP() << "this run cannot become a user other than root";
    // The folder is the user's own; only the files refuse writing.
    ASSERT_EQ(chown(dir.c_str(), uid, gid), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::vector<uint8_t> earlier = earlierBytes();
    for (const OutputCase &c : OUTPUTS) {
        const std::string out = path(c.file);
        ASSERT_TRUE(kbtest::writeFileBytes(out, earlier));
        ASSERT_EQ(chown(out.c_str(), uid, gid), 0);
        ASSERT_EQ(chmod(out.c_str(), 0444), 0);
    }
    const std::set<std::string> before = namesIn(dir.string());
    const auto jobs = [&] {
        // Set inside the body so that the limit holds whichever of the two ways below runs it.
        alarm(120);
        int failures = 0;
        for (const OutputCase &c : OUTPUTS) {
            const Steps s = runJob(c.kind, path(c.file));
            if (!(s == refusedAtTheName(c))) {
                std::fprintf(stderr, "%s: %s\n", c.file, describe(s).c_str());
                ++failures;
            }
        }
        return failures;
    };
    // inChild keeps the current user, which is enough when that one is not root. Otherwise asUser
    // runs the same jobs with the other user's ids.
    const int verdict = uid == geteuid() ? inChild(120, jobs) : kbtest::asUser(uid, gid, jobs);
    EXPECT_EQ(verdict, 0) << "cases that failed (listed on standard error)";
    for (const OutputCase &c : OUTPUTS) {
        EXPECT_TRUE(kbtest::readAll(path(c.file)) == earlier) << c.file << " changed";
        EXPECT_EQ(permissions(path(c.file)), 0444) << c.file;
    }
    EXPECT_EQ(namesIn(dir.string()), before) << "something was left beside the files";
}

// ---- a process killed mid-write ----

TEST_F(OutputsInPlace, AProcessKilledWhileWritingALongPdfLeavesTheEarlierFile) {
    const std::string out = path("long.pdf");
    const std::vector<uint8_t> earlier = earlierBytes();
    ASSERT_TRUE(kbtest::writeFileBytes(out, earlier));
    // Returns a different number for each step that fails. The same lambda serves twice, first to
    // be killed and then to run to its end, so both runs write the same document.
    auto writeLongPdf = [&] {
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, 0, 21000, 29700, out.c_str());
        if (h <= 0 || kbStartDoc(h, "long", nullptr) != 0) return 1;
        // So many pages make the job write many times, which puts the kill at the tenth write well
        // before the end of the document.
        for (int page = 1; page <= 2000; ++page) {
            if (drawPage(h, ("page " + std::to_string(page)).c_str()) != 0 || kbEndPage(h) != 0) return 2;
        }
        if (kbEndDoc(h) != 0) return 3;
        return kbClose(h) == 0 ? 0 : 4;
    };
    // Killed in the middle of writing the new file.
    const kbtest::KillAtWrite killed =
        kbtest::killAtWrite(std::filesystem::canonical(dir).string(), 10, writeLongPdf);
    if (killed == kbtest::KillAtWrite::NO_TRACING) GTEST_SKIP() << "no child can be traced here";
    ASSERT_EQ(killed, kbtest::KillAtWrite::KILLED);
    EXPECT_EQ(kbtest::readAll(out), earlier) << "the name keeps the earlier file";
    // Where the file system cannot make unnamed files, the new file needs a temporary name, and a
    // killed process has no chance to remove it. The check for leftovers is therefore made only
    // where no such name is needed.
    if (makesUnnamedFiles(dir.string())) {
        EXPECT_EQ(namesIn(dir.string()), std::set<std::string>{"long.pdf"}) << "the cut file had no name";
    }

    // Left to finish, the name holds the whole new document.
    EXPECT_EQ(inChild(600, writeLongPdf), 0);
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
}

TEST_F(OutputsInPlace, EveryOutputKilledMidWriteLeavesTheNameWholeAndNothingBeside) {
    const std::string disk = path("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    const std::string folder = std::filesystem::canonical(disk).string();
    const std::vector<uint8_t> earlier = earlierBytes();
    constexpr int KILLS = 3;
    // 64 MiB leaves room for every job: here the kill is what interrupts a write, not a full disk.
    const int verdict = kbtest::inSmallTmpfs(disk, size_t{64} << 20, [&] {
        // Captured jobs then write their capture file in the watched folder, so the kills and the
        // check for leftovers cover it as well.
        captureFolder = folder;
        int failures = 0;
        auto fail = [&](const OutputCase &c, const std::string &what) {
            std::fprintf(stderr, "%s: %s\n", c.file, what.c_str());
            ++failures;
        };
        for (const OutputCase &c : OUTPUTS) {
            const std::string out = folder + "/" + c.file;
            // The whole new file, from a job left to finish.
            const std::string whole = path(std::string("whole-") + c.file);
            if (!(runJob(c.kind, out) == Steps{}) || !std::filesystem::copy_file(out, whole)) {
                fail(c, "no whole file to compare with");
                continue;
            }
            for (int kill = 0; kill < KILLS; ++kill) {
                // Every kill starts from the earlier file again, since the round before may have
                // left a whole new one at the name.
                kbtest::writeFileBytes(out, earlier);
                // The first write, the second and the third: into the new
                // file, or a collection's page data and then its file.
                const kbtest::KillAtWrite killed = kbtest::killAtWrite(folder, kill + 1, [&] {
                    // The job is repeated without end so that the wanted write comes even for a
                    // kind that writes once per file. The second write may thus belong to the
                    // second run, when the name already holds the whole file of the first; both
                    // contents are accepted below.
                    for (;;) runJob(c.kind, out);
                    return 0;
                });
                // Borrows the verdict for a missing tmpfs, so that a machine without tracing skips
                // the whole test instead of failing it.
                if (killed == kbtest::KillAtWrite::NO_TRACING) return kbtest::NO_SMALL_TMPFS;
                if (killed != kbtest::KillAtWrite::KILLED) fail(c, "never seen writing");
                const std::vector<uint8_t> now = kbtest::readAll(out);
                const bool asBefore = now == earlier;
                // A killed job hands nothing over, and without that complete turns down every kept
                // recording. These two kinds are compared byte for byte with the file of the job
                // that finished; the others go to their readers.
                const bool wholeNew = c.kind == Kind::KeptRecording || c.kind == Kind::Settings
                                          ? now == kbtest::readAll(whole)
                                          : complete(c.kind, out, {});
                if (!asBefore && !wholeNew) fail(c, "the name holds a cut file");
                for (const std::string &name : namesIn(folder))
                    if (name != c.file) fail(c, name + " was left beside the file");
            }
            unlink(out.c_str());
        }
        return failures;
    });
    if (verdict == kbtest::NO_SMALL_TMPFS) GTEST_SKIP() << "no tmpfs can be mounted, or no child traced, here";
    EXPECT_EQ(verdict, 0) << "cases that failed (listed on standard error)";
}

TEST_F(OutputsInPlace, APrinterJobKilledWhilePrintingToAFileLeavesTheEarlierFile) {
    const std::string out = path("printed.pdf");
    const std::vector<uint8_t> earlier = earlierBytes();
    ASSERT_TRUE(kbtest::writeFileBytes(out, earlier));
    // The child writes a byte once its five pages are done, and the read in the parent waits for
    // it. The file is therefore looked at when pages exist but the document has not ended.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int32_t h = kbCreate(KB_KIND_PRINTER, 0, asApi(printerDc), 0, 0, 0, nullptr);
        if (h <= 0 || kbStartDoc(h, "printed", out.c_str()) != 0) _exit(1);
        for (int page = 1; page <= 5; ++page)
            if (drawPage(h, "printed in part") != 0 || kbEndPage(h) != 0) _exit(2);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        // Keeps the process and its open document alive without calling kbEndDoc until the parent
        // kills it.
        pause();
        _exit(4);
    }
    // While the parent held its own copy of the write end, its read could not see the end of the
    // pipe. With it closed, a child that gives up early makes the read return 0 at once.
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(kbtest::readAll(out), earlier) << "the document is not yet at the name";
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(kbtest::readAll(out), earlier);
}

// ---- the earlier file's mode ----

TEST_F(OutputsInPlace, AReplacedFileKeepsItsModeAndGroupANewOneTheUmasks) {
    // Root may give any group; another run only its own.
    uid_t otherUid = 0;
    gid_t otherGroup = getegid();
    // Only the group is used below. When nobody gives no other user, the group checks are left out
    // and the modes are still tested.
    const bool regroup = kbtest::nobody(otherUid, otherGroup);
    const mode_t modes[] = {0600, 0640};
    const int verdict = inChild(300, [&] {
        // A new file becomes 0666 less 022, which is 0644. Neither mode in the list equals it, so
        // a replacement that took the umask's mode would be noticed.
        umask(022);
        int failures = 0;
        auto fail = [&](const OutputCase &c, const std::string &what) {
            std::fprintf(stderr, "%s: %s\n", c.file, what.c_str());
            ++failures;
        };
        for (const OutputCase &c : OUTPUTS) {
            const std::string out = path(c.file);
            unlink(out.c_str());
            if (!(runJob(c.kind, out) == Steps{})) fail(c, "the new file not written");
            if (permissions(out) != 0644) fail(c, "new file mode " + std::to_string(permissions(out)));
            for (const mode_t mode : modes) {
                chmod(out.c_str(), mode);
                // A user id of -1 tells chown to leave the owner as it is, so only the group
                // changes. The result 100 marks a failed preparation, apart from the usual count.
                if (regroup && chown(out.c_str(), static_cast<uid_t>(-1), otherGroup) != 0) return 100;
                if (!(runJob(c.kind, out) == Steps{})) fail(c, "the replacement not written");
                struct stat st {};
                // The job is expected to have put a new file at the name, so mode and group are
                // read afresh after each replacement and not taken from the chmod and chown before
                // it.
                stat(out.c_str(), &st);
                if ((st.st_mode & 07777) != mode)
                    fail(c, "replaced file mode " + std::to_string(st.st_mode & 07777));
                if (regroup && st.st_gid != otherGroup) fail(c, "group " + std::to_string(st.st_gid));
            }
            unlink(out.c_str());
        }
        return failures;
    });
    EXPECT_EQ(verdict, 0) << "cases that failed (listed on standard error)";
}

// ---- captured output, collections and settings files in folders others
// may write ----

class SharedFolder : public OutputsInPlace {
protected:
    void SetUp() override {
        OutputsInPlace::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be looked for here before its folder is used.
        if (HasFatalFailure()) return;
        shared = std::filesystem::canonical(dir).string() + "/shared";
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0777), 0); // whatever the umask, no sticky bit
        // The other user has to pass through the scratch folder to reach the shared one, and may
        // read but not write it.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        if (!kbtest::nobody(uid, gid)) {
            // Falling back to this run's own ids keeps uid valid for the helpers. Tests that make
            // sense only with two users compare it with geteuid() and skip.
            uid = geteuid();
            gid = getegid();
        }
    }

    // The other user's work, in a child of that user's (the same user when
    // this run cannot become another).
    int asOther(const std::function<int()> &body) const {
        if (uid == geteuid()) return inChild(60, body);
        return kbtest::asUser(uid, gid, body);
    }

    // Every file in the shared folder renamed away and a file of the other
    // user's put under its name; that user can read none of the job's.
    void swapEverything() const {
        // Counts the files that the other user could open. The 100 returned for a failed rename is
        // a marker, far above the few files that a job has in the folder.
        const int readable = asOther([&] {
            int readable = 0;
            // namesIn has gathered the whole list before the first rename, so the "moved-" names
            // made in the loop are not visited themselves.
            for (const std::string &name : namesIn(shared)) {
                const std::string file = shared + "/" + name;
                const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++readable;
                    close(fd);
                }
                // Without the sticky bit, write permission on the folder is enough to rename files
                // of any owner, even ones that cannot be opened.
                if (rename(file.c_str(), (shared + "/moved-" + name).c_str()) != 0) return 100;
                std::ofstream(file) << "24 bytes of someone else";
                chmod(file.c_str(), 0666);
            }
            return readable;
        });
        EXPECT_NE(readable, 100) << "a file could not be moved";
        // With a single user the files can of course be read, so this is checked only when there
        // are two.
        if (uid != geteuid()) {
            EXPECT_EQ(readable, 0) << "the other user reads the job's files";
        }
    }

    // A captured job with one page of the user's own drawn and ended.
    int32_t jobWithOwnPage(const std::string &out) {
        // The job is left between kbEndPage and kbEndDoc, so that the caller can meddle with its
        // files before the document ends. The caller must also close the handle.
        const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, out.c_str());
        EXPECT_GT(h, 0);
        EXPECT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, shared.c_str()), 0);
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        EXPECT_EQ(drawPage(h, "OWN PAGES"), 0);
        EXPECT_EQ(kbEndPage(h), 0);
        return h;
    }

    // The user's own pages: a PDF whose text is what the job drew.
    static bool ownPages(const std::vector<uint8_t> &bytes, const std::string &scratch) {
        // Turns away an empty result or the 24-byte replacement before any tool is run. The real
        // proof is the text: pdftotext must find the words that jobWithOwnPage drew.
        if (bytes.size() < 100) return false;
        kbtest::writeFileBytes(scratch, bytes);
        const std::string text = kbtest::runShell("pdftotext '" + scratch + "' - 2>/dev/null");
        return text.find("OWN PAGES") != std::string::npos;
    }

    std::vector<uint8_t> fetched(int32_t h) {
        // An empty vector stands for every failure, which ownPages then rejects. It has to be
        // called before kbClose, while the handle is still valid.
        const int32_t size = kbGetLong(h, KB_QUERY_DOCUMENT_SIZE);
        if (size <= 0) return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        return kbGetDocument(h, bytes.data()) == 0 ? bytes : std::vector<uint8_t>{};
    }

    // The other user's process, which puts something of his own over every
    // name that appears in `folder` (`spare` aside), once each, until it is
    // stopped: over a file, a file of his renamed onto it, or every other
    // time a link of his to a file of his; a folder is renamed away and one
    // of his put in its place, with his files under the names a new file
    // could have in it. His files are all alike, so that copies of them are
    // too.
    pid_t startSwapping(const std::string &folder, const std::string &spare) const {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t pid = fork();
        if (pid != 0) {
            // Back once the other user watches the folder.
            close(ready[1]);
            char byte = 0;
            if (pid < 0 || read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the other user did not start";
            close(ready[0]);
            return pid;
        }
        close(ready[0]);
        // A failure to change user exits before the byte is sent, so the parent notices it. The
        // alarm in the next line ends the endless loop should nobody call stop.
        if (uid != geteuid() && !kbtest::becomeUser(uid, gid)) _exit(250);
        alarm(120);
        // His files are known by inode and not by name, because a rename keeps the inode. A file
        // of his that now lies under the job's name is therefore passed over on the next round,
        // which makes each name change hands once.
        std::set<ino_t> his;
        const auto mark = [&](const std::string &file) {
            struct stat st {};
            if (lstat(file.c_str(), &st) == 0) his.insert(st.st_ino);
        };
        const auto hisFile = [&](const std::string &file) {
            std::ofstream(file) << "a page of someone else's";
            mark(file);
        };
        const std::string victim = folder + "/his-victim";
        hisFile(victim);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(251);
        close(ready[1]);
        for (unsigned swaps = 0;;) {
            for (const std::string &name : namesIn(folder)) {
                const std::string file = folder + "/" + name;
                struct stat st {};
                // Passes over the output's own name, names that vanished since the folder was
                // listed, and whatever is already his.
                if (name == spare || lstat(file.c_str(), &st) != 0 || his.count(st.st_ino)) continue;
                const std::string own = folder + "/his-" + std::to_string(++swaps);
                if (S_ISDIR(st.st_mode)) {
                    his.insert(st.st_ino); // moved once, then left alone
                    if (rename(file.c_str(), (own + "-moved").c_str()) != 0 || mkdir(file.c_str(), 0777) != 0)
                        continue;
                    mark(file);
                    // The replacement folder already holds files named "new" and like the output,
                    // so a job that goes on by path inside it meets his files and not its own.
                    for (const std::string &inner : {std::string("new"), spare}) hisFile(file + "/" + inner);
                    continue;
                }
                // The counter was raised just before, so the first swap has number 1 and puts a
                // link to his victim file; the second puts a plain file, and so on in turn.
                if (swaps % 2 == 0) hisFile(own);
                else if (symlink(victim.c_str(), own.c_str()) == 0) mark(own);
                // rename replaces the target in one step, so the job finds either its own file or
                // his at the name, with no moment when the name is absent.
                rename(own.c_str(), file.c_str());
            }
        }
    }

    static void stop(pid_t pid) {
        // SIGKILL cannot be held off, and waiting for the child means that no swap can happen any
        // more once this returns. The tests rely on that when they look at the folder.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    // The folder's path with links resolved, and the ids of the other user, all set in SetUp. uid
    // equals geteuid() when there is no other user to become.
    std::string shared;
    uid_t uid = 0;
    gid_t gid = 0;
};

class CapturedOutput : public SharedFolder {};

TEST_F(CapturedOutput, FilesSwappedWhileTheJobPrintsGiveTheUsersOwnPagesOrAnError) {
    const std::string out = path("captured.pdf");
    const int32_t h = jobWithOwnPage(out);
    // The capture file and the one being printed, both swapped.
    swapEverything();
    const int32_t endDoc = kbEndDoc(h);
    // Two outcomes are right: the document ends and both copies show the user's own page, or it
    // fails and the output's name stays empty. What must not happen is a success that carries the
    // other user's bytes.
    if (endDoc == 0) {
        EXPECT_TRUE(ownPages(fetched(h), path("fetched.pdf")));
        EXPECT_TRUE(ownPages(kbtest::readAll(out), path("copy.pdf")));
    } else {
        EXPECT_EQ(endDoc, KB_ERR_END_DOC);
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing of the other user's reaches the output";
    }
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(CapturedOutput, ACaptureFileSwappedAfterTheDocumentEndsStillGivesTheUsersOwnPages) {
    const std::string out = path("captured.pdf");
    const int32_t h = jobWithOwnPage(out);
    ASSERT_EQ(kbEndDoc(h), 0);
    const std::set<std::string> names = namesIn(shared);
    // Where unnamed files exist, the capture file is not listed in the folder at all and there is
    // nothing to swap. The named way is tested in the other branch.
    if (makesUnnamedFiles(shared)) {
        EXPECT_TRUE(names.empty()) << "the capture file has no name for anybody to find";
    } else {
        ASSERT_EQ(names.size(), 1u);
        const std::string capture = shared + "/" + *names.begin();
        EXPECT_TRUE(std::regex_match(*names.begin(), std::regex("KBPRN[0-9A-F]{16}\\.TMP"))) << *names.begin();
        EXPECT_EQ(permissions(capture), 0600);
        swapEverything();
        // The 24 bytes show that the swap took effect at the name. The pages fetched below can
        // then not have been read by opening that name again.
        EXPECT_EQ(kbtest::readAll(capture).size(), 24u);
    }
    const std::vector<uint8_t> bytes = fetched(h);
    EXPECT_TRUE(ownPages(bytes, path("fetched.pdf")));
    EXPECT_EQ(bytes, kbtest::readAll(out));
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(CapturedOutput, CaptureNamesCannotBeUsedUpByOthers) {
    // Every name of the four-digit form taken by the other user.
    ASSERT_EQ(asOther([&] {
                  // Takes KBPRN0000.TMP to KBPRNFFFF.TMP, 65,536 names in all. O_EXCL makes an
                  // existing name an error, so success means that each one was newly made.
                  for (unsigned n = 0; n <= 0xFFFF; ++n) {
                      char name[32];
                      std::snprintf(name, sizeof name, "/KBPRN%04X.TMP", n);
                      const int fd = open((shared + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                      if (fd < 0) return 1;
                      close(fd);
                  }
                  return 0;
              }),
              0);
    const std::string out = path("captured.pdf");
    const int32_t h = jobWithOwnPage(out);
    ASSERT_EQ(kbEndDoc(h), 0);
    EXPECT_TRUE(ownPages(kbtest::readAll(out), path("copy.pdf")));
    EXPECT_EQ(kbClose(h), 0);
    // 0x10000 is 65,536, exactly the names made beforehand. One more would be a capture file left
    // behind, and one fewer a file of the other user's that the job removed.
    EXPECT_EQ(namesIn(shared).size(), 0x10000u) << "the job's own capture file is gone";
}

// ---- collections ----

class SharedCollection : public SharedFolder {
protected:
    // A collection of `pages` pages, each marked `mark`, written to `out`
    // (`beforeTheEnd` runs after the last page): 0, or the first code a step
    // gave.
    int32_t writeCollection(
        const std::string &out, int pages, const std::string &mark,
        const std::function<void()> &beforeTheEnd = [] {}) {
        const int32_t h =
            kbCreate(KB_KIND_COLLECTION, 0, asApi(printerDc), asApi(screenDc), 5000, 5000, out.c_str());
        if (h <= 0) return KB_ERR_FAILED;
        // Once rc is not 0 the loops stop and no further page is drawn, so the first failing code
        // is the one that is returned.
        int32_t rc = kbStartDoc(h, "doc", nullptr);
        for (int page = 1; rc == 0 && page <= pages; ++page) {
            const std::string text = mark + " page " + std::to_string(page);
            for (int line = 0; rc == 0 && line < 20; ++line) rc = drawPage(h, text.c_str());
            if (rc == 0) rc = kbEndPage(h);
        }
        // Runs after a failed step as well, so a swapper that is stopped here does not go on when
        // the pages fail.
        beforeTheEnd();
        if (rc == 0) rc = kbEndDoc(h);
        else kbAbortDoc(h);
        // The handle is closed in every case, but the result of closing counts only when no
        // earlier step failed.
        const int32_t closed = kbClose(h);
        return rc != 0 ? rc : closed;
    }

    static constexpr int PAGES = 5;
};

TEST_F(SharedCollection, PagesSwappedByAnotherUserStayTheJobsOwn) {
    const std::string own = path("own.cmf");
    // The reference is written where the other user cannot write. Comparing the two files byte for
    // byte relies on equal jobs giving equal collections.
    ASSERT_EQ(writeCollection(own, PAGES, "OWN"), 0);
    const std::string out = shared + "/out.cmf";
    // Swapped while the pages are recorded: none of them has a file of a
    // name anybody can swap.
    const pid_t swapper = startSwapping(shared, "out.cmf");
    // The swapper is stopped after the last page and before kbEndDoc, so it works against the
    // recording of the pages and not against the finished file at the name.
    EXPECT_EQ(writeCollection(out, PAGES, "OWN", [&] { stop(swapper); }), 0);
    EXPECT_EQ(kbtest::readAll(out), kbtest::readAll(own)) << "the collection holds the job's own pages";
}

TEST_F(SharedCollection, NamesMadeBeforehandInAStickyFolderDoNotStopTheDocument) {
    const std::string own = path("own.cmf");
    ASSERT_EQ(writeCollection(own, PAGES, "OWN"), 0);
    const std::string sticky = std::filesystem::canonical(dir).string() + "/sticky";
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    // In a sticky folder a file may be removed or renamed only by its owner, the owner of the
    // folder or root. The job's user is none of these when it is another user, so the names have
    // to be got round and not cleared away.
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const std::string out = sticky + "/out.cmf";
    // Made by the folder's owner, whose names the job's user cannot take away.
    const std::string taken = "made beforehand";
    for (const char *suffix : {".$ctmp1$", ".$ctmp2$", ".$ctmp3$", ".tmp"})
        std::ofstream(out + suffix) << taken;
    const std::set<std::string> before = namesIn(sticky);
    // An exit status cannot carry a negative number, so the code is negated in the child: a -15
    // arrives as 15, and 0 still means success.
    const int steps = asOther([&] { return -writeCollection(out, PAGES, "OWN"); });
    EXPECT_EQ(steps, 0) << "the code of the step that failed, negated";
    EXPECT_EQ(kbtest::readAll(out), kbtest::readAll(own));
    std::set<std::string> after = namesIn(sticky);
    after.erase("out.cmf");
    EXPECT_EQ(after, before);
    for (const char *suffix : {".$ctmp1$", ".$ctmp2$", ".$ctmp3$", ".tmp"}) {
        const std::vector<uint8_t> bytes = kbtest::readAll(out + suffix);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), taken) << suffix;
    }
}

TEST_F(SharedCollection, TwoWritersOfOneNameLeaveOneWholeCollection) {
    const std::string first = path("first.cmf"), second = path("second.cmf");
    ASSERT_EQ(writeCollection(first, PAGES, "FIRST"), 0);
    // Five pages against three, with different text, so neither a mixture of the two files nor one
    // written partly over the other can equal either reference.
    ASSERT_EQ(writeCollection(second, PAGES - 2, "SECOND"), 0);
    const std::vector<uint8_t> firstBytes = kbtest::readAll(first), secondBytes = kbtest::readAll(second);
    const std::string out = shared + "/both.cmf";
    constexpr int ROUNDS = 10;
    for (int round = 0; round < ROUNDS; ++round) {
        // Both start at once, when the pipe closes.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        auto writer = [&](int pages, const char *mark) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char byte;
                // Nobody writes to the pipe: the read returns 0 when the last write end is closed.
                // Each child therefore closes its own copy first, and the parent closes the last
                // one after both have started.
                if (read(go[0], &byte, 1) != 0) _exit(254);
                // The negated code becomes the exit status, as in the sticky-folder test. Both
                // writers must succeed, whichever of them ends up at the name.
                _exit(-writeCollection(out, pages, mark));
            }
            return pid;
        };
        const pid_t a = writer(PAGES, "FIRST"), b = writer(PAGES - 2, "SECOND");
        close(go[0]);
        close(go[1]);
        for (const pid_t pid : {a, b}) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": " << status;
        }
        const std::vector<uint8_t> bytes = kbtest::readAll(out);
        EXPECT_TRUE(bytes == firstBytes || bytes == secondBytes) << "round " << round << ": a mixed file";
    }
    // Twenty jobs have written here by now, so a temporary name that any of them forgot would
    // show.
    EXPECT_EQ(namesIn(shared), std::set<std::string>{"both.cmf"});
}

// ---- another user's names at the output's name ----

TEST_F(SharedFolder, AnotherUsersFileOrLinkAtTheNameLendsTheNewFileNothing) {
    if (uid == geteuid()) GTEST_SKIP() << "this run cannot become a user other than root";
    // A folder anybody may write, and a sticky one of the other user's.
    const std::string his = std::filesystem::canonical(dir).string() + "/his";
    ASSERT_EQ(mkdir(his.c_str(), 0777), 0);
    ASSERT_EQ(chmod(his.c_str(), 01777), 0);
    // The folder, its sticky bit and the file in it now all belong to the other user. This run is
    // able to replace his file there, and the new one must still take nothing from it.
    ASSERT_EQ(chown(his.c_str(), uid, gid), 0);
    const std::string hisText = "the other user's file";
    const int verdict = inChild(300, [&] {
        // A new file becomes 0666 less 077, which is 0600, while his files are made 0666. A mode
        // borrowed from him would differ at once.
        umask(077);
        int failures = 0;
        for (const std::string &folder : {shared, his}) {
            for (const OutputCase &c : OUTPUTS) {
                for (const bool linked : {false, true}) {
                    auto fail = [&](const std::string &what) {
                        std::fprintf(stderr, "%s/%s%s: %s\n", folder.c_str(), c.file,
                                     linked ? " (his link)" : "", what.c_str());
                        ++failures;
                    };
                    const std::string out = folder + "/" + c.file, hisFile = folder + "/his-" + c.file;
                    // His file at the name, or his link there to his file.
                    const int made = asOther([&] {
                        std::ofstream(linked ? hisFile : out) << hisText;
                        if (chmod((linked ? hisFile : out).c_str(), 0666) != 0) return 1;
                        return !linked || symlink(hisFile.c_str(), out.c_str()) == 0 ? 0 : 2;
                    });
                    if (made != 0) return 100;
                    std::vector<uint8_t> handedOver;
                    const Steps steps = runJob(c.kind, out, &handedOver);
                    if (!(steps == Steps{})) fail("reported " + describe(steps));
                    struct stat st {};
                    if (lstat(out.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                        !complete(c.kind, out, handedOver))
                        fail("not the whole new file");
                    // Owner and group must be those of this run: a job that wrote into his file,
                    // or copied its owner, would show his ids here.
                    if (st.st_uid != geteuid() || st.st_gid != getegid())
                        fail("owned by " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid));
                    if ((st.st_mode & 07777) != 0600) fail("mode " + std::to_string(st.st_mode & 07777));
                    // Replacing the link must leave what it leads to alone, so his file still has
                    // to hold his own text.
                    if (linked &&
                        kbtest::readAll(hisFile) != std::vector<uint8_t>(hisText.begin(), hisText.end()))
                        fail("his file changed");
                    unlink(out.c_str());
                    unlink(hisFile.c_str());
                }
            }
        }
        return failures;
    });
    EXPECT_EQ(verdict, 0) << "cases that failed (listed on standard error)";
}

TEST_F(SharedFolder, OnTheNamedWayNothingOfAnotherUsersReachesTheName) {
    if (uid == geteuid()) GTEST_SKIP() << "this run cannot become a user other than root";
    // Without unnamed files every output takes names in its folder, a folder
    // anybody may write; the other user puts his own over each of them
    // while the job runs.
    const std::vector<uint8_t> earlier = earlierBytes();
    const auto swappedJobs = [&](const std::string &where, int rounds) {
        int failures = 0, refused = 0;
        for (const OutputCase &c : OUTPUTS) {
            // The position in OUTPUTS keeps the folders apart, from "local-0" to "local-9" and
            // likewise for "fuse". What the swapper left in one folder thus cannot meet the job of
            // another kind.
            const std::string folder = shared + "/" + where + "-" + std::to_string(&c - OUTPUTS);
            if (mkdir(folder.c_str(), 0777) != 0 || chmod(folder.c_str(), 0777) != 0) return 100;
            captureFolder = folder;
            const std::string out = folder + "/" + c.file;
            for (int round = 0; round < rounds; ++round) {
                auto fail = [&](const std::string &what) {
                    std::fprintf(stderr, "%s, %s, round %d: %s\n", where.c_str(), c.file, round, what.c_str());
                    ++failures;
                };
                kbtest::writeFileBytes(out, earlier);
                const pid_t swapper = startSwapping(folder, c.file);
                std::vector<uint8_t> handedOver;
                const Steps steps = runJob(c.kind, out, &handedOver);
                // Stopped before anything is examined, so the checks below see a folder that no
                // longer changes.
                stop(swapper);
                struct stat st {};
                // Whatever the job reported, the name must hold a regular file owned by this run:
                // the earlier one or the new one.
                if (lstat(out.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
                    fail("the name holds someone else's file after " + describe(steps));
                } else if (steps == Steps{}) {
                    if (kbtest::readAll(out) == earlier || !complete(c.kind, out, handedOver))
                        fail("reported whole, but the name holds no whole new file");
                } else {
                    // A job that fails under this interference is no failure of the test, provided
                    // that the earlier file is untouched. Such jobs are counted for the line
                    // printed at the end.
                    ++refused;
                    if (kbtest::readAll(out) != earlier)
                        fail("failed with " + describe(steps) + ", the file changed");
                }
                // Beside the name only his own names stay, and what he moved.
                for (const std::string &name : namesIn(folder)) {
                    // The rfind from position 0 asks whether the name begins with "his-". Any
                    // other name must belong to the other user, as a file of his does that lies
                    // under a name the job once used.
                    if (name == c.file || name.rfind("his-", 0) == 0) continue;
                    if (lstat((folder + "/" + name).c_str(), &st) != 0 || st.st_uid != uid)
                        fail(name + " was left beside the name");
                }
            }
        }
        std::fprintf(stderr, "%s: %d of %zu jobs failed with a code\n", where.c_str(), refused,
                     std::size(OUTPUTS) * rounds);
        return failures;
    };
    // The folder's own file system without /proc, and a FUSE mount that has
    // no unnamed files and answers every call through another process, which
    // leaves more time between two calls for the other user to come in.
    const int local = kbtest::withoutProc([&] { return swappedJobs("local", 2); });
    const int fuse = kbtest::onFuse(shared, [&] { return swappedJobs("fuse", 8); });
    // One of the two ways is enough for a result. The test is skipped only when neither could be
    // set up, and a way that was not available counts as passed below.
    if (local == kbtest::NO_PRIVATE_MOUNTS && fuse == kbtest::NO_PRIVATE_MOUNTS)
        GTEST_SKIP() << "no mount namespace of its own can be made here";
    EXPECT_TRUE(local == 0 || local == kbtest::NO_PRIVATE_MOUNTS) << "without /proc, cases that failed";
    EXPECT_TRUE(fuse == 0 || fuse == kbtest::NO_PRIVATE_MOUNTS) << "on FUSE, cases that failed";
}

// ---- the printer-settings file ----

TEST_F(OutputsInPlace, ASettingsFileKilledMidWriteKeepsTheEarlierFile) {
    const std::string file = path("printer.dev"), whole = path("whole.dev");
    ASSERT_EQ(kbMakeDevFile(win::VIRTUAL_PRINTER_NAME, whole.c_str()), 1);
    const std::vector<uint8_t> wholeBytes = kbtest::readAll(whole);
    // Removed so that the later check of the folder expects printer.dev alone.
    ASSERT_TRUE(std::filesystem::remove(whole));
    const std::vector<uint8_t> earlier = earlierBytes();
    ASSERT_NE(earlier.size(), wholeBytes.size()) << "the earlier file is not the dialog's starting point";
    const std::string folder = std::filesystem::canonical(dir).string();
    // Killed writing the first file, and writing over a whole one.
    for (const int write : {1, 2}) {
        ASSERT_TRUE(kbtest::writeFileBytes(file, earlier));
        const kbtest::KillAtWrite killed = kbtest::killAtWrite(folder, write, [&] {
            for (;;) kbMakeDevFile(win::VIRTUAL_PRINTER_NAME, file.c_str());
            return 0;
        });
        if (killed == kbtest::KillAtWrite::NO_TRACING) GTEST_SKIP() << "no child can be traced here";
        ASSERT_EQ(killed, kbtest::KillAtWrite::KILLED);
        const std::vector<uint8_t> now = kbtest::readAll(file);
        EXPECT_EQ(now, write == 1 ? earlier : wholeBytes)
            << "killed at write " << write << ": " << now.size() << " bytes";
        if (makesUnnamedFiles(folder)) {
            EXPECT_EQ(namesIn(folder), std::set<std::string>{"printer.dev"}) << "killed at write " << write;
        }
    }
}

TEST_F(SharedFolder, ALinkOrAnotherUsersFileAtTheSettingsNameIsRefusedAndLeftAlone) {
    if (uid == geteuid()) GTEST_SKIP() << "this run cannot become a user other than root";
    const std::string sticky = std::filesystem::canonical(dir).string() + "/sticky";
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    // This sticky folder belongs to this run's user, while the file and the link in it are
    // another's. In the test of what the name lends, the sticky folder is the other user's own,
    // and there the settings are expected to be written.
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const std::string victim = path("victim"), linked = sticky + "/linked.dev", theirs = sticky + "/theirs.dev";
    const std::vector<uint8_t> earlier = earlierBytes();
    ASSERT_TRUE(kbtest::writeFileBytes(victim, earlier));
    ASSERT_EQ(asOther([&] {
                  if (symlink(victim.c_str(), linked.c_str()) != 0) return 1;
                  std::ofstream(theirs) << "the other user's file";
                  return chmod(theirs.c_str(), 0666) == 0 ? 0 : 2;
              }),
              0);
    // Both names must be refused with the same code, and the checks below show that neither was
    // written to, replaced or given to another owner.
    EXPECT_EQ(kbMakeDevFile(win::VIRTUAL_PRINTER_NAME, linked.c_str()), KB_ERR_FILE_NOT_CREATED);
    EXPECT_EQ(kbMakeDevFile(win::VIRTUAL_PRINTER_NAME, theirs.c_str()), KB_ERR_FILE_NOT_CREATED);
    EXPECT_EQ(kbtest::readAll(victim), earlier) << "nothing written through the link";
    struct stat st {};
    ASSERT_EQ(lstat(linked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode) && st.st_uid == uid) << "the link stays the other user's";
    const std::vector<uint8_t> theirBytes = kbtest::readAll(theirs);
    EXPECT_EQ(std::string(theirBytes.begin(), theirBytes.end()), "the other user's file");
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(namesIn(sticky), (std::set<std::string>{"linked.dev", "theirs.dev"}));
    // The user's own name in the same folder takes the settings.
    EXPECT_EQ(kbMakeDevFile(win::VIRTUAL_PRINTER_NAME, (sticky + "/own.dev").c_str()), 1);
}

} // namespace
