// Shell commands of the tests: the tools that check what the engine wrote.
#pragma once

#include <string>

namespace kbtest {

// Runs a shell command; its standard output and error, and its exit code in
// `status` (-1 when it did not exit normally).
std::string runShell(const std::string &command, int *status = nullptr);

// How many times `piece` stands in a tool's output, overlaps counted.
size_t occurrences(const std::string &text, const std::string &piece);

} // namespace kbtest
