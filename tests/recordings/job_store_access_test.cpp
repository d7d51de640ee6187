// The job store's access: its memory objects and its lock are made for the
// owner alone (0600), or for the owner and the group of the "ServiceGroup"
// setting (0660), and the engine stores into no store whose objects others
// may use or that belong to another user outside that group: kbClose gives
// KB_ERR_RECORDING and nothing of the store changes. A print service of
// another user shares the store through the group.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "jobs/job_store.h"
#include "kbrapi101.h"
#include "recordings/store_peer.h"
#include "support/job_devices_fixture.h"
#include "support/other_user.h"

namespace {

// The files of this run's store objects.
std::vector<std::string> storeFiles() {
    std::vector<std::string> files;
    for (const char *name : {"ZUDUVAMUTEX.lock", "ZUDUVAIDXNUM", "ZUDUVAINFO", "ZUDUVADATA"})
        files.push_back(peer::objectFile(name));
    return files;
}

class StoreAccess : public JobDevicesTest {
protected:
    StoreAccess() : JobDevicesTest("kbaccess") {}
    void SetUp() override {
        JobDevicesTest::SetUp();
        if (HasFatalFailure()) return;
        const char *saved = std::getenv("KBRAPI101_CONFIG");
        hadConfig = saved != nullptr;
        if (saved) savedConfig = saved;
        // Readable by the other user of the tests that need one.
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        setenv("KBRAPI101_CONFIG", path("registry.ini").c_str(), 1);
        writeConfig("");
    }
    void TearDown() override {
        if (hadConfig) setenv("KBRAPI101_CONFIG", savedConfig.c_str(), 1);
        else unsetenv("KBRAPI101_CONFIG");
        JobDevicesTest::TearDown();
    }
    void writeConfig(const std::string &group) {
        std::ofstream(path("registry.ini")) << "[HKEY_LOCAL_MACHINE\\Software\\KOBA\\ZudUva]\n"
                                            << (group.empty() ? "" : "ServiceGroup=" + group + "\n");
    }
    // kbClose of one recording job in an engine process of its own (which
    // opens the store's lock afresh, as every engine does): its result.
    static int32_t closeInAnEngine() {
        FILE *out = popen((std::string(KB_RECORDING_CLIENT) + " 1 access").c_str(), "r");
        if (!out) return 1;
        int result = 1; // not a kbClose result: no line came
        char line[256];
        if (std::fgets(line, sizeof line, out) && std::sscanf(line, "%d", &result) != 1) result = 1;
        pclose(out);
        return result;
    }
    static struct stat statOf(const std::string &object) {
        struct stat st {};
        EXPECT_EQ(::stat(object.c_str(), &st), 0) << object;
        return st;
    }
    // The store's bytes, to see that nothing changed.
    static std::vector<uint8_t> contents(const peer::ServiceStore &s) {
        std::vector<uint8_t> all(s.header(), s.header() + 28);
        all.insert(all.end(), s.slots(), s.slots() + size_t{s.slotCount()} * 20);
        all.insert(all.end(), s.data(), s.data() + s.areaSize());
        return all;
    }
    std::string savedConfig;
    bool hadConfig = false;
};

TEST_F(StoreAccess, ObjectsOthersMayWriteOrOfAnotherUserAreRefusedAndNothingIsWritten) {
    peer::ServiceStore store;
    ASSERT_TRUE(store.create(1 << 16, 8));
    for (const std::string &object : storeFiles()) {
        const struct stat st = statOf(object);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << object;
        EXPECT_EQ(st.st_uid, geteuid()) << object;
    }
    uid_t nobodyUid = 0;
    gid_t nobodyGid = 0;
    const bool asRoot = kbtest::nobody(nobodyUid, nobodyGid);
    const std::vector<uint8_t> before = contents(store);
    for (const std::string &object : storeFiles()) {
        SCOPED_TRACE(object);
        ASSERT_EQ(::chmod(object.c_str(), 0666), 0);
        EXPECT_EQ(closeInAnEngine(), KB_ERR_RECORDING) << "others may write";
        EXPECT_EQ(contents(store), before);
        ASSERT_EQ(::chmod(object.c_str(), 0600), 0);
        if (!asRoot) continue;
        ASSERT_EQ(::chown(object.c_str(), nobodyUid, nobodyGid), 0);
        EXPECT_EQ(closeInAnEngine(), KB_ERR_RECORDING) << "another user's";
        EXPECT_EQ(contents(store), before);
        ASSERT_EQ(::chown(object.c_str(), geteuid(), getegid()), 0);
    }
    // Put right again, the store takes the job.
    EXPECT_GT(closeInAnEngine(), 0);
    EXPECT_EQ(store.takeAll().size(), 1u);
}

TEST_F(StoreAccess, AServiceOfAnotherUserSharesTheStoreThroughTheGroup) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!kbtest::nobody(uid, gid)) GTEST_SKIP() << "needs root and a user 'nobody'";
    const group *g = getgrgid(gid);
    ASSERT_NE(g, nullptr);
    const std::string groupName = g->gr_name;
    // The service (root here) makes the store for the group.
    win::NamedObjectAccess shared;
    ASSERT_TRUE(win::namedObjectAccessFor(groupName.c_str(), shared));
    peer::ServiceStore store;
    ASSERT_TRUE(store.create(1 << 16, 8, shared));
    for (const std::string &object : storeFiles()) {
        const struct stat st = statOf(object);
        EXPECT_EQ(st.st_mode & 0777, 0660u) << object;
        EXPECT_EQ(st.st_uid, geteuid()) << object;
        EXPECT_EQ(st.st_gid, gid) << object;
    }
    auto storeAsNobody = [&] {
        return kbtest::asUser(uid, gid, [&] {
            const int32_t r = closeInAnEngine();
            return r > 0 ? 0 : r == KB_ERR_RECORDING ? 1 : 2;
        });
    };
    // Without the setting the engine of the other user refuses the store.
    const std::vector<uint8_t> before = contents(store);
    EXPECT_EQ(storeAsNobody(), 1);
    EXPECT_EQ(contents(store), before);
    // With it, the job arrives under the shared lock.
    writeConfig(groupName);
    EXPECT_EQ(storeAsNobody(), 0);
    const std::vector<peer::TakenJob> taken = store.takeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_GT(taken[0].bytes.size(), 0u);
    // An unknown group stores nothing.
    writeConfig("no-such-group-kb");
    EXPECT_EQ(storeAsNobody(), 1);
}

TEST_F(StoreAccess, TheEnginesOwnPassingStoreAndLockLeaveNothingBehind) {
    // No print service: the engine makes the header for a moment and
    // removes it with its lock.
    writeConfig(getgrgid(getegid())->gr_name);
    EXPECT_EQ(closeInAnEngine(), KB_ERR_RECORDING);
    for (const std::string &object : storeFiles()) {
        struct stat st {};
        EXPECT_NE(::stat(object.c_str(), &st), 0) << object;
    }
}

} // namespace
