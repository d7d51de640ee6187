// makeBitmap: a picture file packed and written as the C source text in
// which the built-in textures are stored (always with the default key, the
// key the texture store unpacks with).
#include <cstdio>
#include <vector>

#include "core/byte_packing.h"
#include "core/export_guard.h"
#include "core/packing_format.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

constexpr long MAX_SOURCE_FILE = 64L * 1024 * 1024;

// Closes the stream on every way out. Code that closes it by hand must set f to null, or it would
// be closed twice.
struct File {
    std::FILE *f;
    ~File() {
        if (f) std::fclose(f);
    }
};

} // namespace

// Returns 1 when the whole file was written out, 0 when reading stopped short and only the part
// read was written, and -1 on failure.
static int32_t appendTextureSource(int32_t n, const char *inputPath, const char *outputPath) {
    if (!inputPath || !outputPath) return -1;
    std::vector<uint8_t> input;
    bool whole = true;
    {
        File in{win::openFileStream(inputPath, "rb")};
        if (!in.f) return -1;
        if (std::fseek(in.f, 0, SEEK_END) != 0) return -1;
        const long size = std::ftell(in.f);
        if (size < 0 || size > MAX_SOURCE_FILE || std::fseek(in.f, 0, SEEK_SET) != 0) return -1;
        input.resize(static_cast<size_t>(size));
        const size_t got = size > 0 ? std::fread(input.data(), 1, input.size(), in.f) : 0;
        if (got != input.size()) {
            whole = false;
            input.resize(got);
        }
    }
    std::vector<uint8_t> packed(input.size() + 1);
    const int32_t length =
        packBytesWithKey(static_cast<int32_t>(input.size()), input.data(), packed.data(), DEFAULT_PACK_KEY);
    // From here on there is at least one packed byte, which the separate write of the last byte
    // relies on.
    if (length < 1) return -1;

    // Append mode lets repeated calls gather several textures in one file. Opening it only after
    // packing means an unreadable input leaves the output untouched.
    File out{win::openFileStream(outputPath, "a")};
    if (!out.f) return -1;
    std::fprintf(out.f, "#define TEXCMPLEN%d\t%d\n", n, length);
    std::fprintf(out.f, "#define TEXTURELEN%d\t%d\n", n, static_cast<int>(input.size()));
    std::fprintf(out.f, "unsigned char texture%d[]={\n", n);
    // The last byte is left for the line that closes the array without a comma. With 20 packed
    // bytes, 16 fill the first line, three follow, and the twentieth ends it.
    for (int32_t i = 0; i < length - 1; ++i) {
        std::fprintf(out.f, "0x%02x,", packed[static_cast<size_t>(i)]);
        if (i % 16 == 15) std::fputc('\n', out.f);
    }
    std::fprintf(out.f, "0x%02x};\n", packed[static_cast<size_t>(length - 1)]);
    std::fputc('\n', out.f);
    // Buffered text may reach the disk only here, so a full disk can first show as a failed close.
    if (std::fclose(out.f) != 0) {
        out.f = nullptr;
        return -1;
    }
    out.f = nullptr;
    return whole ? 1 : 0;
}

extern "C" KB_API int32_t makeBitmap(int32_t n, const char *inputPath, const char *outputPath) {
    return guardExport(-1, -1, [&] { return appendTextureSource(n, inputPath, outputPath); });
}
