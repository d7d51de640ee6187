/*
 * Builds GDI pattern brushes from the built-in textures. makeTextureBrush fetches the stored
 * bitmap file, unpacks it if needed, checks it against the layout its fill code implies, recolours
 * its colour table and has resizeDib scale it to a 24-bit tile for the brush. Recolouring has to
 * come before scaling, because a 24-bit tile no longer has a colour table. createTextureBrush is
 * the short way for two-colour textures, with the tile side worked out from the job's resolution
 * and zoom.
 */
#include "draw/texture_brush.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byte_packing.h"
#include "core/fill_codes.h"
#include "core/job_table.h"
#include "core/packing_format.h"
#include "draw/builtin_textures.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "draw/texture_colours.h"
#include "platform/win.h"

namespace {

constexpr int32_t BMP_FILE_HEADER = 14;
constexpr int32_t INFO_HEADER = 40;
constexpr int32_t MAX_TILE_SIDE = 4096; // 48 MB of 24-bit tile at most

// DIB rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, which take 32
// bytes.
int32_t rowBytes(int32_t width, int32_t bits) { return ((width * bits + 31) / 32) * 4; }

} // namespace

int32_t textureSide(int32_t tile, int32_t dpi, int32_t zoom) {
    // A texture pixel counts as 1/96 inch at zoom 100. A tile of 32 at 600 dpi and zoom 50 gives
    // 960000 / 96 / 100 = 100 dots. The lower bound of 1 keeps a tiny zoom from giving an empty
    // tile.
    const int64_t side = (int64_t{tile} * dpi * zoom / 96) / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(side, 1, MAX_TILE_SIDE));
}

int32_t resizeDib(int32_t handle, int32_t colourCount, const uint8_t *source, uint8_t *destination,
                  int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                  int32_t destSize, int32_t sourceSize) {
    JobContext *job = liveJob(handle);
    if (!job || !source || !destination) return -2;
    if (sourceWidth == destWidth && sourceHeight == destHeight) {
        // This copies the header too, so the destination takes on the source's bit depth and
        // colour table in place of the prepared 24-bit header.
        std::memcpy(destination, source, static_cast<size_t>(std::min(sourceSize, destSize)));
        return 0;
    }
    win::HDC memory = win::CreateCompatibleDC(job->outputDc);
    if (!memory) return -2;
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(job->outputDc, destWidth, destHeight);
    if (!bitmap) {
        win::DeleteDC(memory);
        return 0;
    }
    win::HGDIOBJ old = win::SelectObject(memory, bitmap);
    win::SetStretchBltMode(memory, win::HALFTONE);
    const auto *sourceInfo = reinterpret_cast<const win::BITMAPINFO *>(source);
    win::StretchDIBits(memory, 0, 0, destWidth, destHeight, 0, 0, sourceWidth, sourceHeight,
                       source + INFO_HEADER + colourCount * 4, sourceInfo, win::DIB_RGB_COLORS, win::SRCCOPY);
    // GetDIBits needs a bitmap that is not selected into a device context, so the old one goes
    // back first.
    win::SelectObject(memory, old);
    // The header already in destination tells GDI which format to write. At 24 bits no colour
    // table follows it, so the rows start right after the header.
    win::GetDIBits(memory, bitmap, 0, static_cast<win::UINT>(destHeight), destination + INFO_HEADER,
                   reinterpret_cast<win::BITMAPINFO *>(destination), win::DIB_RGB_COLORS);
    win::DeleteObject(bitmap);
    win::DeleteDC(memory);
    return 0;
}

