#include "draw/png_export.h"

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include <png.h>

#include "core/export_guard.h"
#include "core/output_file.h"
#include "draw/png_adapter.h"
#include "draw/png_stream.h"
#include "kbrapi101.h"
#include "platform/win.h"

// libpng's own png_init_io, renamed in the static libpng the engine carries.
extern "C" void libpng_stdio_init_io(png_structp png, FILE *stream);

namespace {

// The I/O state of objects that callers attach to a handle, memory or the
// growing block; kept per object and renewed when the same object is set up
// again. libpng gives no hook at destruction, so a state lives as long as
// the process or until its object's address is set up anew.
std::unordered_map<void *, std::unique_ptr<PngStream>> &attachedStreams() {
    static std::unordered_map<void *, std::unique_ptr<PngStream>> streams;
    return streams;
}

void freeStream(PngStream *s) {
    if (s) std::free(s->output);
}

} // namespace

void pngAttachIo(void *object, FILE *stream, void *handle, const void *memory) {
    auto png = static_cast<png_structp>(object);
    if (!png) return;
    auto &streams = attachedStreams();
    auto it = streams.find(object);
    if (it != streams.end()) {
        freeStream(it->second.get());
        streams.erase(it);
    }
    if (stream && !handle && !memory) {
        libpng_stdio_init_io(png, stream);
        return;
    }
    auto s = std::unique_ptr<PngStream>(new (std::nothrow) PngStream{});
    if (!s) png_error(png, "Out of memory");
    // A file handle or memory is something to read; nothing at all is the
    // growing output block. The memory block carries no length: it must hold
    // the whole PNG.
    const bool reading = handle || memory;
    pngInitStream(png, s.get(), reading, stream, static_cast<win::HANDLE>(handle),
                  static_cast<const uint8_t *>(memory), memory ? SIZE_MAX : 0);
    streams[object] = std::move(s);
}

static int32_t savePatternAsPng(const char *path) {
    constexpr int32_t w = PNG_TEST_PICTURE_WIDTH, h = PNG_TEST_PICTURE_HEIGHT;
    constexpr size_t stride = static_cast<size_t>(w) * 3;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> bytes;
    try {
        picture.resize(stride * h);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t *row = picture.data() + static_cast<size_t>(y) * stride;
        const bool greenRow = y < 5 || y >= h - 4;
        for (int32_t x = 0; x < w; ++x) {
            const bool redColumn = x < 5 || x >= w - 4;
            uint8_t *p = row + static_cast<size_t>(x) * 3; // blue, green, red
            if (greenRow) {
                p[0] = 0, p[1] = 255, p[2] = 0;
            } else if (redColumn) {
                p[0] = 0, p[1] = 0, p[2] = 255;
            } else {
                p[0] = 255, p[1] = 0, p[2] = 255;
            }
        }
    }
    // The encoder takes the stored rows last first, as for a bottom-up page.
    void *writer = nullptr, *info = nullptr;
    const int32_t size = pngEncodeDib(&writer, &info, w, h, picture.data());
    if (size <= 0) return 0;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        pngTakeEncoded(writer, info, size, nullptr);
        return 0;
    }
    pngTakeEncoded(writer, info, size, bytes.data());
    // Written as every output file is: put onto the name only when whole.
    return writeWholeFile(path, bytes.data(), bytes.size()) == 0 ? 1 : 0;
}

extern "C" KB_API int32_t SaveBitmapAsPngFile(const char *path) {
    return guardExport(0, 0, [&] { return savePatternAsPng(path); });
}
