// Spooler jobs, raw printing and printer documents on the queues of a
// private scheduler; the scheduler's own tools say what really happened.
#include "core_fixture.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

#include "core/page_start.h"
#include "core/quoted_fields.h"
#include "jobs/spooler_jobs.h"
#include "support/print_server.h"

using kbtest::PrintServer;
using kbtest::runShell;

namespace {

// The longest a test waits for a document it expects. Checks that nothing arrives use waits of one
// to three seconds, since those have to run out before the test can go on.
constexpr auto ARRIVAL = std::chrono::seconds(30);

// Cuts s at each sep and keeps empty pieces, the last one too: "a,b," gives "a", "b" and "", and a
// text without sep comes back whole as one piece. The separator must not be empty, as from would
// then never move forward.
std::vector<std::string> split(const std::string &s, const std::string &sep) {
    std::vector<std::string> out;
    size_t from = 0;
    // Moving on by sep.size() steps over the whole separator, which matters for the two-byte
    // "\r\n" of the job list.
    for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
        out.push_back(s.substr(from, at - from));
    out.push_back(s.substr(from));
    return out;
}

// Each test gets a fresh scheduler with two queues: kbq, letter paper at 300 dpi and the default,
// and kbq2. GoogleTest builds a new fixture for each test, so a disabled queue, changed defaults
// or a stopped server do not reach the next one.
class SpoolerTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        // A skip leaves SetUp here and the test body does not run, but TearDown still does, so
        // stop() is also called on a server that was never started.
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        // This size and resolution come back in later checks: outputDpi is 300, and a page
        // measures 8.5 x 72 = 612 by 11 x 72 = 792 points.
        ASSERT_TRUE(server.addQueue("kbq", "na_letter_8.5x11in", "300dpi"));
        ASSERT_TRUE(server.addQueue("kbq2"));
        ASSERT_TRUE(server.setDefault("kbq"));
    }
    void TearDown() override {
        // The server goes first, in the reverse order of SetUp. One test has already stopped it by
        // then, so stop() has to bear a second call.
        server.stop();
        JobTest::TearDown();
    }
    // Jobs stay in the queue while it is disabled.
    void holdQueue(const char *queue) {
        int status = 0;
        server.run(std::string("cupsdisable -h '") + server.socketPath() + "' " + queue, &status);
        // A failed ASSERT here returns from this helper only; the calling test is marked as failed
        // but runs on.
        ASSERT_EQ(status, 0);
    }
    // Submits a small raw file with lp; the job id.
    int submit(const char *queue, const std::string &title) {
        // Each call writes over the same file. That works because lp hands the content to the
        // scheduler before it returns, so a waiting job does not need the file any more.
        const std::string file = path("lp.txt");
        std::ofstream(file) << "hello from " << title << "\n";
        // The title is placed between single quotes for the shell, so it must not contain one
        // itself.
        const std::string out = server.run("lp -h '" + server.socketPath() + "' -d " + queue + " -o raw -t '" +
                                           title + "' '" + file + "'");
        std::smatch m;
        // lp answers with an id such as "kbq-12", from which 12 is taken. The hyphen after the
        // queue name keeps a search for kbq from matching "kbq2-7". Without an id the result is
        // -1, so callers test for a positive number.
        if (!std::regex_search(out, m, std::regex(std::string(queue) + "-([0-9]+)"))) return -1;
        return std::stoi(m[1]);
    }
    // A job attribute as the scheduler reports it (ipptool).
    std::string jobAttribute(const char *queue, int id, const std::string &name) {
        // Writes a one-request test file for ipptool, which puts the URI from its command line in
        // place of $uri. DISPLAY makes it print the one attribute wanted.
        const std::string test = path("attr.test");
        std::ofstream(test) << "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                               " ATTR charset attributes-charset utf-8\n"
                               " ATTR naturalLanguage attributes-natural-language en\n"
                               " ATTR uri printer-uri $uri\n ATTR integer job-id "
                            << id << "\n ATTR name requesting-user-name root\n STATUS successful-ok\n DISPLAY "
                            << name << "\n}\n";
        const std::string out = runShell("ipptool -tv '" + server.queueUri(queue) + "' '" + test + "'");
        std::smatch m;
        // The printed line looks like "job-state (enum) = pending"; the value is everything after
        // the equals sign up to the line's end. An absent attribute gives "?", so a comparison
        // with a real state fails visibly.
        if (!std::regex_search(out, m, std::regex(name + " \\([^)]*\\) = ([^\\n]*)"))) return "?";
        return m[1];
    }
    std::string jobState(const char *queue, int id) { return jobAttribute(queue, id, "job-state"); }
    std::string options(const std::string &queue) {
        return server.run("lpoptions -h '" + server.socketPath() + "' -p " + queue);
    }

    PrintServer server;
};

