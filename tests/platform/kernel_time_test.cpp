// Clocks, FILETIME conversions, the reported version and the error mode.
#include "platform/win_kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace win;

// Checks calendar times against fixed tick counts, the system clock and a forced time zone, then
// the version and error mode the platform layer reports. A FILETIME is joined into one 64-bit
// count of 100 ns steps since 1601 wherever arithmetic is needed, its high half shifted up by 32
// bits. The tests share no fixture, so the zone test puts TZ back by itself.
TEST(KernelTime, FileTimeConversions) {
    const struct {
        SYSTEMTIME st;
        uint64_t ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ull},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
        {{2026, 12, 5, 18, 23, 59, 59, 999}, 134421119999990000ull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.st.wYear);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
    const SYSTEMTIME bad[] = {{2001, 2, 0, 29, 0, 0, 0, 0},
                              {2000, 13, 0, 1, 0, 0, 0, 0},
                              {1600, 12, 0, 31, 0, 0, 0, 0},
                              {2000, 1, 0, 1, 24, 0, 0, 0}};
    for (const auto &st : bad) {
        FILETIME ft;
        // Cleared first, so a code left by an earlier call cannot satisfy the check below.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(KernelTime, ClocksAgreeWithTheSystem) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Ten million ticks make a second, and 1970 lies 11644473600 seconds after 1601: the
    // 116444736000000000 ticks of the table above would give 0 here.
    int64_t unixSeconds = static_cast<int64_t>(ticks / 10000000) - 11644473600LL;
    EXPECT_LE(std::llabs(unixSeconds - static_cast<int64_t>(time(nullptr))), 2);

    SYSTEMTIME utc;
    GetSystemTime(&utc);
    time_t now = time(nullptr);
    struct tm tm;
    gmtime_r(&now, &tm);
    EXPECT_EQ(utc.wYear, tm.tm_year + 1900);
    EXPECT_EQ(utc.wDayOfWeek, tm.tm_wday);

    DWORD a = GetTickCount();
    Sleep(30);
    DWORD b = GetTickCount();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 5 is 21.
    EXPECT_GE(b - a, 25u);
    EXPECT_LT(b - a, 2000u);
}

TEST(KernelTime, LocalFileTimeUsesTheZoneOffset) {
    const char *old = getenv("TZ");
    // Copied, because setenv may invalidate what getenv returned; afterwards old serves only as a
    // null test.
    std::string saved = old ? old : "";
    // POSIX counts the offset westward, so -9 puts local time nine hours ahead of UTC, which is
    // 324000000000 ticks.
    setenv("TZ", "JST-9", 1);
    tzset();
    FILETIME utc{0, 0x01000000}, local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    uint64_t a = (static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    uint64_t b = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    EXPECT_EQ(b - a, 9ull * 3600 * 10000000);
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(KernelTime, VersionAndErrorMode) {
    OSVERSIONINFOA info{};
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(&info)); // the size field must be filled in
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);

    UINT before = SetErrorMode(SEM_FAILCRITICALERRORS);
    // The call returns the mode it replaces, so this both reads back the value just set and
    // restores the old one.
    EXPECT_EQ(SetErrorMode(before), SEM_FAILCRITICALERRORS);
}
