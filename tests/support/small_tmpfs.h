// Running a piece of a test on a small file system of its own: a tmpfs
// mounted in a child process's private mount namespace (through a user
// namespace when the run is not root), which can be filled to the brim; and
// what a file system can do.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kbtest {

// Exit status of the child when no tmpfs could be mounted: the test skips.
constexpr int NO_SMALL_TMPFS = 252;
// Exit status of a child that died.
constexpr int SMALL_TMPFS_CHILD_DIED = 253;

// Mounts a tmpfs of `bytes` on the existing folder `folder` in a child
// process and runs `body` there; body's result (0-251), or one of the two
// statuses above. Nothing outside the child sees the mount.
int inSmallTmpfs(const std::string &folder, size_t bytes, const std::function<int()> &body);

// Fills the file system holding `file` until not one more byte fits, by
// writing `file`; its size, or -1 when it could not be made.
long long fillFileSystem(const std::string &file);

// Whether the file system holding the folder makes files without a name
// (O_TMPFILE), as tmpfs and ext4 do.
bool makesUnnamedFiles(const std::string &folder);

} // namespace kbtest
