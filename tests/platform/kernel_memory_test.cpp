// The process heap and movable global memory.
#include "platform/win_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace win;

// One block is grown from 100 to 300 bytes and then cut to 10, with 0xAB marking the bytes that
// must survive each HeapReAlloc. The failing calls after it are judged by their null result
// together with the last error.
TEST(KernelMemory, HeapZeroesAndKeepsSizes) {
    HANDLE heap = GetProcessHeap();
    auto *p = static_cast<unsigned char *>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    EXPECT_EQ(HeapSize(heap, 0, p), 100u);
    std::memset(p, 0xAB, 100);
    // Zeroing on a reallocation covers only the added tail: bytes 0 to 99 keep 0xAB while 100 to
    // 299 must read 0. The result replaces p because the block may have moved.
    p = static_cast<unsigned char *>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, p), 300u);
    EXPECT_EQ(p[99], 0xAB);
    for (int i = 100; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    p = static_cast<unsigned char *>(HeapReAlloc(heap, 0, p, 10));
    EXPECT_EQ(HeapSize(heap, 0, p), 10u);
    EXPECT_EQ(p[9], 0xAB);
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    SetLastError(0);
    EXPECT_EQ(HeapAlloc(nullptr, 0, 4), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // No heap can supply SIZE_MAX bytes, so this reaches the out-of-memory path without using up
    // real memory.
    EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(KernelMemory, GlobalMemoryThroughHandles) {
    HGLOBAL g = GlobalAlloc(GHND, 64);
    ASSERT_NE(g, nullptr);
    // The value must fit in 31 bits, so it stays positive when kept in a signed 32-bit integer.
    EXPECT_LT(handleValue(g), 0x80000000u);
    EXPECT_EQ(GlobalSize(g), 64u);
    auto *p = static_cast<unsigned char *>(GlobalLock(g));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    // Seven bytes include the terminator, which the string comparison after the reallocation
    // relies on.
    std::memcpy(p, "global", 7);
    EXPECT_EQ(GlobalLock(g), p); // locks nest
    EXPECT_TRUE(GlobalUnlock(g));
    // The nonzero seed proves that the final unlock itself resets the error. The lock count goes
    // 2, 1, 0, and a further unlock at 0 reports ERROR_NOT_LOCKED.
    SetLastError(99);
    EXPECT_FALSE(GlobalUnlock(g)); // unlocked now: FALSE with no error
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    SetLastError(0);
    EXPECT_FALSE(GlobalUnlock(g));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

    // The count is 0 here, so the block may move. The handle stays the same, but the old pointer
    // is stale and must be fetched again with GlobalLock.
    EXPECT_EQ(GlobalReAlloc(g, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), g);
    EXPECT_EQ(GlobalSize(g), 4096u);
    p = static_cast<unsigned char *>(GlobalLock(g));
    EXPECT_STREQ(reinterpret_cast<char *>(p), "global");
    for (int i = 64; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    // Locked and not allowed to move: growing fails, the block stays.
    EXPECT_EQ(GlobalReAlloc(g, 8192, 0), nullptr);
    EXPECT_EQ(GlobalSize(g), 4096u);
    GlobalUnlock(g);

    EXPECT_EQ(GlobalFree(g), nullptr);
    // Stale: every call fails cleanly; freeing again hands the handle back.
    SetLastError(0);
    EXPECT_EQ(GlobalLock(g), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(g), 0u);
    EXPECT_EQ(GlobalReAlloc(g, 10, GMEM_MOVEABLE), nullptr);
    EXPECT_FALSE(GlobalUnlock(g));
    EXPECT_EQ(GlobalFree(g), g);
    EXPECT_EQ(GlobalLock(handleFromValue<HGLOBAL>(0x04FFFFFF)), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(KernelErrors, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    DWORD seen = 1, after = 0;
    // The new thread must start at ERROR_SUCCESS, not inherit the caller's value. Joining at once
    // makes the captured locals ready to read.
    std::thread([&] {
        seen = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
        after = GetLastError();
    }).join();
    EXPECT_EQ(seen, ERROR_SUCCESS);
    EXPECT_EQ(after, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