// Each command is checked from both sides: the state the scheduler reports and the status the
// library derives from it. The queue is held so that the job cannot print and finish between two
// steps.
TEST_F(SpoolerTest, JobCommandsAgreeWithTheScheduler) {
    holdQueue("kbq");
    const int id = submit("kbq", "alpha");
    ASSERT_GT(id, 0);
    EXPECT_EQ(jobState("kbq", id), "pending");
    // A job that is simply waiting has no status flag set, hence 0.
    EXPECT_EQ(kbGetJobStatus("kbq", id), 0);

    EXPECT_EQ(kbSetJobStatus("kbq", id, KB_JOB_PAUSE), 0);
    EXPECT_EQ(jobState("kbq", id), "pending-held");
    EXPECT_EQ(kbGetJobStatus("kbq", id), static_cast<int32_t>(win::JOB_STATUS_PAUSED));

    EXPECT_EQ(kbSetJobStatus("kbq", id, KB_JOB_RESUME), 0);
    EXPECT_EQ(jobState("kbq", id), "pending");

    EXPECT_EQ(kbSetJobStatus("kbq", id, KB_JOB_CANCEL), 0);
    EXPECT_EQ(jobState("kbq", id), "canceled");
    EXPECT_EQ(kbGetJobStatus("kbq", id), static_cast<int32_t>(win::JOB_STATUS_DELETED));

    // Restart brings back even a cancelled job. It stays at pending because the queue is still
    // disabled.
    EXPECT_EQ(kbSetJobStatus("kbq", id, KB_JOB_RESTART), 0);
    EXPECT_EQ(jobState("kbq", id), "pending");

    EXPECT_EQ(kbSetJobStatus("kbq", id, 5), KB_ERR_BAD_ARGUMENT);
    // A missing or over-long name counts as not listed, while a well-formed name that no queue has
    // fails on opening. Only when the queue opens does a bad job id give the job command error.
    EXPECT_EQ(kbSetJobStatus(nullptr, id, KB_JOB_PAUSE), KB_ERR_PRINTER_NOT_LISTED);
    EXPECT_EQ(kbSetJobStatus(std::string(300, 'q').c_str(), id, KB_JOB_PAUSE), KB_ERR_PRINTER_NOT_LISTED);
    EXPECT_EQ(kbSetJobStatus("no-such-queue", id, KB_JOB_PAUSE), KB_ERR_PRINTER_NOT_OPENED);
    EXPECT_EQ(kbSetJobStatus("kbq", id + 1000, KB_JOB_PAUSE), KB_ERR_JOB_COMMAND);
    EXPECT_NE(kbGetOpenError(), 0) << "the refusal's error is kept";
    // A job of another queue is not this queue's job.
    EXPECT_EQ(kbSetJobStatus("kbq2", id, KB_JOB_CANCEL), KB_ERR_JOB_COMMAND);
    EXPECT_EQ(kbGetJobStatus("kbq2", id), KB_ERR_JOB_NOT_FOUND);
    EXPECT_EQ(kbGetJobStatus("kbq", id + 1000), KB_ERR_JOB_NOT_FOUND);
}

