/*
 * Runs command lines through a shell pipe and counts pieces of text in what they print, so that a
 * test can judge a tool by both.
 */
#include "shell_command.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace kbtest {

std::string runShell(const std::string &command, int *status) {
    std::string out;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

size_t occurrences(const std::string &text, const std::string &piece) {
    size_t n = 0;
    // The search moves on by one character, so "aa" is found twice in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

} // namespace kbtest
