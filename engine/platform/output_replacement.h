// Output files put in place whole: the bytes go to a new file in the
// output's folder, which is flushed and put onto the output's name only once
// it is complete. The name therefore holds the earlier file or the whole new
// one, never a cut one, also when the process dies mid-write; a symbolic
// link at the name is replaced by the new file, never written through.
// Where the file system allows, the new file has no name at all until it is
// complete, so a process killed mid-write leaves nothing behind; elsewhere
// it lies in a private folder beside the name (".<name>.<16 hex digits>.tmp",
// mode 0700), where nobody else can reach, swap or replace it. What is put
// onto the name is therefore always the file the caller made.
// Only engine/platform includes this; the engine reaches it through
// CreateOutputFileA, CommitOutputFile and CreateScratchFileA.
#pragma once

#include <string>

namespace win {

struct OutputReplacement {
    std::string target;       // the output's name, Linux form
    std::string temp;         // the new file's own name (in `folder`, if any); empty while it has none
    std::string folder;       // the private folder beside the target holding the new file, if any
    int folderFd = -1;        // that folder, open; commit and discard close it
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
// Flushes the new file to disk and puts it onto the target: a regular file
// of the caller's own at the name itself (not reached through a link)
// leaves it its permission bits, and its group where the caller may give
// it; anything else, or a new name, leaves it 0666 less the umask. False
// with errno set and the new file removed; the descriptor stays open either
// way.
bool commitReplacement(OutputReplacement &r);
// Removes the new file; the target is left as it was.
void discardReplacement(OutputReplacement &r);
// Called once the caller has closed the descriptor, after a commit, a
// discard or neither: the private folder goes if it is still there (a file
// system may keep a removed file that is open in it until it is closed).
void releaseReplacement(OutputReplacement &r);

// A private scratch file for reading and writing in the folder of
// `besideName`, reached only through `out.fd`: without a name where the
// file system allows, else made in a private folder beside the name and
// removed from it at once. The caller closes the descriptor, then calls
// releaseReplacement. False with errno set and `out` empty.
bool openScratchFile(const std::string &besideName, OutputReplacement &out);

} // namespace win