TEST_F(SpoolerTest, JobInfoLineAgreesWithTheScheduler) {
    holdQueue("kbq");
    const int id = submit("kbq", "alpha");
    ASSERT_GT(id, 0);
    // Size 0 with a null buffer asks for the space needed, the closing zero included.
    const int32_t needed = kbGetJobInfo("kbq", id, 0, nullptr);
    ASSERT_GT(needed, 1);
    std::vector<char> buf(static_cast<size_t>(needed));
    // One byte too few returns the needed size again instead of an error code, so a caller can
    // enlarge its buffer and repeat the call.
    EXPECT_EQ(kbGetJobInfo("kbq", id, needed - 1, buf.data()), needed) << "does not fit below size";
    ASSERT_EQ(kbGetJobInfo("kbq", id, needed, buf.data()), 0);
    const std::string line(buf.data());
    EXPECT_EQ(static_cast<int32_t>(line.size()) + 1, needed);
    // A plain split is enough here because the title "alpha" holds no comma; one inside a field
    // would change the count.
    const std::vector<std::string> f = split(line, ",");
    ASSERT_EQ(f.size(), 12u) << line;
    EXPECT_EQ(f[0], "kbq");
    EXPECT_EQ(f[2], jobAttribute("kbq", id, "job-originating-user-name"));
    EXPECT_EQ(f[3], "alpha");
    EXPECT_EQ(f[4], "RAW");
    EXPECT_EQ(f[6], "0");
    EXPECT_EQ(f[8], "1") << "first in the queue";
    EXPECT_TRUE(std::regex_match(f[11], std::regex("[0-9]+:[0-9]+:[0-9]+ [0-9]{4}/[0-9]+/[0-9]+"))) << f[11];

    EXPECT_EQ(kbGetJobInfo("kbq", id, -1, buf.data()), KB_ERR_BAD_ARGUMENT);
    // A null buffer is accepted only together with size 0; with size 10 it is a bad argument.
    EXPECT_EQ(kbGetJobInfo("kbq", id, 10, nullptr), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbGetJobInfo("", id, needed, buf.data()), KB_ERR_PRINTER_NOT_LISTED);
    EXPECT_EQ(kbGetJobInfo("kbq", id + 1000, needed, buf.data()), KB_ERR_JOB_NOT_FOUND);
}

TEST_F(SpoolerTest, AllJobInfoListsEveryJobOfTheQueue) {
    holdQueue("kbq");
    std::set<int> ids;
    // The set proves that the ids differ. Failed submissions would all give -1 and fall together
    // into one entry, and a single failure among twelve is caught by the count of -1 below.
    for (int i = 0; i < 12; ++i) ids.insert(submit("kbq", "job" + std::to_string(i)));
    ASSERT_EQ(ids.size(), 12u);
    ASSERT_EQ(ids.count(-1), 0u);
    const int32_t needed = kbGetAllJobInfo("kbq", 0, nullptr);
    ASSERT_GT(needed, 1);
    std::vector<char> buf(static_cast<size_t>(needed));
    ASSERT_EQ(kbGetAllJobInfo("kbq", needed, buf.data()), 0);
    std::vector<std::string> lines = split(buf.data(), "\r\n");
    ASSERT_EQ(lines.back(), "") << "every line ends in CR LF";
    lines.pop_back();
    ASSERT_EQ(lines.size(), 12u);
    std::set<int> listed;
    for (const std::string &l : lines) {
        // Thirteen fields, one more than in the line for a single job, because the job id comes
        // first.
        EXPECT_EQ(split(l, ",").size(), 13u) << l;
        // stoi stops at the first character that is not a digit, so a line starting "17,kbq" gives
        // 17.
        listed.insert(std::stoi(l));
    }
    EXPECT_EQ(listed, ids);
    // An empty queue: nothing, and the size of nothing.
    char one[4] = "x";
    EXPECT_EQ(kbGetAllJobInfo("kbq2", sizeof one, one), 0);
    EXPECT_STREQ(one, "");
    // Even an empty list needs one byte, for the closing zero.
    EXPECT_EQ(kbGetAllJobInfo("kbq2", 0, nullptr), 1);
    EXPECT_EQ(kbGetAllJobInfo("no-such-queue", 0, nullptr), KB_ERR_PRINTER_NOT_OPENED);
}

