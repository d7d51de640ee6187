// A child process stopped in the middle of writing a file: traced, and
// killed on entering its n-th write into a given folder, to a file of a name
// or of none (a file made without a name shows as "<folder>/#<inode>").
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace kbtest {

enum class KillAtWrite {
    KILLED,      // killed entering that write
    NOT_REACHED, // it ended by itself, or did not get that far in time
    NO_TRACING,  // this system lets no process trace its child
};

// Runs `work` in a child, which should go on writing into `folder` (spelt
// as the kernel spells it: no links in it) until it is killed, and kills it
// with SIGKILL as it enters its `nth` write there (from 1), before that
// write has written anything.
KillAtWrite killAtWrite(const std::string &folder, int nth, const std::function<int()> &work,
                        std::chrono::milliseconds limit = std::chrono::seconds(120));

} // namespace kbtest
