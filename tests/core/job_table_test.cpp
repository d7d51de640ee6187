/*
 * Checks the table that turns handles into job records: which values it refuses, that handles are
 * not repeated, and how many jobs can be open at once. Jobs are opened and closed through the
 * exports, while lookupJobContext, checkJobContext and openJobCount show the table behind them.
 * The tests depend on the table being empty at their start, so each job they open is closed again.
 */
#include "core_fixture.h"

#include <set>
#include <vector>

namespace {

using HandleTest = JobTest;

// Every job export must answer -3 for a value that is not an open job.
int32_t callEachExport(int32_t handle, int which) {
    // An index without a case returns 0, which fails the comparison with -3, so a count that runs
    // past the cases shows up.
    switch (which) {
    case 0: return kbClose(handle);
    case 1: return kbCreateBitmap(handle, 1000, 1000);
    case 2: return kbStartDoc(handle, "doc", nullptr);
    case 3: return kbEndPage(handle);
    case 4: return kbEndDoc(handle);
    case 5: return kbAbortDoc(handle);
    }
    return 0;
}
// Must equal the number of cases in callEachExport; a case beyond it would not be called.
constexpr int EXPORT_COUNT = 6;

TEST_F(HandleTest, DeadHandlesAreRefusedByEveryExport) {
    const int32_t open = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
    ASSERT_GT(open, 0);
    const int32_t closed = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
    ASSERT_GT(closed, 0);
    ASSERT_EQ(kbClose(closed), 0);

    // Besides plain wrong numbers: a handle that was valid until its close, and the direct
    // neighbours of a live one.
    const std::vector<int32_t> dead = {0, -1, -3, INT32_MIN, closed, open + 1, open - 1, 12345, INT32_MAX};
    for (int32_t h : dead) {
        // A fixed number such as 12345 could happen to be the live handle, and kbClose would then
        // end the job the test still needs.
        if (h == open) continue;
        for (int e = 0; e < EXPORT_COUNT; ++e)
            EXPECT_EQ(callEachExport(h, e), -3) << "handle " << h << " export " << e;
    }
    EXPECT_EQ(kbClose(open), 0);
    EXPECT_EQ(kbClose(open), KB_ERR_BAD_HANDLE);
}

TEST_F(HandleTest, HandlesArePositive31BitAndNeverReusedAtOnce) {
    std::set<int32_t> seen;
    for (int i = 0; i < 10; ++i) {
        const int32_t h = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
        ASSERT_GT(h, 0);
        // Each job is closed before the next open, so its slot is free again; the new handle must
        // differ all the same.
        EXPECT_TRUE(seen.insert(h).second) << "handle issued twice: " << h;
        JobContext *job = lookupJobContext(h);
        ASSERT_NE(job, nullptr);
        // Not derived from the record's address.
        EXPECT_NE(static_cast<uint32_t>(h), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(job)));
        ASSERT_EQ(kbClose(h), 0);
        EXPECT_EQ(lookupJobContext(h), nullptr);
    }
}

TEST_F(HandleTest, CheckJobContextAcceptsOnlyRegisteredRecords) {
    // A record that was never registered is refused for not being in the table, whatever it
    // contains.
    JobContext stray{};
    EXPECT_EQ(checkJobContext(nullptr), -3);
    EXPECT_EQ(checkJobContext(&stray), -3);
    const int32_t h = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(checkJobContext(lookupJobContext(h)), 0);
    EXPECT_EQ(kbClose(h), 0);
}

// Opens that fail before and after the record exists.
void failSomeOpens(win::HDC screenDc) {
    EXPECT_EQ(kbCreate(6, 0, 0, 0, 0, 0, nullptr), KB_ERR_FAILED);
    EXPECT_EQ(kbOpen(KB_KIND_WINDOW, 0, 0, 0), KB_ERR_FAILED);
    // A window DC that answers no resolution: fails after allocation.
    EXPECT_EQ(kbCreate(KB_KIND_PNG, 0, 0, foreignDc(), 0, 0, nullptr), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_RESOLUTION);
    EXPECT_EQ(kbOpen(KB_KIND_PRINTER, 0, foreignDc(), 0), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_DEVICE);
    EXPECT_EQ(kbCreate(KB_KIND_WINDOW, 0, foreignDc(), asApi(screenDc), 0, 0, nullptr), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_DEVICE);
}

TEST_F(HandleTest, HundredJobsAtOnceAndFailedOpensUseNoSlot) {
    // Forty rounds of five failing opens are 200 failures; none may keep a slot.
    for (int i = 0; i < 40; ++i) failSomeOpens(screenDc);
    EXPECT_EQ(openJobCount(), 0);

    std::vector<int32_t> handles;
    for (int i = 0; i < MAX_JOB_HANDLES; ++i) {
        const int32_t h = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
        ASSERT_GT(h, 0) << "open " << i;
        handles.push_back(h);
    }
    // With the table full both kinds of open fail, and the error is the one for memory.
    EXPECT_EQ(kbOpen(KB_KIND_PRINTER, 0, 0, 0), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_MEMORY);
    EXPECT_EQ(kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, nullptr), KB_ERR_FAILED);
    // A set drops duplicates, so equal sizes mean that all handles differ.
    EXPECT_EQ(std::set<int32_t>(handles.begin(), handles.end()).size(), handles.size());

    // A freed slot is usable again.
    ASSERT_EQ(kbClose(handles.back()), 0);
    handles.pop_back();
    const int32_t again = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
    EXPECT_GT(again, 0);
    handles.push_back(again);
    for (int32_t h : handles) EXPECT_EQ(kbClose(h), 0);
}

} // namespace
