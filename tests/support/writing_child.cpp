/*
 * Forks a child that runs the caller's work under ptrace and kills it as it enters a chosen write
 * into a folder. The parent resumes the child from one system call stop to the next, takes the
 * written descriptor from the call's arguments and looks up its path in /proc. The child stops
 * itself once before the work begins, so that the trace options are in place before its first
 * write.
 */
#include "support/writing_child.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace kbtest {

namespace {

// PTRACE_O_TRACESYSGOOD sets bit 7 in the signal of a system call stop, 5 | 0x80 = 133, which
// tells it from a real SIGTRAP.
constexpr int SYSCALL_STOP = SIGTRAP | 0x80;
// Exit status of a child that could not ask to be traced.
constexpr int NOT_TRACED = 255;

// The descriptor a system call writes to, or -1 when it writes to none.
long writtenDescriptor(const __ptrace_syscall_info &call) {
    switch (call.entry.nr) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_sendfile:
    case SYS_fallocate:
    case SYS_ftruncate: return static_cast<long>(call.entry.args[0]);
    // The source descriptor comes first in this call; the one written to is the third argument.
    case SYS_copy_file_range: return static_cast<long>(call.entry.args[2]);
    default: return -1;
    }
}

bool inFolder(pid_t pid, long fd, const std::string &folder) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    // The added slash keeps siblings out: with folder "/tmp/a", a file in "/tmp/ab" does not
    // match.
    return std::string(target).rfind(folder + "/", 0) == 0;
}

// Whether the stopped child is entering a write into the folder.
bool entersWriteIn(pid_t pid, const std::string &folder) {
    __ptrace_syscall_info call{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0) return false;
    // A call stops the child on entry and again on return; taking entries alone counts a write
    // once.
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY) return false;
    const long fd = writtenDescriptor(call);
    return fd >= 0 && inFolder(pid, fd, folder);
}

} // namespace

KillAtWrite killAtWrite(const std::string &folder, int nth, const std::function<int()> &work,
                        std::chrono::milliseconds limit) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(NOT_TRACED);
        ::raise(SIGSTOP);
        ::_exit(work());
    }
    if (pid < 0) return KillAtWrite::NOT_REACHED;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        const bool untraced = WIFEXITED(status) && WEXITSTATUS(status) == NOT_TRACED;
        return untraced ? KillAtWrite::NO_TRACING : KillAtWrite::NOT_REACHED;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int seen = 0;
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0) break;
        if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
            return KillAtWrite::NOT_REACHED; // it ended
        // Cleared on each round, so that a signal handed on is delivered once and system call
        // stops pass none.
        signal = 0;
        if (WSTOPSIG(status) != SYSCALL_STOP) {
            signal = WSTOPSIG(status); // handed on
            continue;
        }
        if (entersWriteIn(pid, folder) && ++seen == nth) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return KillAtWrite::KILLED;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return KillAtWrite::NOT_REACHED;
}

} // namespace kbtest
