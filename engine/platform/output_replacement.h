// Output files put in place whole: the bytes go to a new file in the
// output's folder, which is flushed and put onto the output's name only once
// it is complete. The name therefore holds the earlier file or the whole new
// one, never a cut one, also when the process dies mid-write; a symbolic
// link at the name is replaced by the new file, never written through.
// Where the file system allows, the new file has no name at all until it is
// complete, so a process killed mid-write leaves nothing behind; elsewhere
// it is a hidden file beside the name (".<name>.<16 hex digits>.tmp").
// Only engine/platform includes this; the engine reaches it through
// CreateOutputFileA, CommitOutputFile and CreateScratchFileA.
#pragma once

#include <string>

namespace win {

struct OutputReplacement {
    std::string target;       // the output's name, Linux form
    std::string temp;         // the new file's own name; empty while it has none
    int fd = -1;              // open for reading and writing; the caller closes it
    bool pending = false;     // opened, neither committed nor discarded
    bool privateFile = false; // a private file at a new name (openPrivateFile)
};

// Opens the new file for `target`, created exclusively in the target's
// folder. A target that exists and is not a regular file, nor a symbolic
// link to one (a folder, a device, a FIFO, a socket, a dangling link), or is
// a file the caller may not write, or is a name another user owns in a
// folder with the sticky bit that others may write (unless that user owns
// the folder), is refused with EACCES without being opened. False with errno
// set.
bool openReplacement(const std::string &target, OutputReplacement &out);
// Opens a private file (mode 0600) for the new name `name`, where no file
// may be: a file without a name in its folder where the file system allows,
// which never gets one (commitReplacement leaves it so, and only the
// descriptor reaches it), else the file `name` itself, created exclusively.
// False with errno set.
bool openPrivateFile(const std::string &name, OutputReplacement &out);
// Flushes the new file to disk and puts it onto the target: a replaced file
// leaves it its permission bits, and its group where the caller may give
// it; a new name gets 0666 less the umask. False with errno set and the new
// file removed; the descriptor stays open either way.
bool commitReplacement(OutputReplacement &r);
// Removes the new file; the target is left as it was.
void discardReplacement(OutputReplacement &r);

// A private scratch file for reading and writing in the folder of
// `besideName`, reached only through the descriptor returned: without a
// name where the file system allows, else created exclusively under a
// random name and unlinked at once. -1 with errno set.
int openScratchFile(const std::string &besideName);

} // namespace win
