// Runs a piece of a test in a child process and reports what it cost: its
// result, how far its peak resident memory rose above what it started with
// (VmHWM against VmRSS), the largest single block it allocated (seen by the
// sanitizer's allocation hook in the sanitizer build) and the time taken.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (not every compiler ships their
// header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *, size_t),
                                                         void (*onFree)(const volatile void *));
#define KB_CHILD_PEAK_HOOKS 1
#endif

namespace childpeak {

struct Cost {
    bool exited = false;
    int32_t result = 0;
    int64_t peakGrowthKb = 0;
    uint64_t largestBlock = 0; // 0 when the build has no allocation hook
    double seconds = 0;
};

inline int64_t statusKb(const char *field) {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::strtoll(line + n, nullptr, 10);
    std::fclose(f);
    return kb;
}

inline uint64_t &largest() {
    static uint64_t value = 0;
    return value;
}

#ifdef KB_CHILD_PEAK_HOOKS
inline void onMalloc(const volatile void *, size_t size) {
    if (size > largest()) largest() = size;
}
inline void onFree(const volatile void *) {}
#endif

// work() runs in the child; its int32_t result comes back in Cost.
template <class Work> Cost run(Work &&work) {
    Cost cost;
    int fds[2];
    if (::pipe(fds) != 0) return cost;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int64_t rss = statusKb("VmRSS:");
#ifdef KB_CHILD_PEAK_HOOKS
        __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#endif
        Cost c;
        c.result = work();
        c.peakGrowthKb = statusKb("VmHWM:") - rss;
        c.largestBlock = largest();
        c.exited = true;
        if (::write(fds[1], &c, sizeof c) != static_cast<ssize_t>(sizeof c)) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid > 0) {
        if (::read(fds[0], &cost, sizeof cost) != static_cast<ssize_t>(sizeof cost)) cost.exited = false;
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return cost;
}

} // namespace childpeak
