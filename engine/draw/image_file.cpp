/*
 * Tells which kind of picture a file or a block of bytes holds, and opens picture files for
 * reading. For a file the ending of the name decides; only when it matches nothing are the first
 * bytes read and compared with signatures. Bytes without a known signature count as a metafile, so
 * Unknown can come only from a name.
 */
#include "draw/image_file.h"

#include <cstring>
#include <string>

#include "platform/win.h"

using namespace win;

ImageKind imageKindFromName(std::string_view name) {
    std::string upper(name);
    // Only ASCII letters are raised, so the result does not depend on the locale.
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string_view n(upper);
    auto endsWith = [&](std::string_view e) {
        return n.size() >= e.size() && n.substr(n.size() - e.size()) == e;
    };
    // Checked in this order; a four-letter ending needs four characters.
    if (endsWith("PNG")) return ImageKind::Png;
    if (endsWith("JPG") || endsWith("JPEG")) return ImageKind::Jpeg;
    if (endsWith("TIF") || endsWith("TIFF")) return ImageKind::Tiff;
    if (endsWith("EMF")) return ImageKind::Metafile;
    if (endsWith("BMP") || endsWith("DIB")) return ImageKind::Bmp;
    return ImageKind::Unknown;
}

ImageKind imageKindFromBytes(const uint8_t *data, size_t size) {
    // The length is checked before comparing, so null or short data match nothing: "JFIF" at 6
    // needs 10 bytes.
    auto at = [&](size_t offset, const char *sig) {
        size_t len = std::strlen(sig);
        return data && size >= offset + len && std::memcmp(data + offset, sig, len) == 0;
    };
    if (at(0, "BM")) return ImageKind::Bmp;
    if (at(0, "II")) return ImageKind::Tiff;
    if (at(1, "PNG")) return ImageKind::Png;
    if (at(6, "JFIF")) return ImageKind::Jpeg;
    return ImageKind::Metafile;
}

ImageKind imageKindFromData(const uint8_t *data, size_t size) {
    const ImageKind k = imageKindFromBytes(data, size);
    if (k != ImageKind::Metafile) return k;
    if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageKind::Jpeg;
    return k;
}

int imageFileKind(const char *path, ImageKind *kind) {
    if (!path || std::strlen(path) > IMAGE_PATH_MAX) return -2;
    // A telling name is answered without touching the disk, so 0 does not mean that the file
    // exists.
    ImageKind k = imageKindFromName(path);
    if (k == ImageKind::Unknown) {
        HFILE f = _lopen(path, OF_READ);
        if (f == HFILE_ERROR) return -2;
        uint8_t head[IMAGE_SNIFF_BYTES];
        UINT got = _lread(f, head, sizeof head);
        _lclose(f);
        // A failed read returns HFILE_ERROR, which also differs from 12 and gives -3.
        if (got != sizeof head) return -3;
        k = imageKindFromBytes(head, sizeof head);
    }
    *kind = k;
    return 0;
}

std::FILE *openImageFile(const char *path) {
    if (!path) return nullptr;
    return openFileStream(path, "rb");
}

int undecodedFileResult(const char *path) {
    std::FILE *file = openImageFile(path);
    if (!file) return -2;
    std::fclose(file);
    return -3;
}
