// Running a piece of a test as another user: "nobody", from a root run.
#pragma once

#include <sys/types.h>

#include <functional>

namespace kbtest {

// The uid and gid of "nobody", or false when this run cannot become it.
bool nobody(uid_t &uid, gid_t &gid);
// This process becomes uid:gid (a forked child, for good); false when it
// cannot.
bool becomeUser(uid_t uid, gid_t gid);
// Runs body as uid:gid in a child process; its result (0-255) is the exit
// status, 250 when the child could not become that user, 251 when it died.
int asUser(uid_t uid, gid_t gid, const std::function<int()> &body);

} // namespace kbtest