TEST_F(SpoolerTest, PrintFileDeliversTheFileUnchanged) {
    std::string bytes;
    // As 131 is odd, any 256 bytes in a row hold every byte value once. The series starts 7, 138,
    // 13, so zero bytes, CR and LF all occur, and a text conversion or a stop at zero would show.
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    const std::string file = path("data.bin");
    std::ofstream(file, std::ios::binary) << bytes;
    ASSERT_EQ(kbPrintFile(file.c_str(), "kbq2"), 0);
    // kbPrintFile returns once the job is handed over; the document reaches the printer later, so
    // its arrival is waited for separately.
    ASSERT_TRUE(server.listener("kbq2")->waitFor(1, ARRIVAL));
    const std::string arrived = path("arrived.bin");
    std::ofstream(arrived, std::ios::binary) << server.listener("kbq2")->documents()[0];
    EXPECT_EQ(runCommand("cmp '" + file + "' '" + arrived + "'"), 0);

    // No name: the default printer.
    ASSERT_EQ(kbPrintFile(file.c_str(), ""), 0);
    ASSERT_TRUE(server.listener("kbq")->waitFor(1, ARRIVAL));
    // Comparing inside EXPECT_TRUE keeps a failure from printing ten thousand raw bytes.
    EXPECT_TRUE(server.listener("kbq")->documents()[0] == bytes);

    EXPECT_EQ(kbPrintFile(path("missing.bin").c_str(), "kbq2"), KB_RAW_FILE_NOT_OPENED);
    EXPECT_EQ(kbPrintFile(file.c_str(), "no-such-queue"), KB_RAW_PRINTER_NOT_OPENED);
    EXPECT_EQ(kbPrintFile(file.c_str(), std::string(300, 'q').c_str()), KB_ERR_BAD_ARGUMENT)
        << "an over-long name is refused, not replaced by the default printer";
}

// A raw file reaches the printer once and unchanged, whatever copies the
// queue's defaults ask for; an empty one prints nothing and leaves no job.
TEST_F(SpoolerTest, PrintFileSendsTheFileOnceAndAnEmptyFileLeavesNoJob) {
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    // Five empty fields leave the other settings alone and the sixth asks for three copies. The
    // job is opened only to change the queue's defaults, which have to outlast its closing.
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_ALSO_DEFAULTS, "kbq2", ",,,,,3"), 0);
    EXPECT_EQ(kbClose(h), 0);
    // Without this check the test could pass merely because the defaults had never been changed.
    ASSERT_NE(options("kbq2").find("copies=3"), std::string::npos) << options("kbq2");

    struct Case {
        const char *name;
        std::string bytes;
        size_t documents; // arriving at the printer
    };
    const Case cases[] = {
        {"ten kilobytes", std::string(10000, 'r') + "\x1b%-12345X", 1},
        {"one byte", "x", 1},
        {"empty", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kbtest::CaptureListener *printer = server.listener("kbq2");
        // The listener keeps the documents of earlier cases, so counts are relative: the second
        // case starts at 1 and waits for 2.
        const size_t before = printer->documents().size();
        const std::string file = path("raw.bin");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        ASSERT_EQ(kbPrintFile(file.c_str(), "kbq2"), 0);
        if (c.documents > 0) {
            ASSERT_TRUE(printer->waitFor(before + c.documents, ARRIVAL));
        }
        // Nothing more comes: no second copy, no empty document.
        EXPECT_FALSE(printer->waitFor(before + c.documents + 1, std::chrono::seconds(3)));
        const std::vector<std::string> arrived = printer->documents();
        ASSERT_EQ(arrived.size(), before + c.documents);
        if (c.documents > 0) {
            EXPECT_TRUE(arrived.back() == c.bytes) << arrived.back().size() << " bytes arrived";
        }
        EXPECT_EQ(server.run("lpstat -h '" + server.socketPath() + "' -o kbq2"), "") << "no job left waiting";
    }
}

// The file opens, so the answer is a refused document and not an unopened file. The data fails
// only after that, and both the printer and the queue must end up with nothing.
TEST_F(SpoolerTest, PrintFileThatCannotBeReadToItsEndIsReportedAndNotPrinted) {
    // The process's own memory file opens but fails on its first read.
    EXPECT_EQ(kbPrintFile("/proc/self/mem", "kbq2"), KB_RAW_DOCUMENT_REFUSED);
    EXPECT_FALSE(server.listener("kbq2")->waitFor(1, std::chrono::seconds(2)));
    EXPECT_EQ(server.run("lpstat -o kbq2"), "") << "the partial job was withdrawn";
}

