// Clocks, FILETIME arithmetic, the reported system version and the error mode.
#include "platform/win_kernel.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sched.h>

namespace win {

namespace {

// FILETIME counts 100 ns intervals since 1601-01-01 UTC.
constexpr int64_t TICKS_PER_SECOND = 10000000;
// 369 years with 89 leap days are 134774 days, times 86400 seconds.
constexpr int64_t SECONDS_1601_TO_1970 = 11644473600LL;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, which puts the leap day at the very end: January and
    // February belong to the year before.
    y -= m <= 2;
    // Division rounds toward zero, so negative years are shifted first to round down; `yoe` then
    // stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * month + 2) / 5 gives the days before a month counted from March: 0, 31, 61 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, so era is 4, yoe 369, doy 306 and doe 135080. 4 * 146097 +
    // 135080 - 719468 is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. Day 0 has doe 135080, and (135080 - 92 + 3 -
    // 0) / 365 gives 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula above: doy 306 gives mp 10, which is January, and d 1. The year
    // then moves on from 1969 to 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool leapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(unsigned y, unsigned m) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `m` must be 1 to 12, as it indexes the table.
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

uint64_t toTicks(const FILETIME &ft) {
    // Widened before the shift, since a 32-bit value cannot be shifted by 32.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME fromTicks(uint64_t t) {
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

// struct tm counts years from 1900 and months from 0. Nanoseconds are cut, not rounded, so
// milliseconds never reach 1000.
void fillSystemTime(const struct tm &tm, long nanoseconds, SYSTEMTIME *out) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec); // no leap seconds
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

std::atomic<UINT> errorMode{0};

} // namespace

DWORD GetTickCount() {
    struct timespec ts;
    // The monotonic clock does not jump when someone sets the system time, so differences between
    // two calls stay usable.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms); // wraps after 49.7 days, as callers expect
}

void GetLocalTime(SYSTEMTIME *out) {
    if (!out) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    fillSystemTime(tm, ts.tv_nsec, out);
}

void GetSystemTime(SYSTEMTIME *out) {
    if (!out) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    gmtime_r(&ts.tv_sec, &tm);
    fillSystemTime(tm, ts.tv_nsec, out);
}

void GetSystemTimeAsFileTime(FILETIME *out) {
    if (!out) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    int64_t ticks = (static_cast<int64_t>(ts.tv_sec) + SECONDS_1601_TO_1970) * TICKS_PER_SECOND +
                    ts.tv_nsec / 100;
    *out = fromTicks(static_cast<uint64_t>(ticks));
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *in, FILETIME *out) {
    // The month is tested before the day because daysInMonth relies on it. wDayOfWeek is not
    // looked at. The upper year keeps the tick count below 2^63, so FileTimeToSystemTime accepts
    // every result.
    if (!in || !out || in->wYear < 1601 || in->wYear > 30827 || in->wMonth < 1 || in->wMonth > 12 ||
        in->wDay < 1 || in->wDay > daysInMonth(in->wYear, in->wMonth) || in->wHour > 23 || in->wMinute > 59 ||
        in->wSecond > 59 || in->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = daysFromCivil(in->wYear, in->wMonth, in->wDay) - daysFromCivil(1601, 1, 1);
    int64_t seconds = days * 86400 + in->wHour * 3600 + in->wMinute * 60 + in->wSecond;
    *out = fromTicks(
        static_cast<uint64_t>(seconds * TICKS_PER_SECOND + static_cast<int64_t>(in->wMilliseconds) * 10000));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *in, SYSTEMTIME *out) {
    // With the top bit set the count would be negative as a signed number, so it is refused.
    if (!in || !out || (in->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t ticks = toTicks(*in);
    int64_t seconds = static_cast<int64_t>(ticks / TICKS_PER_SECOND);
    // Day 0 of FILETIME is day -134774 counted from 1970, the origin civilFromDays needs.
    int64_t days = seconds / 86400 + daysFromCivil(1601, 1, 1);
    int64_t rest = seconds % 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    out->wYear = static_cast<WORD>(y);
    out->wMonth = static_cast<WORD>(m);
    out->wDay = static_cast<WORD>(d);
    // days % 7 may be as low as -6, and adding 11 (7 + 4) keeps the sum positive. Day -134774
    // leaves -3, so 8 % 7 gives 1, a Monday.
    out->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    out->wHour = static_cast<WORD>(rest / 3600);
    out->wMinute = static_cast<WORD>(rest / 60 % 60);
    out->wSecond = static_cast<WORD>(rest % 60);
    out->wMilliseconds = static_cast<WORD>(ticks % TICKS_PER_SECOND / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME *in, FILETIME *out) {
    if (!in || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Like the home system, the current offset from UTC applies to any date.
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    int64_t ticks = static_cast<int64_t>(toTicks(*in)) + static_cast<int64_t>(tm.tm_gmtoff) * TICKS_PER_SECOND;
    // West of Greenwich, a time in the first hours of 1601 would fall before the count begins.
    if (ticks < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *out = fromTicks(static_cast<uint64_t>(ticks));
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        // Each wake, after an hour or by a signal, just starts another sleep, so this never
        // returns.
        for (;;) {
            struct timespec ts {
                3600, 0
            };
            nanosleep(&ts, nullptr);
        }
    }
    struct timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted nanosleep writes the time left back into ts, so a signal neither shortens the
    // sleep nor starts it over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

BOOL GetVersionExA(OSVERSIONINFOA *info) {
    // The caller must fill in the size beforehand. A larger structure is accepted too, but only
    // the fields below are written.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

// Stores the mode and returns the one before in a single atomic step, so threads that call at once
// each get the value they replaced.
UINT SetErrorMode(UINT mode) { return errorMode.exchange(mode); }

} // namespace win
