// Recording jobs (kind 7) and the print-service job store: jobs taken out by a
// print service of its own process, placement in the data area, stores that
// other processes fill at the same time, and hostile store contents.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "core/command_recorder.h"
#include "jobs/job_store.h"
#include "kbrapi101.h"
#include "recordings/recording_reader.h"
#include "recordings/store_peer.h"
#include "support/job_devices_fixture.h"
#include "support/sample_form.h"

namespace {

namespace fs = std::filesystem;

// Every test process names a store and locks of its own, before any test
// runs; the engine and service processes it starts inherit the names. Runs
// of these suites at the same time on one machine, or a store another run
// left behind, therefore never meet.
const bool ownObjects = [] {
    // The prefix holds the process id, as in "kbtest4711-", and setenv replaces an inherited
    // value. A copy of this program started by a test therefore runs this initializer again and
    // gets names of its own instead of its parent's.
    const std::string prefix = "kbtest" + std::to_string(getpid()) + "-";
    return setenv(peer::OBJECT_PREFIX_VARIABLE, prefix.c_str(), 1) == 0;
}();
using peer::get32;
using peer::put32;

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison or a failed parse in the caller.
std::vector<uint8_t> fileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls every 10 ms, so seconds * 100 tries. Only existence is tested, not content; that is enough
// for a job file because the service writes it as .tmp and renames it to .rec when it is complete.
bool waitFor(const fs::path &file, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A print service process with its folder.
class ServiceProcess {
public:
    // Starts the service and returns once its store exists or the wait has run out. Tests must
    // check ready() before they send a job, since a failed fork, exec or store creation is
    // reported only there.
    ServiceProcess(const fs::path &dir, uint32_t area, uint32_t slots, int pauseMs) : dir_(dir) {
        fs::create_directories(dir_);
        pid_ = fork();
        if (pid_ == 0) {
            const std::string a = std::to_string(area), s = std::to_string(slots), p = std::to_string(pauseMs);
            execl(KB_PRINT_SERVICE, KB_PRINT_SERVICE, a.c_str(), s.c_str(), dir_.c_str(), p.c_str(),
                  static_cast<char *>(nullptr));
            // Reached only if execl failed. _exit ends the child without running the exit handlers
            // or flushing the stdio buffers it copied from the test process.
            _exit(127);
        }
        // The service writes "ready" after it has created the store, so a job closed from here on
        // finds one. With a failed fork the wait is skipped.
        ready_ = pid_ > 0 && waitFor(dir_ / "ready", 20);
    }
    ~ServiceProcess() {
        // stop() sets pid_ to -1, so a service the test has already stopped is not stopped a
        // second time.
        if (pid_ > 0) stop();
    }
    bool ready() const { return ready_; }
    fs::path jobs() const { return dir_ / "jobs"; }
    // Stops the service; its counters of stored and rejected jobs.
    std::pair<uint32_t, uint32_t> stop() {
        // The order matters: the file ends the service's loop, waitpid lasts until it has drained
        // the store and written "summary", and only then is the summary read. Engines must have
        // finished before this, or their late jobs miss the last drain.
        std::ofstream(dir_ / "stop") << "stop\n";
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        std::pair<uint32_t, uint32_t> counts{0, 0};
        // If the service ended without a summary, the extraction fails and both counters stay 0.
        std::ifstream(dir_ / "summary") >> counts.first >> counts.second;
        return counts;
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

class JobStore : public JobDevicesTest {
protected:
    JobStore() : JobDevicesTest("kbstore") {}
    int32_t openRecording() {
        // The check is an EXPECT because gtest's fatal ASSERT macros work only in functions
        // returning void. The caller gets the handle even when it is not positive.
        const int32_t h =
            kbCreate(KB_KIND_RECORDING, 0, reinterpret_cast<KBHDC>(printerDc), 0, 21000, 29700, nullptr);
        EXPECT_GT(h, 0) << kbGetOpenError();
        return h;
    }
    // The stored recording of a job id, once the service has taken it out.
    recread::Recording taken(const ServiceProcess &service, int32_t id) {
        recread::Recording r;
        // The service names the file after the id it read from the slot, so finding it under the
        // result of kbClose also proves that both sides use the same id.
        const fs::path file = service.jobs() / (std::to_string(id) + ".rec");
        EXPECT_TRUE(waitFor(file, 20)) << file;
        std::string error;
        EXPECT_TRUE(recread::readPacked(fileBytes(file), r, error)) << error;
        return r;
    }
};

// Looks at the header object alone; the lock, the slot table and the data area are not checked
// here.
bool storeObjectExists() { return fs::exists(peer::objectFile("ZUDUVAIDXNUM")); }

TEST_F(JobStore, WithoutAPrintServiceNothingIsStoredAndNoStoreIsLeft) {
    // A store already present under this run's names would make the last check meaningless, so the
    // test stops here if there is one.
    ASSERT_FALSE(storeObjectExists());
    const int32_t h = openRecording();
    ASSERT_EQ(kbStartDoc(h, "nobody", nullptr), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0) << "only kept recordings are packed at the end of the document";
    // Ending the document succeeds without a service, because the job is handed over only on
    // closing. That is where the missing store is reported.
    EXPECT_EQ(kbClose(h), KB_ERR_RECORDING);
    EXPECT_FALSE(storeObjectExists());
}

// Closing a recording job hands it to the print service, so these live
// here, beside the other users of the machine's one store.
TEST_F(JobStore, BothRecordingKindsOpenAndOneNotKeptHasNoDocument) {
    for (const int32_t kind : {KB_KIND_RECORDING_KEPT, KB_KIND_RECORDING}) {
        SCOPED_TRACE(kind);
        const int32_t h = kbCreate(kind, 0, 0, 0, 0, 0, nullptr);
        EXPECT_GT(h, 0) << kbGetOpenError();
        EXPECT_EQ(kbGetOpenError(), 0);
        if (h <= 0) continue;
        if (kind == KB_KIND_RECORDING) {
            std::vector<uint8_t> b(16);
            EXPECT_EQ(kbGetDocument(h, b.data()), KB_ERR_BAD_ARGUMENT);
        }
        // The result is left unchecked because no service runs here; what counts is that closing
        // leaves no store object behind.
        kbClose(h);
    }
    EXPECT_FALSE(storeObjectExists());
}

TEST_F(JobStore, RecordingJobsReachTheServiceUnderTheirJobIds) {
    // The area of 1048576 bytes and the 16 slots are far more than this one job needs, so a
    // refusal for lack of room cannot disturb the test.
    ServiceProcess service(dir / "service", 1 << 20, 16, 5);
    ASSERT_TRUE(service.ready());
    const std::string form = path("invoice.frm");
    ASSERT_TRUE(fb::writeForm(fb::sampleForm(), form));
    const uint8_t picture[] = {1, 2, 3, 4, 5};

    // Two documents in one job are one recording; its data images keep
    // distinct names across the documents.
    const int32_t h = openRecording();
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    for (const char *doc : {"first", "second"}) {
        ASSERT_EQ(kbStartDoc(h, doc, nullptr), 0);
        ASSERT_EQ(kbSetFieldText(h, "CUSTOMER", doc), 0);
        ASSERT_EQ(recordDrawImageData(h, 0, 0, 10, 10, 0, 1, sizeof picture, picture), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
    }
    // A last document given up does not lose the finished ones.
    ASSERT_EQ(kbStartDoc(h, "given up", nullptr), 0);
    ASSERT_EQ(kbAbortDoc(h), 0);
    const int32_t id = kbClose(h);
    ASSERT_GT(id, 0);
    const recread::Recording r = taken(service, id);
    // The group 17, 1, 48, 21, 18, 19 stands once for each pass of the loop, one opcode per call
    // in the order made. The later 17, 20 are the start and the abort of the document given up,
    // which stay in the recording.
    EXPECT_EQ(r.callOpcodes(),
              (std::vector<uint16_t>{11, 14, 17, 1, 48, 21, 18, 19, 17, 1, 48, 21, 18, 19, 17, 20, 13}));
    ASSERT_EQ(r.forms.size(), 1u);
    EXPECT_EQ(r.formBytes(0), fileBytes(form));
    ASSERT_EQ(r.images.size(), 2u);
    EXPECT_EQ(r.imageName(0), "@$1");
    EXPECT_EQ(r.imageName(1), "@$2");
    EXPECT_EQ(r.pages.size(), 6u) << "two starts, two pages, one more start and the rest";

    // A job whose only document was given up stores nothing.
    const int32_t gone = openRecording();
    ASSERT_EQ(kbStartDoc(gone, "gone", nullptr), 0);
    ASSERT_EQ(kbAbortDoc(gone), 0);
    // The result is 0, neither an id nor an error, and the counters below confirm it: one job
    // stored in total and none rejected.
    EXPECT_EQ(kbClose(gone), 0);
    const auto [stored, rejected] = service.stop();
    EXPECT_EQ(stored, 1u);
    EXPECT_EQ(rejected, 0u);
}

// The store of a print service in this process, for placement and hostile
// contents.
class StoreContents : public ::testing::Test {
protected:
    // An area of 100 bytes and 4 slots keeps the offsets small enough to work out by hand, and
    // lets a test exhaust the bytes and the slots separately.
    void SetUp() override { ASSERT_TRUE(store.create(100, 4)); }
    std::vector<uint8_t> job(int32_t size, uint8_t fill) { return std::vector<uint8_t>(size_t(size), fill); }
    // Hands the bytes straight to the engine's sending function, without a recording job around
    // them. A positive result is the job's id; a refusal gives a negative one.
    int32_t send(int32_t size, uint8_t fill) {
        const std::vector<uint8_t> bytes = job(size, fill);
        return sendJobToPrintService(size, bytes.data());
    }
    // A slot takes 20 bytes: state at 0, offset at 8, size at 12, id at 16. The header has the
    // area size at 0, bytes in use at 4, slot count at 8, slots in use at 12, jobs stored at 16
    // and jobs refused at 20.
    uint8_t *slot(int i) { return store.slots() + 20 * i; }
    // Stands in for the service taking a job out. The state goes to 0 and the header gives back
    // the slot's size and one slot; both totals must follow, or the header would no longer agree
    // with the slots. Offset and size stay in the slot, and the bytes stay in the area.
    void freeSlot(int i) {
        put32(slot(i), 0, 0);
        put32(store.header(), 4, get32(store.header(), 4) - get32(slot(i), 12));
        put32(store.header(), 12, get32(store.header(), 12) - 1);
    }
    bool holds(uint32_t offset, uint32_t size, uint8_t fill) {
        for (uint32_t i = 0; i < size; ++i)
            if (store.data()[offset + i] != fill) return false;
        return true;
    }
    peer::ServiceStore store;
};

TEST_F(StoreContents, JobsGoToTheFirstGapThatFitsElseTheBlocksMoveDown) {
    ASSERT_GT(send(30, 0xA1), 0);
    ASSERT_GT(send(30, 0xB2), 0);
    ASSERT_GT(send(30, 0xC3), 0);
    EXPECT_EQ(get32(slot(0), 8), 0u);
    EXPECT_EQ(get32(slot(1), 8), 30u);
    EXPECT_EQ(get32(slot(2), 8), 60u);
    EXPECT_EQ(get32(store.header(), 4), 90u);
    EXPECT_EQ(get32(store.header(), 12), 3u);

    // A gap too small is passed over for compaction; the first block stays.
    freeSlot(1);
    // Used are 0-30 and 60-90, so the gaps are 30 and 10 bytes: neither holds 35, but together
    // they do. The block of slot 2 moves from 60 to 30, and the new job goes to 60-95 in slot 1,
    // the first free slot.
    const int32_t id = send(35, 0xD4);
    ASSERT_GT(id, 0);
    EXPECT_EQ(get32(slot(0), 8), 0u);
    EXPECT_EQ(get32(slot(2), 8), 30u) << "moved down";
    EXPECT_EQ(get32(slot(1), 8), 60u);
    EXPECT_EQ(static_cast<int32_t>(get32(slot(1), 16)), id);
    EXPECT_TRUE(holds(0, 30, 0xA1));
    EXPECT_TRUE(holds(30, 30, 0xC3));
    EXPECT_TRUE(holds(60, 35, 0xD4));

    // A gap large enough takes the job.
    freeSlot(2);
    // Freeing slot 2 opens 30-60 again, so 25 bytes fit there and no block has to move.
    ASSERT_GT(send(25, 0xE5), 0);
    EXPECT_EQ(get32(slot(2), 8), 30u);
    EXPECT_TRUE(holds(30, 25, 0xE5));

    // Larger than the free room: refused and counted, though a slot is free.
    EXPECT_EQ(send(20, 0xF6), -1);
    EXPECT_EQ(get32(store.header(), 20), 1u);
    EXPECT_EQ(get32(store.header(), 16), 5u);

    // Every slot in use: refused.
    ASSERT_GT(send(5, 0x17), 0);
    EXPECT_EQ(send(1, 0x28), -1);
    EXPECT_EQ(get32(store.header(), 20), 2u);

    std::set<uint32_t> ids;
    for (int i = 0; i < 4; ++i) ids.insert(get32(slot(i), 16));
    EXPECT_EQ(ids.size(), 4u) << "every id unique";
    EXPECT_EQ(ids.count(0), 0u);
}

struct Forgery {
    const char *what;
    std::vector<std::array<uint32_t, 3>> slots; // state, offset, size
    // The default of -1 leaves the header as the test computed it from the slots.
    int headerField = -1;                       // a header field set to headerValue
    uint32_t headerValue = 0;
    int32_t result;
};

TEST_F(StoreContents, HostileHeadersAndSlotsAreRefusedWithoutTouchingTheArea) {
    // The offsets are chosen to defeat 32-bit sums: 0xFFFFFFF0 + 0x20 wraps to 16 and 0x80000000
    // twice wraps to 0, both inside an area of 100. In the case of too few bytes in use, the
    // header claims 0 while two blocks fill all 100, so the room it promises is not there.
    const std::vector<Forgery> cases = {
        {"slot past the area", {{1, 90, 20}}, -1, 0, -21},
        {"slot offset far outside", {{1, 0xFFFFFFF0u, 0x20}}, -1, 0, -21},
        {"offset and size wrapping 32 bits", {{1, 0x80000000u, 0x80000000u}}, -1, 0, -21},
        {"overlapping blocks", {{1, 0, 30}, {1, 20, 30}}, -1, 0, -21},
        {"bytes in use too low for the blocks", {{1, 0, 60}, {1, 60, 40}}, 4, 0, -14},
        {"slots in use beyond the table", {}, 12, 9, -1},
        {"area larger than the data object", {}, 0, 1048576, -6},
        {"area beyond any the engine maps", {}, 0, 0x7FFFFFFFu, -5},
        {"area of nothing", {}, 0, 0, -5},
        {"slot table larger than any", {}, 8, 0xFFFFFFFFu, -5},
        {"slot table larger than its object", {}, 8, 5000, -5},
    };
    const std::vector<uint8_t> snapshotFill(100, 0x5A);
    for (const Forgery &f : cases) {
        // The forgery is written under the store's lock, which must be released before send(),
        // since the engine waits for that same lock.
        store.lock();
        // Header, slots and area are rebuilt for each case, so nothing of the previous forgery
        // remains. The 80 bytes are the 4 slots of 20.
        std::memset(store.header(), 0, 28);
        put32(store.header(), 0, 100);
        put32(store.header(), 8, 4);
        std::memset(store.slots(), 0, 80);
        std::memset(store.data(), 0x5A, 100);
        uint32_t used = 0;
        for (size_t i = 0; i < f.slots.size(); ++i) {
            put32(slot(int(i)), 0, f.slots[i][0]);
            put32(slot(int(i)), 8, f.slots[i][1]);
            put32(slot(int(i)), 12, f.slots[i][2]);
            put32(slot(int(i)), 16, 1000 + uint32_t(i));
            used += f.slots[i][2];
        }
        // A sum above 100 would make the header itself impossible. Writing 0 instead keeps it
        // plausible, so the case with size 0x80000000 tests the check of the slot.
        put32(store.header(), 4, used > 100 ? 0 : used);
        put32(store.header(), 12, uint32_t(f.slots.size()));
        // Comes last so that it overrides the consistent values written above, such as the 100
        // bytes in use replaced by 0.
        if (f.headerField >= 0) put32(store.header(), f.headerField, f.headerValue);
        const std::vector<uint8_t> slotsBefore(store.slots(), store.slots() + 80);
        store.unlock();

        EXPECT_EQ(send(10, 0x77), f.result) << f.what;
        // Area and slots must be unchanged byte for byte. The header is not compared, because a
        // refusal may be counted in it.
        EXPECT_EQ(std::vector<uint8_t>(store.data(), store.data() + 100), snapshotFill) << f.what;
        EXPECT_EQ(std::vector<uint8_t>(store.slots(), store.slots() + 80), slotsBefore) << f.what;
    }
}

// Whether some process waits for the flock on the file of that inode, as the
// kernel's lock list shows it ("N: -> FLOCK ... MAJ:MIN:INODE ...").
bool someoneWaitsForFlock(ino_t inode) {
    // If the list cannot be opened, no line is read and the answer is false.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string number, arrow, kind, word;
        in >> number >> arrow >> kind;
        // Only a waiting entry has the arrow as its second word; for a held lock that word is
        // already the kind, so holders are passed over.
        if (arrow != "->" || kind != "FLOCK") continue;
        while (in >> word) {
            const size_t colon = word.rfind(':');
            // The word with exactly two colons is the file's identity: in "08:01:5678" the text
            // after the last colon, 5678, is compared with the inode.
            if (std::count(word.begin(), word.end(), ':') == 2 && word.substr(colon + 1) == std::to_string(inode))
                return true;
        }
    }
    return false;
}

struct Shortening {
    const char *what;
    // A null object is the control case: the same wait without a cut must end with a stored job.
    const char *object; // the store object cut, or none
    off_t keep;         // the bytes it keeps
};

TEST(StoreObjects, AnObjectShortenedWhileAnEngineWaitsForTheLockRefusesTheStoreAndTheEngineLives) {
    // The area spans many pages, so cutting it to 4096 bytes leaves most of the mapping beyond the
    // end of the file. Touching such a page raises SIGBUS, while a cut within a page leaves zeros
    // after it; the cases cover both.
    constexpr uint32_t AREA = 3 * 65536, SLOTS = 4;
    const std::vector<Shortening> cases = {
        {"nothing shortened", nullptr, 0},
        {"header emptied", "ZUDUVAIDXNUM", 0},
        {"header cut within its page", "ZUDUVAIDXNUM", 20},
        {"slot table emptied", "ZUDUVAINFO", 0},
        {"slot table cut within its page", "ZUDUVAINFO", 40},
        {"data area emptied", "ZUDUVADATA", 0},
        {"data area cut to its first page", "ZUDUVADATA", 4096},
    };
    for (const Shortening &c : cases) {
        SCOPED_TRACE(c.what);
        peer::ServiceStore store;
        ASSERT_TRUE(store.create(AREA, SLOTS));
        struct stat lockFile {};
        ASSERT_EQ(stat(peer::objectFile("ZUDUVAMUTEX.lock").c_str(), &lockFile), 0);
        // The lock is taken before the client starts, which stops the engine after it has mapped
        // the store and before it works on it. The cut below falls exactly into that interval.
        store.lock();
        FILE *client = popen((std::string(KB_RECORDING_CLIENT) + " 1 shortened").c_str(), "r");
        ASSERT_NE(client, nullptr);
        bool waiting = false;
        // Up to 2000 tries of 10 ms, about 20 seconds, for the engine to appear in the kernel's
        // list of waiters.
        for (int i = 0; i < 2000 && !waiting; ++i) {
            waiting = someoneWaitsForFlock(lockFile.st_ino);
            if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(waiting) << "the engine maps the store, then waits for its lock";
        if (c.object) {
            EXPECT_EQ(truncate(peer::objectFile(c.object).c_str(), c.keep), 0) << c.object;
        }
        store.unlock();
        char line[256] = {};
        // Reads the answer before pclose and blocks until the engine prints a line or ends, so it
        // must come after the unlock.
        const bool answered = std::fgets(line, sizeof line, client) != nullptr;
        const int status = pclose(client);
        // The sanitizer turns a fatal signal into exit status 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the engine died, wait status " << status;
        if (!answered) {
            ADD_FAILURE() << "no result";
            continue;
        }
        const int32_t result = std::atoi(line);
        if (!c.object) {
            EXPECT_GT(result, 0) << line;
            continue;
        }
        EXPECT_EQ(result, KB_ERR_RECORDING) << line;
        // This process maps the same header object, so after a cut of the header its counters
        // cannot be read here either.
        if (std::string(c.object) != "ZUDUVAIDXNUM") {
            EXPECT_EQ(get32(store.header(), 16), 0u) << "nothing stored";
            EXPECT_EQ(get32(store.header(), 20), 0u) << "a fault, not a full store";
            EXPECT_EQ(get32(store.header(), 12), 0u);
        }
    }
}

TEST_F(JobStore, EightEngineProcessesShareOneSmallStoreWhileTheServiceDrainsIt) {
    constexpr int PROCESSES = 8, JOBS = 500;
    constexpr uint32_t SLOTS = 24;
    // The service pauses 20 ms between drains while 4000 jobs compete for 24 slots, so engines can
    // meet a full store as well as one being emptied.
    ServiceProcess service(dir / "service", 64 * 1024, SLOTS, 20);
    ASSERT_TRUE(service.ready());
    std::vector<FILE *> clients;
    for (int p = 0; p < PROCESSES; ++p) {
        const std::string command = std::string(KB_RECORDING_CLIENT) + " " + std::to_string(JOBS) + " engine" +
                                    std::to_string(p);
        // The clients are all started before any output is read, so that they run at the same
        // time.
        FILE *out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        clients.push_back(out);
    }
    // Each stored id with the document and chart length its engine reported.
    std::map<int32_t, std::pair<std::string, int>> stored;
    int refused = 0, lines = 0, duplicates = 0;
    for (FILE *out : clients) {
        char line[256];
        while (std::fgets(line, sizeof line, out)) {
            std::istringstream in(line);
            int32_t result = 0;
            std::string doc;
            int length = 0;
            in >> result >> doc >> length;
            ++lines;
            // A refusal for lack of room is the one failure accepted. emplace fails if the id is
            // already known, which counts as a duplicate; a new id passes through all three
            // branches without effect.
            if (result == -111) ++refused;
            else if (result > 0 && !stored.emplace(result, std::make_pair(doc, length)).second) ++duplicates;
            else if (result <= 0) ADD_FAILURE() << line;
        }
        EXPECT_EQ(pclose(out), 0);
    }
    // Stopped only after pclose has seen each client end, so the service's last drain finds the
    // jobs that were still in the store.
    const auto [storedCount, rejectedCount] = service.stop();
    EXPECT_EQ(lines, PROCESSES * JOBS);
    EXPECT_EQ(duplicates, 0) << "every id unique";
    EXPECT_EQ(storedCount, stored.size());
    EXPECT_EQ(rejectedCount, static_cast<uint32_t>(refused)) << "every refusal counted";
    EXPECT_EQ(stored.size() + size_t(refused), size_t(PROCESSES * JOBS));
    // How many get in depends on the machine's speed; more than the store holds
    // at once shows the service made room while the engines wrote.
    EXPECT_GT(stored.size(), size_t(SLOTS));

    // Every stored recording reached the service intact, once.
    size_t files = 0;
    for (const auto &entry : fs::directory_iterator(service.jobs())) {
        ++files;
        // The service gives a second job with the same id the extension .dup, and an unfinished
        // one keeps .tmp, so another extension reveals either.
        EXPECT_EQ(entry.path().extension(), ".rec") << entry.path();
    }
    EXPECT_EQ(files, stored.size());
    for (const auto &[id, expected] : stored) {
        recread::Recording r;
        std::string error;
        ASSERT_TRUE(recread::readPacked(fileBytes(service.jobs() / (std::to_string(id) + ".rec")), r, error))
            << id << ": " << error;
        // Fatal on purpose: the two checks below index into the calls and rely on this exact
        // sequence.
        ASSERT_EQ(r.callOpcodes(), (std::vector<uint16_t>{11, 17, 29, 18, 19, 13})) << id;
        const std::vector<recread::Record> calls = r.calls();
        EXPECT_EQ(calls[1].strings[0], expected.first);
        EXPECT_EQ(calls[2].strings[0].size(), size_t(expected.second));
    }
    std::printf("stored %zu, refused %d\n", stored.size(), refused);
}

// ---- a store of this run's own ----

TEST_F(JobStore, AStoreOfAnotherRunIsNotThisRunsStore) {
    ASSERT_TRUE(ownObjects);
    // Copied into a string because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string own = std::getenv(peer::OBJECT_PREFIX_VARIABLE);
    auto closeARecording = [&] {
        const int32_t h = openRecording();
        // Returning 0 fails either expectation below, as it is neither KB_ERR_RECORDING nor a
        // positive id.
        if (h <= 0) return 0;
        kbStartDoc(h, "own store", nullptr);
        kbEndPage(h);
        kbEndDoc(h);
        return kbClose(h);
    };
    // Another run's store, with room and a service holding it.
    ASSERT_EQ(setenv(peer::OBJECT_PREFIX_VARIABLE, (own + "other-").c_str(), 1), 0);
    auto other = std::make_unique<peer::ServiceStore>();
    const bool made = other->create(1 << 16, 8);
    // The prefix is restored before the result of create is checked, so a failure there does not
    // leave later tests with the other run's names.
    ASSERT_EQ(setenv(peer::OBJECT_PREFIX_VARIABLE, own.c_str(), 1), 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(closeARecording(), KB_ERR_RECORDING) << "this run has no print service";
    // Both counters stay 0, so the engine neither stored in the other store nor was refused by it.
    EXPECT_EQ(get32(other->header(), store::H_JOBS_STORED), 0u);
    EXPECT_EQ(get32(other->header(), store::H_JOBS_REJECTED), 0u);
    // This run's own store takes the job; the other one never sees it.
    peer::ServiceStore mine;
    ASSERT_TRUE(mine.create(1 << 16, 8));
    EXPECT_GT(closeARecording(), 0);
    EXPECT_EQ(mine.takeAll().size(), 1u);
    EXPECT_TRUE(other->takeAll().empty());
}

TEST(JobStoreRuns, TheStoreSuitesPassTwiceAtOnce) {
    char self[PATH_MAX] = {};
    // readlink adds no terminator, so one byte of the zeroed buffer is kept back for it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    char folder[] = "/tmp/kbtworunsXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // "JobStore.*" does not match this suite, JobStoreRuns, because of the dot after the name.
    // Without that, each run would start two more.
    const std::string suites = "StoreAccess.*:JobStore.*:StoreContents.*:StoreObjects.*";
    auto log = [&](int run) { return std::string(folder) + "/run" + std::to_string(run) + ".log"; };
    FILE *runs[2] = {};
    for (int run = 0; run < 2; ++run) {
        // Both runs start before either is waited for, so they overlap. Their output goes to log
        // files, so neither can block on a pipe nobody reads yet.
        runs[run] = popen(
            ("'" + std::string(self) + "' --gtest_filter='" + suites + "' > '" + log(run) + "' 2>&1").c_str(),
            "r");
        ASSERT_NE(runs[run], nullptr);
    }
    for (int run = 0; run < 2; ++run) {
        const int status = pclose(runs[run]);
        const std::vector<uint8_t> bytes = fileBytes(log(run));
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ":\n" << text;
        EXPECT_NE(text.find("[  PASSED  ]"), std::string::npos) << "run " << run;
    }
    fs::remove_all(folder);
}

} // namespace
