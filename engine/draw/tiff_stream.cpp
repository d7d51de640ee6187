// The client procedures behind tiffOpenStream: a file handle, a memory block
// read in place, or a growing output block.
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <tiffio.h>

#include "draw/tiff_adapter.h"
#include "draw/tiff_format.h"

using namespace win;

namespace {

// Lets libtiff read and write through a Windows file handle, a caller's memory block or a growing
// vector, using one small state record passed to each client procedure. tiffOpenStream fills that
// record and hands it to TIFFClientOpen; libtiff then calls the read, write, seek and size
// procedures, which pick the file when the handle is set and a memory block otherwise. Memory
// streams share one position, moved by all but the size procedure. Output must be copied or taken
// before tiffClose, because closing frees the vector and the record.
struct TiffStream {
    HANDLE file;
    const uint8_t *input;
    uint64_t inputSize;
    bool memoryOutput;
    std::vector<uint8_t> *output; // memory output: the bytes written so far
    uint64_t position;
};

// A request can be wider than the DWORD count of ReadFile and WriteFile, so it is cut up: 5 GiB
// goes as 2^31, 2^31 and 2^30 bytes.
constexpr DWORD FILE_PIECE = 0x80000000u; // 2^31 bytes per ReadFile/WriteFile

tmsize_t tiffStreamRead(thandle_t h, void *buf, tmsize_t count) {
    auto *s = static_cast<TiffStream *>(h);
    if (count <= 0) return 0;
    if (s->file) {
        uint64_t total = 0;
        while (total < static_cast<uint64_t>(count)) {
            uint64_t left = static_cast<uint64_t>(count) - total;
            DWORD piece = left > FILE_PIECE ? FILE_PIECE : static_cast<DWORD>(left);
            DWORD got = 0;
            if (!ReadFile(s->file, static_cast<uint8_t *>(buf) + total, piece, &got, nullptr)) return 0;
            total += got;
            // A short piece means the end of the file, so the bytes gathered so far are returned
            // as a short count.
            if (got < piece) break;
        }
        return static_cast<tmsize_t>(total);
    }
    const uint8_t *block = s->memoryOutput ? s->output->data() : s->input;
    uint64_t size = s->memoryOutput ? s->output->size() : s->inputSize;
    // A seek may leave the position past the end; testing it here keeps the subtraction below from
    // wrapping round.
    if (!block || s->position >= size) return 0;
    uint64_t n = size - s->position;
    if (n > static_cast<uint64_t>(count)) n = static_cast<uint64_t>(count);
    std::memcpy(buf, block + s->position, n);
    s->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t tiffStreamWrite(thandle_t h, void *buf, tmsize_t count) {
    auto *s = static_cast<TiffStream *>(h);
    if (count <= 0) return 0;
    if (s->memoryOutput) {
        // Bytes skipped by a seek past the end read as zeros.
        uint64_t end = s->position + static_cast<uint64_t>(count);
        try {
            // Grows only when the write passes the end, so going back to patch earlier bytes keeps
            // the size. With 100 bytes held, 10 bytes written at position 120 resize the vector to
            // 130 and leave 100 to 119 zero.
            if (end > s->output->size()) s->output->resize(static_cast<size_t>(end));
        } catch (const std::exception &) {
            // No exception may leave through libtiff's C code, so failed growth becomes a count of
            // 0 with the position unmoved.
            return 0;
        }
        std::memcpy(s->output->data() + s->position, buf, static_cast<size_t>(count));
        s->position = end;
        return count;
    }
    // A stream over a caller's input block has no file and no output vector, so writing to it is
    // refused here.
    if (!s->file) return 0;
    uint64_t total = 0;
    while (total < static_cast<uint64_t>(count)) {
        uint64_t left = static_cast<uint64_t>(count) - total;
        DWORD piece = left > FILE_PIECE ? FILE_PIECE : static_cast<DWORD>(left);
        DWORD put = 0;
        if (!WriteFile(s->file, static_cast<uint8_t *>(buf) + total, piece, &put, nullptr)) return 0;
        total += put;
        if (put < piece) break;
    }
    return static_cast<tmsize_t>(total);
}

toff_t tiffStreamSeek(thandle_t h, toff_t offset, int whence) {
    auto *s = static_cast<TiffStream *>(h);
    if (s->file) {
        LONG high = static_cast<LONG>(offset >> 32);
        DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
        // 0xFFFFFFFF is also a valid low half of a position, so only the last error tells failure
        // from success; it is cleared first so that an old error is not mistaken for a new one.
        SetLastError(ERROR_SUCCESS);
        DWORD low = SetFilePointer(s->file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, method);
        if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return 0;
        return (static_cast<toff_t>(static_cast<DWORD>(high)) << 32) | low;
    }
    uint64_t size = s->memoryOutput ? s->output->size() : s->inputSize;
    // toff_t is unsigned, so a backward seek arrives as a huge value and is read as signed again.
    // From base 100, -30 gives 70, while -101 is refused and leaves the position alone.
    int64_t off = static_cast<int64_t>(offset);
    uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? size : 0;
    if (off < 0 && static_cast<uint64_t>(-off) > base) return static_cast<toff_t>(-1);
    s->position = base + off;
    return s->position;
}

int tiffStreamClose(thandle_t h) {
    auto *s = static_cast<TiffStream *>(h);
    int r = 0;
    if (s->file && !CloseHandle(s->file)) r = -1;
    // The vector came from new and the record from calloc, so each is released its own way; for
    // file and input streams the vector pointer is null and delete does nothing.
    delete s->output;
    std::free(s);
    return r;
}

toff_t tiffStreamSize(thandle_t h) {
    auto *s = static_cast<TiffStream *>(h);
    if (s->file) {
        DWORD high = 0;
        DWORD low = GetFileSize(s->file, &high);
        return (static_cast<toff_t>(high) << 32) | low;
    }
    return s->memoryOutput ? s->output->size() : s->inputSize;
}

// Files are read through ReadFile; a mapping is never offered.
int tiffStreamMap(thandle_t, void **, toff_t *) { return 0; }
void tiffStreamUnmap(thandle_t, void *, toff_t) {}

// Swallows libtiff's messages, leaving return values as the only sign of failure. The handlers are
// global to the process, so this also silences other users of libtiff.
void tiffQuiet(const char *, const char *, va_list) {}

} // namespace

TIFF *tiffOpenStream(const char *name, const void *memory, size_t size, const char *mode) {
    TIFFSetErrorHandler(tiffQuiet);
    TIFFSetWarningHandler(tiffQuiet);
    if (!mode) return nullptr;
    // Zeroed memory leaves the handle and both pointers null, and the procedures tell the kinds of
    // stream apart by what is set afterwards.
    auto *s = static_cast<TiffStream *>(std::calloc(1, sizeof(TiffStream)));
    if (!s) return nullptr;
    if (name) {
        DWORD access = mode[0] == 'r' ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        // Reading needs an existing file, 'a' keeps the contents or creates the file, and other
        // modes start it empty.
        DWORD disposition = mode[0] == 'r' ? OPEN_EXISTING : mode[0] == 'a' ? OPEN_ALWAYS : CREATE_ALWAYS;
        DWORD attribute = mode[0] == 'r' ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
        s->file = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, attribute,
                              nullptr);
        if (s->file == INVALID_HANDLE_VALUE) {
            std::free(s);
            return nullptr;
        }
    } else if (memory) {
        // The block is not copied, so the caller must keep it alive and unchanged until tiffClose.
        s->input = static_cast<const uint8_t *>(memory);
        s->inputSize = size;
    } else if (mode[0] == 'w') {
        s->memoryOutput = true;
        s->output = new (std::nothrow) std::vector<uint8_t>;
        if (!s->output) {
            std::free(s);
            return nullptr;
        }
    } else {
        std::free(s);
        return nullptr;
    }
    std::string m(mode);
    if (m.find('m') == std::string::npos) m += 'm'; // no mapping: the map procedure offers none
    TIFF *tif = TIFFClientOpen(name ? name : TIFF_MEMORY_NAME, m.c_str(), s, tiffStreamRead, tiffStreamWrite,
                               tiffStreamSeek, tiffStreamClose, tiffStreamSize, tiffStreamMap, tiffStreamUnmap);
    // When the open fails libtiff does not call the close procedure, so everything acquired above
    // is released here.
    if (!tif) {
        if (s->file) CloseHandle(s->file);
        delete s->output;
        std::free(s);
    }
    return tif;
}

// Counts the bytes libtiff has already passed to tiffStreamWrite; files and input blocks give 0.
// Callers can size the destination of tiffCopyOutput with it.
uint64_t tiffOutputSize(TIFF *tif) {
    auto *s = static_cast<TiffStream *>(TIFFClientdata(tif));
    return s && s->output ? s->output->size() : 0;
}

// The destination must have room for tiffOutputSize bytes, as no length is passed to check
// against.
int tiffCopyOutput(TIFF *tif, void *dest) {
    auto *s = static_cast<TiffStream *>(TIFFClientdata(tif));
    if (s && s->output && dest && !s->output->empty()) std::memcpy(dest, s->output->data(), s->output->size());
    return 0;
}

void tiffTakeOutput(TIFF *tif, std::vector<uint8_t> *dest) {
    auto *s = static_cast<TiffStream *>(TIFFClientdata(tif));
    dest->clear();
    if (!s || !s->output) return;
    // Swapping hands over the bytes without copying and leaves the stream with the emptied vector,
    // so the position returns to 0 to match.
    dest->swap(*s->output);
    s->position = 0;
}

void tiffClose(TIFF *tif) {
    if (tif) TIFFClose(tif);
}