TEST_F(SpoolerTest, PrintFileNeverPrintsAFileFoundElsewhere) {
    // data.bin exists in the working folder; the folder named does not have it.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::ofstream(path("data.bin")) << "not this one";
    // With the working folder moved here, a fallback from the full path to the bare name data.bin
    // would find this file and print it.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const int32_t rc = kbPrintFile((path("elsewhere") + "\\data.bin").c_str(), "kbq2");
    // The working folder belongs to the whole process, so it is put back before the result is
    // checked; a failed check cannot then leave later tests in the wrong place.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc, KB_RAW_FILE_NOT_OPENED);
    EXPECT_FALSE(server.listener("kbq2")->waitFor(1, std::chrono::seconds(1)));
}

TEST_F(SpoolerTest, PrinterJobOfTwoPagesArrivesAsOnePdf) {
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    // The queue name is written straight into the job context, and it has to be there before
    // StartDoc, which opens the printer by it.
    std::snprintf(job->printerName, sizeof job->printerName, "kbq");
    ASSERT_EQ(kbStartDoc(h, "report", nullptr), 0);
    EXPECT_EQ(job->outputDpi, 300);
    // Copied now because the context is not to be used after kbClose, while the id is still needed
    // to question the scheduler.
    const int32_t id = job->spoolJobId;
    EXPECT_GT(id, 0);
    EXPECT_EQ(kbEndPage(h), 0);
    // StartDoc leaves the first page ready to be ended, but the second has to be begun explicitly
    // before its EndPage; together they make the two pages counted below.
    ASSERT_EQ(beginPageIfNeeded(h), 0);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);

    ASSERT_TRUE(server.listener("kbq")->waitFor(1, ARRIVAL));
    const std::string pdf = path("arrived.pdf");
    std::ofstream(pdf, std::ios::binary) << server.listener("kbq")->documents()[0];
    EXPECT_EQ(runCommand("qpdf --check '" + pdf + "'"), 0);
    const std::string info = runShell("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\n"))) << info;
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    EXPECT_EQ(jobAttribute("kbq", id, "job-name"), "report") << "the spool job id is the scheduler's";
}

