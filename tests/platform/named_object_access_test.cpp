// The access rule of shared named objects: mappings, and mutexes given an
// access, are made mode 0600 (0660 of the access's group) and an existing
// object others may use, or of another user outside that group, is refused
// without a byte of it changed.
#include "platform/win_kernel.h"
#include "support/other_user.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace win;

namespace {

// Plants shared memory objects of chosen mode, owner and group, or lets the kernel layer create
// them, then looks at the files under /dev/shm to see what was made, refused or left alone. A name
// stands for two objects there: the mapping itself and, with .lock added, the mutex. A refused
// object must keep its bytes, which is why the planted ones hold a known text. The name contains
// the process id and the test name, so runs do not meet, and TearDown unlinks both objects even
// after a failed assertion.
class NamedObjectAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        name = "KBACCESS" + std::to_string(getpid()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        shm_unlink(("/" + name).c_str());
        shm_unlink(("/" + name + ".lock").c_str());
    }
    // A group to share with: another one than ours where root can pick it.
    static NamedObjectAccess someGroup() {
        NamedObjectAccess a;
        // Root can give a file to a foreign group; another user can share only with a group it
        // belongs to, hence the effective group, which also serves when nogroup does not exist.
        const group *g = geteuid() == 0 ? getgrnam("nogroup") : nullptr;
        a.withGroup = true;
        a.group = g ? g->gr_gid : getegid();
        return a;
    }
    static struct stat statOf(const std::string &shmName) {
        struct stat st {};
        // Linux keeps shm_open objects as files under /dev/shm; shmName brings its own leading
        // slash. A failed stat is recorded and a zeroed result returned.
        EXPECT_EQ(::stat(("/dev/shm" + shmName).c_str(), &st), 0) << shmName;
        return st;
    }
    // A leftover object nobody holds, with bytes in it, of this mode.
    void leaveObject(mode_t mode) {
        const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "stale", 5), 5);
        // The mode is set after creation because the umask trims what shm_open is given: 0666
        // under a umask of 022 would come out as 0644.
        ASSERT_EQ(fchmod(fd, mode), 0);
        close(fd);
    }
    std::string objectBytes() {
        const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
        char buf[16] = {};
        const ssize_t n = fd >= 0 ? read(fd, buf, sizeof buf) : -1;
        if (fd >= 0) close(fd);
        // Failure and an empty object both read as an empty string, which cannot equal the planted
        // text.
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }
    std::string name;
};

TEST_F(NamedObjectAccessTest, ObjectsAreMadeForTheOwnerOrTheOwnerAndTheGroup) {
    struct Case {
        const char *what;
        bool group;
        mode_t mode;
    };
    for (const Case &c : {Case{"owner alone", false, 0600}, Case{"with a group", true, 0660}}) {
        SCOPED_TRACE(c.what);
        NamedObjectAccess access = c.group ? someGroup() : NamedObjectAccess{};
        // The owner-only round passes null here but a default access to the mutex, so both ways of
        // asking for 0600 are covered. The Global prefix does not become part of the object's file
        // name.
        HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, c.group ? &access : nullptr, PAGE_READWRITE, 0,
                                        4096, ("Global\\" + name).c_str());
        ASSERT_NE(map, nullptr);
        HANDLE mutex = CreateMutexA(&access, FALSE, name.c_str());
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        for (const std::string &object : {"/" + name, "/" + name + ".lock"}) {
            const struct stat st = statOf(object);
            EXPECT_EQ(st.st_mode & 0777, c.mode) << object;
            EXPECT_EQ(st.st_uid, geteuid()) << object;
            if (c.group) {
                EXPECT_EQ(st.st_gid, access.group) << object;
            }
        }
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        CloseHandle(map);
        // The last holder removes both.
        struct stat gone {};
        EXPECT_NE(::stat(("/dev/shm/" + name).c_str(), &gone), 0);
        EXPECT_NE(::stat(("/dev/shm/" + name + ".lock").c_str(), &gone), 0);
    }
}

TEST_F(NamedObjectAccessTest, ObjectsOthersMayUseAreRefusedUntouched) {
    struct Case {
        const char *what;
        mode_t mode;
        bool withGroup; // the access shares with the object's group
        bool opened;
    };
    const Case cases[] = {
        {"others may write", 0666, false, false},
        {"others may read", 0604, false, false},
        {"others may write, group shared", 0662, true, false},
        {"a group not shared", 0660, false, false},
        {"the shared group", 0660, true, true},
        {"the owner alone", 0600, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        leaveObject(c.mode);
        NamedObjectAccess access;
        if (c.withGroup) {
            access.withGroup = true;
            // This process made the leftover, so its effective group is the object's group and the
            // 0660 row matches.
            access.group = getegid();
        }
        SetLastError(0);
        HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, &access, PAGE_READWRITE, 0, 4096, name.c_str());
        EXPECT_EQ(map != nullptr, c.opened);
        if (map) {
            CloseHandle(map);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            EXPECT_EQ(objectBytes(), "stale") << "nothing of a refused object changes";
            EXPECT_EQ(statOf("/" + name).st_mode & 0777, c.mode);
        }
        // leaveObject creates with O_EXCL, so the next row needs the name free again.
        shm_unlink(("/" + name).c_str());
    }
}

TEST_F(NamedObjectAccessTest, AnotherUsersObjectIsRefusedOutsideTheSharedGroup) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!kbtest::nobody(uid, gid)) GTEST_SKIP() << "needs root and a user 'nobody'";
    const NamedObjectAccess mine;
    NamedObjectAccess theirs;
    theirs.withGroup = true;
    theirs.group = gid;
    for (const std::string &object : {"/" + name, "/" + name + ".lock"}) {
        SCOPED_TRACE(object);
        const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "stale", 5), 5);
        ASSERT_EQ(fchown(fd, uid, gid), 0);
        close(fd);
        // Starts as true, so the check below shows that a refusal really writes false.
        bool created = true;
        SetLastError(0);
        EXPECT_EQ(openSharedObject(object, true, mine, created), -1);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(created);
        // Made 0660, it is the shared group's.
        ASSERT_EQ(::chmod(("/dev/shm" + object).c_str(), 0660), 0);
        const int shared = openSharedObject(object, true, theirs, created);
        EXPECT_GE(shared, 0);
        if (shared >= 0) close(shared);
        // Opening grants use, not ownership: the owner and the five planted bytes stay as they
        // were.
        EXPECT_EQ(statOf(object).st_uid, uid);
        EXPECT_EQ(statOf(object).st_size, 5);
        shm_unlink(object.c_str());
    }
}

TEST_F(NamedObjectAccessTest, GroupsByNameOrNumber) {
    NamedObjectAccess a;
    // Null and empty both succeed and mean no group; a name that cannot be found is a failure
    // instead.
    EXPECT_TRUE(namedObjectAccessFor(nullptr, a));
    EXPECT_FALSE(a.withGroup);
    EXPECT_TRUE(namedObjectAccessFor("", a));
    EXPECT_FALSE(a.withGroup);
    const group *g = getgrgid(getegid());
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(namedObjectAccessFor(g->gr_name, a));
    EXPECT_TRUE(a.withGroup);
    EXPECT_EQ(a.group, getegid());
    ASSERT_TRUE(namedObjectAccessFor(std::to_string(getegid()).c_str(), a));
    EXPECT_EQ(a.group, getegid());
    EXPECT_FALSE(namedObjectAccessFor("no-such-group-kb", a));
}

} // namespace
