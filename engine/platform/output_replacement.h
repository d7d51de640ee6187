// Output files put in place whole: the bytes go to a new file beside the
// output's name, which is flushed and renamed onto the name only once it is
// complete. The name therefore holds the earlier file or the whole new one,
// never a cut one, also when the process dies mid-write; a symbolic link at
// the name is replaced by the new file, never written through. Only
// engine/platform includes this; the engine reaches it through
// CreateOutputFileA and CommitOutputFile.
#pragma once

#include <string>

namespace win {

struct OutputReplacement {
    std::string target; // the output's name, Linux form
    std::string temp;   // the new file beside it; empty once committed or discarded
    int fd = -1;        // open for reading and writing; the caller closes it
};

// Opens the new file for `target`: created exclusively under a random name
// in the target's folder, mode 0666 less the umask, or 0600 for a private
// file. A target that exists and is not a regular file, nor a symbolic link
// to one (a folder, a device, a FIFO, a socket, a dangling link), or is a
// file the caller may not write, is refused with EACCES without being
// opened. False with errno set.
bool openReplacement(const std::string &target, bool privateFile, OutputReplacement &out);
// Flushes the new file to disk and renames it onto the target. False with
// errno set and the new file removed; the descriptor stays open either way.
bool commitReplacement(OutputReplacement &r);
// Removes the new file; the target is left as it was.
void discardReplacement(OutputReplacement &r);

} // namespace win