// The caller owns the returned brush and must delete it.
win::HBRUSH makeTextureBrush(int32_t handle, win::HDC dc, int32_t fillCode, win::COLORREF colour0,
                             win::COLORREF colour1, int32_t hueShift, int32_t lightnessShift,
                             int32_t saturationShift, int32_t side, int32_t originX, int32_t originY) {
    if (!liveJob(handle) || !isTextureFill(fillCode)) return nullptr;
    // isTextureFill has already passed, so this one comparison is enough to tell 1-bit textures
    // from 8-bit ones.
    const bool twoColour = fillCode <= FILL_TEXTURE2_LAST;
    const int32_t tile = twoColour ? TEXTURE2_SIDE : TEXTURE256_SIDE;
    const int32_t colours = twoColour ? 2 : 256;
    const int32_t bits = twoColour ? 1 : 8;
    const uint8_t *stored = nullptr;
    int32_t packedLength = 0;
    const int32_t length = getTexture(fillCode, &stored, &packedLength);
    // The headers and colour table take 62 bytes for two colours and 1078 for 256, with the padded
    // rows after them. Demanding the exact length keeps the later reads of table and rows inside
    // the buffer.
    const int32_t expected = BMP_FILE_HEADER + INFO_HEADER + colours * 4 + rowBytes(tile, bits) * tile;
    if (length != expected || !stored) return nullptr;

    // A fresh copy per brush; the store stays packed.
    std::vector<uint8_t> file(static_cast<size_t>(length));
    // A packed length of 0 marks a texture stored as plain bytes.
    if (packedLength > 0) {
        if (unpackBytesWithKey(packedLength, stored, length, file.data(), DEFAULT_PACK_KEY) != length)
            return nullptr;
    } else {
        std::memcpy(file.data(), stored, file.size());
    }
    // The DIB without the file header, in a buffer of its own so that its
    // header is aligned.
    std::vector<uint8_t> picture(file.begin() + BMP_FILE_HEADER, file.end());
    uint8_t *dib = picture.data();
    win::BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    // GDI reads the rows by these header fields, so they must agree with the size just checked.
    if (header.biSize != INFO_HEADER || header.biWidth != tile || header.biHeight != tile ||
        header.biBitCount != bits)
        return nullptr;
    adjustColorTable(reinterpret_cast<win::RGBQUAD *>(dib + INFO_HEADER), fillCode, colour0, colour1, hueShift,
                     lightnessShift, saturationShift);

    side = std::clamp(side, 1, MAX_TILE_SIDE);
    const int32_t destSize = INFO_HEADER + rowBytes(side, 24) * side;
    // When the side equals the tile, resizeDib copies the source with its colour table, which can
    // be longer than a small 24-bit tile, so the buffer holds the larger of the two.
    std::vector<uint8_t> dest(static_cast<size_t>(std::max(destSize, length)), 0);
    const win::BITMAPINFOHEADER out =
        dibInfoHeader(side, side, 24, static_cast<win::DWORD>(rowBytes(side, 24) * side));
    std::memcpy(dest.data(), &out, sizeof out);
    resizeDib(handle, colours, dib, dest.data(), tile, tile, side, side, static_cast<int32_t>(dest.size()),
              length - BMP_FILE_HEADER);

    win::HBRUSH brush = win::CreateDIBPatternBrushPt(dest.data(), win::DIB_RGB_COLORS);
    if (!brush) return nullptr;
    win::UnrealizeObject(brush);
    // The origin fixes where the pattern starts, so neighbouring areas filled with the same origin
    // line up.
    if (dc) devSetBrushOrgEx(handle, dc, originX, originY);
    return brush;
}

win::HBRUSH createTextureBrush(int32_t handle, int32_t fillCode, win::COLORREF colour0, win::COLORREF colour1) {
    JobContext *job = liveJob(handle);
    if (!job || fillCode < FILL_TEXTURE2_FIRST || fillCode > FILL_TEXTURE2_LAST) return nullptr;
    const int64_t side = (int64_t{job->zoom} * job->outputDpi * TEXTURE2_SIDE / 96) / 100;
    // The three 50s mean no shift, and without a device context no brush origin is set.
    return makeTextureBrush(handle, nullptr, fillCode, colour0, colour1, 50, 50, 50,
                            static_cast<int32_t>(std::clamp<int64_t>(side, 1, MAX_TILE_SIDE)), 0, 0);
}
