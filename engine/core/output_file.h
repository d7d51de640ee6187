// Writing a finished output (PDF, TIFF, page images, collections, kept
// recordings, captured printer output) to the file the caller named. The
// bytes go to a new file beside the name, put in place only once complete
// and flushed, so a write that fails (or a process that dies) leaves the
// file that had the name as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/win_types.h"

// Ends a file made by CreateOutputFileA: put in place when everything was
// `written` (0), else closed, which removes it (-1); -1 too when it cannot
// be put in place.
int32_t finishFile(win::HANDLE f, bool written);
// Creates or replaces the file with all bytes; 0, or -1 when the file
// cannot be made, the write falls short or the name is not a regular file
// (a folder, a device, a FIFO), with nothing left beside the name.
int32_t writeWholeFile(const char *name, const uint8_t *bytes, size_t size);
// The same for a file made piece by piece: `produce` hands every piece to the
// writer it is given and returns false when it cannot go on (or the writer
// refused a piece). Pieces are gathered into large writes.
using FilePieceWriter = std::function<bool(const uint8_t *, size_t)>;
int32_t writeFilePieces(const char *name, const std::function<bool(const FilePieceWriter &)> &produce);
// Exactly `size` bytes from the file's position into `data`; false when the
// read fails or falls short.
bool readAll(win::HANDLE file, void *data, size_t size);
// Exactly `size` bytes from the file's position handed to `to`, 1 MiB at a
// time; false when a read falls short or `to` refuses a block. Made for a
// writeFilePieces producer, which also ends the write when the block finds
// no memory.
bool copyBytes(win::HANDLE from, const FilePieceWriter &to, int64_t size);
// Size of the named file opened read-only; -1 when it cannot be opened or
// its size does not fit the int result.
int fileSizeByName(const char *name);
