// The lock files of named mutexes are the user's own: mode 0600 in a folder
// only the user can enter ($XDG_RUNTIME_DIR when it is private, else a
// folder made 0700 under /dev/shm), so another user can neither open nor
// hold them, and a folder somebody else prepared is not used.
#include "platform/win_kernel.h"
#include "support/other_user.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace win;

namespace {

class NamedMutexOwner : public ::testing::Test {
protected:
    void SetUp() override {
        const char *xdg = std::getenv("XDG_RUNTIME_DIR");
        if (xdg) savedXdg = xdg;
        hadXdg = xdg != nullptr;
        unsetenv("XDG_RUNTIME_DIR");
        name = "KBOWNER" + std::to_string(getpid()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        if (hadXdg) setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        for (const std::string &p : removeAfter) std::system(("rm -rf '" + p + "'").c_str());
        for (const char *suffix : {".lock", "Open.lock"})
            ::unlink((ownFolder(geteuid()) + "/" + name + suffix).c_str());
    }
    static std::string ownFolder(uid_t uid) { return "/dev/shm/kbrapi101-" + std::to_string(uid); }
    static struct stat statOf(const std::string &path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }

    std::string name;
    std::string savedXdg;
    bool hadXdg = false;
    std::vector<std::string> removeAfter;
};

TEST_F(NamedMutexOwner, LockFilesAreTheUsersOwnWhereverTheyLie) {
    // Without XDG_RUNTIME_DIR: the user's own folder under /dev/shm.
    HANDLE m = CreateMutexA(nullptr, FALSE, ("Global\\" + name).c_str());
    ASSERT_NE(m, nullptr);
    const std::string folder = ownFolder(geteuid());
    struct stat st = statOf(folder);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    st = statOf(folder + "/" + name + ".lock");
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CloseHandle(m);

    // A private XDG_RUNTIME_DIR is used; one others may enter is not.
    char tmpl[] = "/tmp/kb-owner-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string xdg = tmpl;
    removeAfter.push_back(xdg);
    setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
    m = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(statOf(xdg + "/" + name + ".lock").st_mode & 0777, 0600u);
    CloseHandle(m);
    ASSERT_EQ(::chmod(xdg.c_str(), 0755), 0);
    const std::string other = name + "Open";
    m = CreateMutexA(nullptr, FALSE, other.c_str());
    ASSERT_NE(m, nullptr);
    struct stat unused {};
    EXPECT_NE(::lstat((xdg + "/" + other + ".lock").c_str(), &unused), 0);
    EXPECT_EQ(statOf(folder + "/" + other + ".lock").st_mode & 0777, 0600u);
    CloseHandle(m);
}

using kbtest::asUser;
using kbtest::nobody;

TEST_F(NamedMutexOwner, AnotherUserCanNeitherOpenNorHoldTheLock) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!nobody(uid, gid)) GTEST_SKIP() << "needs root and a user 'nobody'";
    const std::string lock = ownFolder(geteuid()) + "/" + name + ".lock";
    // The other user's own runtime folder, so that no other test's use of
    // its /dev/shm folder comes in between.
    char tmpl[] = "/tmp/kb-owner-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string theirFolder = tmpl;
    removeAfter.push_back(theirFolder);
    ASSERT_EQ(::chown(theirFolder.c_str(), uid, gid), 0);

    // A process of ours holds the mutex until told to let go. (This process
    // leaves the name alone, so the other user's child inherits nothing.)
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
        const char ok = m && WaitForSingleObject(m, 0) == WAIT_OBJECT_0 ? 'y' : 'n';
        (void)!write(up[1], &ok, 1);
        char go;
        (void)!read(down[0], &go, 1);
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(up[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    // The other user cannot open the file, even for reading, to flock it.
    EXPECT_EQ(asUser(uid, gid,
                     [&] {
                         const int fd = ::open(lock.c_str(), O_RDONLY);
                         if (fd >= 0) return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 2;
                         return errno == EACCES ? 0 : 3;
                     }),
              0);
    // Its mutex of that name is its own: it takes it while ours is held.
    EXPECT_EQ(asUser(uid, gid,
                     [&] {
                         setenv("XDG_RUNTIME_DIR", theirFolder.c_str(), 1);
                         HANDLE theirs = CreateMutexA(nullptr, FALSE, name.c_str());
                         if (!theirs) return 4;
                         const DWORD got = WaitForSingleObject(theirs, 0);
                         ReleaseMutex(theirs);
                         CloseHandle(theirs);
                         return got == WAIT_OBJECT_0 ? 0 : 5;
                     }),
              0);
    // Between processes of the same user the mutex still excludes.
    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(WaitForSingleObject(mine, 50), WAIT_TIMEOUT);
    (void)!write(down[1], "g", 1);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_OBJECT_0);
    ReleaseMutex(mine);
    CloseHandle(mine);
    for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
}

TEST_F(NamedMutexOwner, AFolderPreparedBySomebodyElseIsNotUsed) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!nobody(uid, gid)) GTEST_SKIP() << "needs root and a user 'nobody'";
    // The folder the other user would use exists already, made by root and
    // open to all: that user's mutexes fail rather than live in it.
    const std::string folder = ownFolder(uid);
    std::system(("rm -rf '" + folder + "'").c_str());
    removeAfter.push_back(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(asUser(uid, gid,
                     [&] {
                         HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
                         if (h) return 6;
                         return GetLastError() == ERROR_ACCESS_DENIED ? 0 : 7;
                     }),
              0);
    struct stat unused {};
    EXPECT_NE(::lstat((folder + "/" + name + ".lock").c_str(), &unused), 0);
}

} // namespace
