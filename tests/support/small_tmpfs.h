// Running a piece of a test on a small file system of its own: a tmpfs
// mounted in a child process's private mount namespace (through a user
// namespace when the run is not root), which can be filled to the brim;
// what a file system can do; a child that has no /proc; and a FUSE folder.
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

// Exit status of the child when it could not leave /proc behind.
constexpr int NO_PRIVATE_MOUNTS = 254;
// Runs `body` in a child process without /proc (in a mount namespace of its
// own), where a file without a name cannot be linked into a folder
// afterwards, so that new output files take their names in the folder as on
// a file system without unnamed files (FUSE, NFS). Body's result (0-253), NO_PRIVATE_MOUNTS, or
// 255 when the child died.
int withoutProc(const std::function<int()> &body);
// Runs `body` in a child process with `folder` (an existing folder) made a
// FUSE file system of its own (bindfs over itself, new files owned by their
// makers), which has no unnamed files and takes every call through another
// process, as a network file system is slow to answer. Body's result
// (0-253), NO_PRIVATE_MOUNTS when no such mount can be made here, or 255
// when the child died.
int onFuse(const std::string &folder, const std::function<int()> &body);

} // namespace kbtest
