// Runs a call that might block in a child process under a time limit: its
// result when it answers in time. A child still busy at the limit is killed,
// so a call that hangs fails its test instead of stopping the run.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace childcall {

struct Answer {
    bool answered = false;
    int32_t result = 0;
};

// call() runs in the child and returns an int32_t.
template <class Call> Answer within(std::chrono::milliseconds limit, Call &&call) {
    Answer answer;
    int fds[2];
    if (::pipe(fds) != 0) return answer;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int32_t result = call();
        const bool sent = ::write(fds[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        ::_exit(sent ? 0 : 2);
    }
    ::close(fds[1]);
    if (pid > 0) {
        pollfd ready{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int n = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            n = ::poll(&ready, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        } while (n < 0 && errno == EINTR);
        answer.answered = n == 1 && ::read(fds[0], &answer.result, sizeof answer.result) ==
                                        static_cast<ssize_t>(sizeof answer.result);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(fds[0]);
    return answer;
}

} // namespace childcall
