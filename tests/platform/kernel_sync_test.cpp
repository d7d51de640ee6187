// Named mutexes and file mappings across processes.
#include "platform/win_kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace win;

namespace {

// Gives each test a fresh temporary folder, published through XDG_RUNTIME_DIR, and a tag that
// keeps its object names apart from those of other tests and processes. Tests with two processes
// follow a fixed order: fork_ starts the child, report waits for its one-byte result, and finish
// lets it exit and reaps it. Between report and finish the child stays alive and keeps whatever it
// has taken.
class KernelSync : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array, not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kb-kernel-sync-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        // Built before any fork, so parent and child agree on it. With process id 4242,
        // name("kbmap") gives "kbmap4242_" followed by the test's name.
        tag = std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        unsetenv("XDG_RUNTIME_DIR");
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string name(const char *base) const { return std::string(base) + tag; }

    // Runs body in a child that reports on a pipe and then waits to be told
    // to go on; returns the child's pid with the pipes kept for the parent.
    struct Child {
        pid_t pid;
        int toParent;
        int toChild;
    };
    // The up pipe carries the child's answer and the down pipe holds the child back. Memory is
    // copied by the fork, so what body assigns to captured variables never reaches the parent;
    // only the 'y' or 'n' does. Each Child returned needs a finish call, which closes its pipes
    // and collects the process.
    template <class F> Child fork_(F body) {
        int up[2], down[2];
        EXPECT_EQ(pipe(up), 0);
        EXPECT_EQ(pipe(down), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            char ok = body() ? 'y' : 'n';
            (void)!write(up[1], &ok, 1);
            char go;
            (void)!read(down[0], &go, 1);
            // _exit skips exit handlers and static destructors, so the child's copy of the test
            // runner does not clean up or report. The read before it also returns if the parent
            // dies, because the child has closed its own copy of down[1].
            _exit(0); // dies still holding whatever it took
        }
        // Once the parent's copy of the write end is closed, a child that dies early gives
        // end-of-file, so report fails with 0 instead of blocking forever.
        close(up[1]);
        close(down[0]);
        return Child{pid, up[0], down[1]};
    }
    static char report(const Child &c) {
        char r = 0;
        EXPECT_EQ(read(c.toParent, &r, 1), 1);
        return r;
    }
    // Waiting for the process to end matters to callers: when this returns, the kernel has already
    // closed the child's descriptors, so the next check sees its objects without that holder.
    static void finish(const Child &c) {
        char go = 'g';
        (void)!write(c.toChild, &go, 1);
        int status = 0;
        waitpid(c.pid, &status, 0);
        close(c.toParent);
        close(c.toChild);
    }
    std::string dir, tag;
};

} // namespace

