// Telling an image's kind by its name or its first bytes, opening image
// files for the decoders, and file sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

enum class ImageKind { Unknown, Bmp, Jpeg, Png, Tiff, Metafile };

// Longest image path the drawers take.
inline constexpr size_t IMAGE_PATH_MAX = 256;
// Bytes read from a file whose name tells no kind.
inline constexpr size_t IMAGE_SNIFF_BYTES = 12;

// By the name's ending ("BMP", "DIB", "PNG", "JPG", "JPEG", "TIF", "TIFF",
// "EMF", any case, with or without a dot); Unknown when none matches.
ImageKind imageKindFromName(std::string_view name);
// By the first bytes: "BM" BMP, "II" TIFF, "PNG" at 1, "JFIF" at 6; anything
// else (and data too short to hold a signature) is taken as a metafile.
ImageKind imageKindFromBytes(const uint8_t *data, size_t size);
// The kind of an image held in memory: as imageKindFromBytes, except that
// a JPEG is told by its start-of-image marker (FF D8 FF), so Exif pictures
// are recognised as well as JFIF ones.
ImageKind imageKindFromData(const uint8_t *data, size_t size);
// The kind of an image file: by name, else by its first 12 bytes.
// 0, -2 (no path, path too long, file not opened), -3 (fewer than 12 bytes).
int imageFileKind(const char *path, ImageKind *kind);

// The named image file open for reading, as the image libraries read it;
// null without a path or when it does not open (also for anything but a
// regular file).
std::FILE *openImageFile(const char *path);

// What a decoder that gave up on the named file reports: -2 when the file
// does not open, -3 when it opens and holds no picture of its kind.
int undecodedFileResult(const char *path);

// Opens the named image file, hands it to `decode` (int decode(std::FILE *))
// and closes it again: decode's result, or -2 without a path or when the
// file does not open.
template <class Decode> int decodeImageFile(const char *path, Decode &&decode) {
    std::FILE *file = openImageFile(path);
    if (!file) return -2;
    const int result = decode(file);
    std::fclose(file);
    return result;
}
