// Writing a finished output (PDF, TIFF, page images) to the file the caller
// named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Creates or replaces the file and writes all bytes; 0, or -1 when the file
// cannot be created or the write falls short, with what was written removed.
int32_t writeWholeFile(const char *name, const uint8_t *bytes, size_t size);
// The same for a file made piece by piece: `produce` hands every piece to the
// writer it is given and returns false when it cannot go on (or the writer
// refused a piece). Pieces are gathered into large writes.
using FilePieceWriter = std::function<bool(const uint8_t *, size_t)>;
int32_t writeFilePieces(const char *name, const std::function<bool(const FilePieceWriter &)> &produce);
// A file whose writing failed goes, so no cut copy is taken for the output.
void removePartialFile(const char *name);
// Size of the named file opened read-only; -1 when it cannot be opened or
// its size does not fit the int result.
int fileSizeByName(const char *name);
