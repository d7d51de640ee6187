/*
 * Connects libpng to a handle, a memory block or a stdio stream. pngInitStream fills a PngStream
 * and registers the callbacks, which get it back as libpng's I/O pointer, so it must outlive them.
 * Reads try the handle first, then memory, then the stream; writes go to the stream if there is
 * one, otherwise to a growing block. Failures leave through png_error, which does not return.
 */
#include "draw/png_stream.h"

#include <cstdlib>
#include <cstring>

using namespace win;

// libpng's default message handlers print here: the static libpng inside the
// engine names this in place of the C library's stderr, whose direct data
// reference a shared library cannot carry.
extern "C" {
FILE *libpng_stderr_stream = stderr;
}

namespace {

void pngStreamRead(png_structp png, png_bytep buffer, size_t count) {
    auto *s = static_cast<PngStream *>(png_get_io_ptr(png));
    if (s->handle) {
        DWORD got = 0;
        if (count > 0xFFFFFFFFu || !ReadFile(s->handle, buffer, static_cast<DWORD>(count), &got, nullptr))
            got = 0;
        if (got < count) png_error(png, "Read Error");
    } else if (s->memory) {
        // The offset is tested first: a 5-byte block starts with readOffset 8, and 5 - 8 would
        // wrap to a huge size_t.
        if (s->readOffset > s->memorySize || count > s->memorySize - s->readOffset)
            png_error(png, "Read Error");
        std::memcpy(buffer, s->memory + s->readOffset, count);
        s->readOffset += count;
    } else {
        if (!s->stream || std::fread(buffer, 1, count, s->stream) < count) png_error(png, "Read Error");
    }
}

void pngStreamWrite(png_structp png, png_bytep buffer, size_t count) {
    auto *s = static_cast<PngStream *>(png_get_io_ptr(png));
    if (s->stream) {
        if (std::fwrite(buffer, 1, count, s->stream) < count) png_error(png, "Write Error");
        return;
    }
    size_t need = static_cast<size_t>(s->outputCount) + count;
    if (need > 0x7FFFFFFFu) png_error(png, "Write Error");
    if (need > s->outputCapacity) {
        size_t cap = s->outputCapacity ? s->outputCapacity * 2 : 4096;
        while (cap < need) cap *= 2;
        // A failed realloc leaves the old block allocated, so s->output keeps pointing to it until
        // the new one is known to exist. With capacity 4096 and 9000 bytes needed, cap is 16384
        // here.
        auto *grown = static_cast<uint8_t *>(std::realloc(s->output, cap));
        if (!grown) png_error(png, "Write Error");
        s->output = grown;
        s->outputCapacity = cap;
    }
    std::memcpy(s->output + s->outputCount, buffer, count);
    s->outputCount = static_cast<uint32_t>(need);
}

// Given a null flush function, libpng would install its own, which treats the I/O pointer as a
// FILE.
void pngStreamFlush(png_structp) {}

} // namespace

// output and outputCapacity are left alone: before the first write to memory they must be null and
// zero, or describe a block realloc can grow.
void pngInitStream(png_structp png, PngStream *s, bool reading, FILE *stream, HANDLE handle,
                   const uint8_t *memory, size_t memorySize) {
    s->stream = stream;
    s->handle = handle;
    s->memory = memory;
    s->memorySize = memory ? memorySize : 0;
    s->outputCount = 0;
    s->readOffset = PNG_SIGNATURE_BYTES;
    if (reading) png_set_read_fn(png, s, pngStreamRead);
    else png_set_write_fn(png, s, pngStreamWrite, pngStreamFlush);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (reading) {
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
#endif
}

void pngSilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngSilentWarning(png_structp, png_const_charp) {}