TEST_F(KernelSync, MutexExcludesAnotherProcessUntilItsHolderDies) {
    std::string n = "Global\\" + name("kbmutex");
    Child child = fork_([&] {
        HANDLE m = CreateMutexA(nullptr, FALSE, n.c_str());
        return m && WaitForSingleObject(m, INFINITE) == WAIT_OBJECT_0;
    });
    // Waiting for the report fixes the order. Without it the parent could create the mutex first,
    // and neither ERROR_ALREADY_EXISTS nor the timeouts would be certain.
    ASSERT_EQ(report(child), 'y');
    SetLastError(0);
    HANDLE m = CreateMutexA(nullptr, FALSE, n.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A zero timeout polls once and 50 ms takes the timed wait; both must give up while the child
    // owns the mutex.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT);
    finish(child); // exits without releasing
    // The death of the owner shows up as a plain WAIT_OBJECT_0, not as WAIT_ABANDONED. The
    // five-second limit keeps a failure from hanging the run.
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
    // The name travels into the file name cleaned of its prefix.
    struct stat st;
    EXPECT_EQ(stat((dir + "/" + name("kbmutex") + ".lock").c_str(), &st), 0);
}

// Ownership is counted per thread on the named mutex, whichever handle is used: creation through a
// makes the count 1, the wait on b makes it 2, ReleaseMutex(a) brings it to 1 and ReleaseMutex(b)
// to 0. The other threads probe the state between these steps.
TEST_F(KernelSync, MutexOwnershipIsPerThreadAndCounted) {
    std::string n = name("kbcount");
    HANDLE a = CreateMutexA(nullptr, TRUE, n.c_str()); // created: owned at once
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = OpenMutexA(0, FALSE, n.c_str());
    ASSERT_NE(b, nullptr);
    HANDLE same = CreateMutexA(nullptr, TRUE, n.c_str()); // exists here: no ownership taken
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(same));
    EXPECT_EQ(WaitForSingleObject(b, INFINITE), WAIT_OBJECT_0); // same thread, other handle
    DWORD otherThread = 0;
    std::thread([&] { otherThread = WaitForSingleObject(a, 20); }).join();
    EXPECT_EQ(otherThread, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(a));
    std::thread([&] { otherThread = WaitForSingleObject(a, 0); }).join();
    EXPECT_EQ(otherThread, WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(ReleaseMutex(b));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(a));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    // The probing thread must release the mutex itself, since ownership belongs to the thread that
    // waited. The main thread could not give it back.
    std::thread([&] {
        otherThread = WaitForSingleObject(a, 0);
        ReleaseMutex(a);
    }).join();
    EXPECT_EQ(otherThread, WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(CloseHandle(b));

    // Nobody holds it any more: the file left behind names no mutex.
    SetLastError(0);
    EXPECT_EQ(OpenMutexA(0, FALSE, n.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The previous call left ERROR_FILE_NOT_FOUND, so ERROR_SUCCESS here shows that creation
    // resets the error and treats the name as new despite the leftover file.
    HANDLE c = CreateMutexA(nullptr, FALSE, n.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(c));
    // Stale handles.
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseMutex(c));
    EXPECT_FALSE(CloseHandle(c));
}

TEST_F(KernelSync, MutexNamesCannotLeaveTheFolder) {
    // The prefix is dropped and the slash becomes an underscore, so "Local\../x" ends up as the
    // file ".._x" plus tag and ".lock" inside the folder.
    HANDLE m = CreateMutexA(nullptr, FALSE, ("Local\\../" + name("x")).c_str());
    ASSERT_NE(m, nullptr);
    struct stat st;
    EXPECT_EQ(stat((dir + "/.._" + name("x") + ".lock").c_str(), &st), 0);
    CloseHandle(m);
    SetLastError(0);
    // With the prefix removed only ".." is left, which is refused outright instead of being
    // rewritten.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Global\\.."), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(KernelSync, MappingAlreadyExistsKeepsItsSize) {
    std::string n = "Global\\" + name("kbmap");
    SetLastError(77);
    // The size comes in two halves, high then low, here 0 and 196608. INVALID_HANDLE_VALUE means
    // no file backs the mapping, so the size must be given.
    HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 65536, n.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto *va = static_cast<unsigned char *>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(va, nullptr);
    for (int i = 0; i < 3 * 65536; ++i) ASSERT_EQ(va[i], 0);
    // Marks the very last byte, offset 196607, so that later views prove they reach the full size.
    va[3 * 65536 - 1] = 0x5A;

    // The 28 bytes asked for are ignored because the object exists. A length of 0 in the next
    // MapViewOfFile maps up to the real end, so the marked byte is in reach.
    HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 28, n.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto *vb = static_cast<unsigned char *>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb[3 * 65536 - 1], 0x5A); // the whole first size is there
    // Offset 131072 plus index 65535 is 196607, the marked byte again, now seen through a view
    // that starts partway in.
    auto *vc = static_cast<unsigned char *>(MapViewOfFile(b, FILE_MAP_READ, 0, 2 * 65536, 65536));
    ASSERT_NE(vc, nullptr);
    EXPECT_EQ(vc[65535], 0x5A);

    SetLastError(0);
    // View offsets must be multiples of 65536, so 100 is rejected before its length matters. The
    // two calls after it use aligned offsets and fail on range: one is longer than the object, the
    // other starts exactly at its end with nothing left to map.
    EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 100, 10), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
    EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 4 * 65536), nullptr); // past the end
    EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 3 * 65536, 0), nullptr);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "zero"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_TRUE(UnmapViewOfFile(vc));
    SetLastError(0);
    EXPECT_FALSE(UnmapViewOfFile(vc));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_TRUE(UnmapViewOfFile(vb));
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_EQ(va[3 * 65536 - 1], 0x5A); // a view outlives the handle
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(UnmapViewOfFile(va));
    // The last handle gone, so is the object.
    SetLastError(0);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, n.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CloseHandle(a));
    EXPECT_EQ(MapViewOfFile(a, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// mappedViewIsWhole must follow the object's current size, not the size at mapping time, and must
// tell a shortened object from an address that is no view. The object is resized through its own
// descriptor, behind the mapping calls.
TEST_F(KernelSync, AViewTellsWhetherItsObjectStillHoldsIt) {
    const std::string n = name("kbshort");
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 65536, n.c_str());
    ASSERT_NE(m, nullptr);
    auto *whole = static_cast<unsigned char *>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto *last = static_cast<unsigned char *>(MapViewOfFile(m, FILE_MAP_READ, 0, 2 * 65536, 65536));
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(mappedViewIsWhole(whole));
    EXPECT_TRUE(mappedViewIsWhole(last));

    // Another holder cuts the object short; the views are not touched.
    const int fd = shm_open(("/" + n).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // The object now ends at byte 131172, so the last view, which covers 131072 to 196607, keeps
    // only its first 100 bytes. Touching a page wholly past the end would raise SIGBUS, so nothing
    // is read until the size is restored.
    ASSERT_EQ(ftruncate(fd, 2 * 65536 + 100), 0);
    EXPECT_FALSE(mappedViewIsWhole(whole));
    EXPECT_FALSE(mappedViewIsWhole(last));
    ASSERT_EQ(ftruncate(fd, 3 * 65536), 0);
    EXPECT_TRUE(mappedViewIsWhole(last));
    EXPECT_EQ(last[65535], 0);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    close(fd);
    // The view still checks once its mapping handle is closed.
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_FALSE(mappedViewIsWhole(whole));

    SetLastError(0);
    // A stack address was never mapped. The answer is false as for a cut object, but
    // ERROR_INVALID_ADDRESS sets the two cases apart; an unmapped view is treated the same way
    // below.
    int local = 0;
    EXPECT_FALSE(mappedViewIsWhole(&local));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_TRUE(UnmapViewOfFile(last));
    SetLastError(0);
    EXPECT_FALSE(mappedViewIsWhole(whole));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(KernelSync, MappingSharedWithAnotherProcess) {
    std::string n = "Global\\" + name("kbshare");
    Child child = fork_([&] {
        HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, n.c_str());
        // ERROR_SUCCESS proves the child is the creator, so the parent's later open can only find
        // the child's object.
        if (!m || GetLastError() != ERROR_SUCCESS) return false;
        auto *v = static_cast<char *>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!v) return false;
        std::strcpy(v, "from the child");
        return true;
    });
    ASSERT_EQ(report(child), 'y');
    HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, n.c_str());
    ASSERT_NE(m, nullptr);
    auto *v = static_cast<char *>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "from the child");
    SetLastError(0);
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, n.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(again);
    finish(child);
    EXPECT_STREQ(v, "from the child"); // we still hold it
    UnmapViewOfFile(v);
    CloseHandle(m);
    // The child is gone and the parent has dropped both its view and its handle, so no holder is
    // left and the name must no longer open.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, n.c_str()), nullptr);
}

TEST_F(KernelSync, LeftoverSharedMemoryStartsAfresh) {
    // An object whose holders all died (no holder lock) counts as new.
    std::string n = name("kbleft");
    // Creates the object directly, bypassing the mapping calls, so it has contents and a size but
    // nobody registered as holding it.
    int fd = shm_open(("/" + n).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    ASSERT_EQ(write(fd, "stale", 5), 5);
    close(fd);
    SetLastError(0);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, n.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, n.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Maps all 65536 bytes although the leftover had only 100. Reading 0 where "stale" began shows
    // that the old contents were discarded as well as the size.
    auto *v = static_cast<unsigned char *>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 65536));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0], 0);
    UnmapViewOfFile(v);
    CloseHandle(m);
    // Linux shows POSIX shared memory under /dev/shm, so this confirms that the last close removed
    // the object itself.
    EXPECT_NE(access(("/dev/shm/" + n).c_str(), F_OK), 0);
}