TEST_F(SpoolerTest, AbortedPrinterJobIsCancelledAndNothingPrinted) {
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    std::snprintf(job->printerName, sizeof job->printerName, "kbq");
    ASSERT_EQ(kbStartDoc(h, "dropped", nullptr), 0);
    const int32_t id = job->spoolJobId;
    // The scheduler's job exists from StartDoc on, before any page is ended, so aborting has to
    // cancel it as well as drop the document.
    ASSERT_GT(id, 0);
    EXPECT_EQ(kbAbortDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_EQ(jobState("kbq", id), "canceled");
    EXPECT_FALSE(server.listener("kbq")->waitFor(1, std::chrono::seconds(2)));
}

TEST_F(SpoolerTest, RefusedAndUndeliveredDocumentsKeepThePlatformError) {
    // A queue that takes no jobs refuses the document at StartDoc.
    int status = 0;
    server.run("cupsreject -h '" + server.socketPath() + "' kbq2", &status);
    ASSERT_EQ(status, 0);
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    std::snprintf(job->printerName, sizeof job->printerName, "kbq2");
    EXPECT_EQ(kbStartDoc(h, "refused", nullptr), KB_ERR_START_DOC);
    EXPECT_NE(job->lastWinError, 0);
    // The same error can be read from the job context and through kbGetOpenError.
    EXPECT_EQ(kbGetOpenError(), job->lastWinError);
    EXPECT_EQ(kbAbortDoc(h), KB_ERR_NO_DOCUMENT) << "a refused start leaves no document";
    EXPECT_EQ(kbClose(h), 0);

    // A scheduler gone before the document is sent: EndDoc fails.
    const int32_t g = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(g, 0);
    JobContext *gone = lookupJobContext(g);
    std::snprintf(gone->printerName, sizeof gone->printerName, "kbq");
    ASSERT_EQ(kbStartDoc(g, "undelivered", nullptr), 0);
    EXPECT_EQ(kbEndPage(g), 0);
    // Stopping the server between EndPage and EndDoc lets the start and the page succeed, so the
    // failure can only show when the document is sent.
    server.stop();
    EXPECT_EQ(kbEndDoc(g), KB_ERR_END_DOC);
    EXPECT_EQ(gone->lastWinError, static_cast<int32_t>(win::RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(kbClose(g), 0);
}

TEST_F(SpoolerTest, CapturedPrinterJobWritesItsFileAndSpoolsNothing) {
    const std::string out = path("captured.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    JobContext *job = lookupJobContext(h);
    // A capture job takes its queue from capturePrinter. StartDoc carries it over to printerName
    // and takes resolution and paper from that queue, although the output goes to the file.
    std::snprintf(job->capturePrinter, sizeof job->capturePrinter, "kbq");
    ASSERT_EQ(kbStartDoc(h, "captured", nullptr), 0);
    EXPECT_STREQ(job->printerName, "kbq");
    EXPECT_EQ(job->outputDpi, 300);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
    EXPECT_NE(runShell("pdfinfo '" + out + "'").find("612 x 792 pts"), std::string::npos);
    // "-W all" includes finished jobs, so an empty answer means that no job was ever queued, not
    // just that none is waiting.
    EXPECT_EQ(server.run("lpstat -W all -o kbq"), "");
    EXPECT_FALSE(server.listener("kbq")->waitFor(1, std::chrono::seconds(1)));
}

// ---- no scheduler ----

class NoSpoolerTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        // The value is copied because setenv may invalidate the pointer getenv returned. The comma
        // puts both assignments under the if.
        if (const char *old = std::getenv("CUPS_SERVER")) saved = old, hadServer = true;
        // No server listens on this socket path, so connecting fails at once instead of waiting
        // for a timeout.
        setenv("CUPS_SERVER", path("nobody.sock").c_str(), 1);
    }
    void TearDown() override {
        // hadServer tells a variable that was set but empty from one that was not set at all,
        // which saved alone could not.
        if (hadServer) setenv("CUPS_SERVER", saved.c_str(), 1);
        else unsetenv("CUPS_SERVER");
        JobTest::TearDown();
    }
    std::string saved;
    bool hadServer = false;
};

TEST_F(NoSpoolerTest, PrinterExportsFailAtOnce) {
    const std::string file = path("data.bin");
    std::ofstream(file) << "data";
    char buf[256];
    // One clock covers all the calls below. Together they must stay under two seconds, so none may
    // sit out a connection timeout.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(kbSetJobStatus("kbq", 1, KB_JOB_PAUSE), KB_ERR_PRINTER_NOT_OPENED);
    // The two query calls for a single job report an unreachable scheduler as a job not found; the
    // command and the full list report the printer as not opened.
    EXPECT_EQ(kbGetJobStatus("kbq", 1), KB_ERR_JOB_NOT_FOUND);
    EXPECT_EQ(kbGetJobInfo("kbq", 1, sizeof buf, buf), KB_ERR_JOB_NOT_FOUND);
    EXPECT_EQ(kbGetAllJobInfo("kbq", sizeof buf, buf), KB_ERR_PRINTER_NOT_OPENED);
    EXPECT_EQ(kbPrintFile(file.c_str(), "kbq"), KB_RAW_PRINTER_NOT_OPENED);
    // The default printer is the virtual one, which takes no raw documents
    // without a file.
    EXPECT_EQ(kbPrintFile(file.c_str(), nullptr), KB_RAW_DOCUMENT_REFUSED);
    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    std::snprintf(lookupJobContext(h)->printerName, PRINTER_NAME_SIZE, "kbq");
    // An unreachable queue fails while the printer is being opened, so the code differs from
    // KB_ERR_START_DOC, which a reachable queue gives when it rejects the job.
    EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_NO_PRINTER_DC);
    EXPECT_EQ(kbAbortDoc(h), KB_ERR_NO_DOCUMENT) << "no printer, so no document to abort";
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(NoSpoolerTest, JobsStillOpenOnTheVirtualPrinter) {
    const int32_t pdf = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, path("doc.pdf").c_str());
    ASSERT_GT(pdf, 0) << kbGetOpenError();
    EXPECT_EQ(kbClose(pdf), KB_ERR_NO_PDF_OUTPUT) << "never fetched, no document laid out";
    const int32_t image = kbCreate(KB_KIND_PNG, 0, 0, 0, 0, 0, path("page.png").c_str());
    ASSERT_GT(image, 0) << kbGetOpenError();
    EXPECT_EQ(kbClose(image), 0);

    const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    const std::string out = path("virtual.pdf");
    // No printer name was set, so StartDoc falls back to the virtual printer. The path given here
    // is where its output goes.
    ASSERT_EQ(kbStartDoc(h, "doc", out.c_str()), 0);
    EXPECT_STREQ(lookupJobContext(h)->printerName, win::VIRTUAL_PRINTER_NAME);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_EQ(runCommand("qpdf --check '" + out + "'"), 0);
}

// ---- text routines ----

TEST(SpoolerText, JobTimeIsLocalWithoutLeadingZeros) {
    const char *old = std::getenv("TZ");
    // Copied before setenv changes the variable; old itself serves afterwards only to tell whether
    // TZ had been set.
    const std::string saved = old ? old : "";
    // In POSIX notation the sign is reversed: "JST-9" lies nine hours ahead of UTC, so 3:04:05 UTC
    // becomes 12:4:5. tzset makes the C library take up the new value.
    setenv("TZ", "JST-9", 1);
    tzset();
    win::SYSTEMTIME st{};
    st.wYear = 2020;
    st.wMonth = 1;
    st.wDay = 2;
    st.wHour = 3;
    st.wMinute = 4;
    st.wSecond = 5;
    std::string text;
    EXPECT_EQ(formatJobTime(st, &text), 0);
    EXPECT_EQ(text, "12:4:5 2020/1/2");
    st.wMonth = 13;
    EXPECT_EQ(formatJobTime(st, &text), -1);
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    // Needed after the restore too, or later tests in this process would keep the nine-hour zone.
    tzset();
}

TEST(SpoolerText, QuotedFieldsDropQuotesAndKeepInnerCommas) {
    const char *text = "a,\"b,c\",d";
    const int32_t len = static_cast<int32_t>(std::strlen(text));
    // start and length select the part of the text to read, and index counts the fields within it.
    // In this nine-byte text, start 2 falls on the opening quote, so field 0 is then "b,c". The
    // result is the field's length: 0 for an index past the last field, -1 for a negative one.
    struct Case {
        int32_t index, start, length;
        const char *field;
        int32_t result;
    };
    const Case cases[] = {
        {0, 0, len, "a", 1},   {1, 0, len, "b,c", 3}, {2, 0, len, "d", 1},   {3, 0, len, "", 0},
        {0, 2, len, "b,c", 3}, {-1, 0, len, "", -1},  {1, 0, 100, "b,c", 3}, // a length past the text's end stops at its end
    };
    for (const Case &c : cases) {
        // Filled beforehand so that the cases expecting "" fail if the call leaves the buffer
        // untouched.
        char field[16] = "junk";
        EXPECT_EQ(getQuotedField(c.index, c.start, c.length, text, field, sizeof field), c.result) << c.index;
        EXPECT_STREQ(field, c.field) << c.index;
    }
    // A field longer than its buffer is cut at the buffer, and says so.
    char small[3];
    // The result is the full length, 3, though only two characters and the closing zero fit. A
    // result not smaller than the buffer therefore tells the caller that the field was cut.
    EXPECT_EQ(getQuotedField(1, 0, len, text, small, sizeof small), 3);
    EXPECT_STREQ(small, "b,");
}

// A missing name, an empty one and one longer than any printer's name name
// no printer: the job calls answer each alike, without asking the server.
TEST(SpoolerNames, TheJobCallsRefuseAMissingEmptyOrOverlongNameAlike) {
    const std::string overlong(257, 'q');
    // The cast gives all three entries the type const char *; with a bare nullptr the list's type
    // could not be deduced.
    for (const char *name : {static_cast<const char *>(nullptr), "", overlong.c_str()}) {
        // The null name is handled apart because strlen must not be given a null pointer.
        SCOPED_TRACE(name ? std::to_string(std::strlen(name)) + " bytes" : std::string("null"));
        char line[64];
        EXPECT_EQ(kbGetJobStatus(name, 1), KB_ERR_PRINTER_NOT_LISTED);
        EXPECT_EQ(kbSetJobStatus(name, 1, KB_JOB_PAUSE), KB_ERR_PRINTER_NOT_LISTED);
        EXPECT_EQ(kbGetJobInfo(name, 1, sizeof line, line), KB_ERR_PRINTER_NOT_LISTED);
        EXPECT_EQ(kbGetAllJobInfo(name, sizeof line, line), KB_ERR_PRINTER_NOT_LISTED);
    }
}

} // namespace
