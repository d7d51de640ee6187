// Runs a piece of a test (or of a benchmark) in a child process and reports
// what it cost: its result, how far its peak resident memory rose above what
// it started with (VmHWM against VmRSS), the largest single block it
// allocated (seen by the sanitizer's allocation hook in the sanitizer build)
// and the time taken.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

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

// The process's peak resident memory set back to what it holds now; false
// where the system does not allow it.
inline bool resetPeak() {
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool written = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && written;
}

// setup() and then work() run in the child; the peak is taken over work()
// alone, from what the child holds after setup(). work()'s int32_t result
// comes back in Cost.
template <class Setup, class Work> Cost run(Setup &&setup, Work &&work) {
    Cost cost;
    int fds[2];
    if (::pipe(fds) != 0) return cost;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        setup();
        resetPeak();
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

// work() alone in the child.
template <class Work> Cost run(Work &&work) {
    return run([] {}, std::forward<Work>(work));
}

} // namespace childpeak
