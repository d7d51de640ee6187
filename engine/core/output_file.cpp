/*
 * Both writers open an output handle, write to it and pass the outcome to finishFile, which alone
 * decides whether the file takes its name. copyBytes feeds such a writer from another file through
 * readAll. Win32 may report success for a partial transfer, so reads and writes also compare the
 * byte count.
 */
#include "core/output_file.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/win.h"

namespace {

constexpr size_t COPY_BLOCK = size_t{1} << 20;

} // namespace

// Takes over the handle, so a caller must not close it again. Every path after a successful open
// must end here.
int32_t finishFile(win::HANDLE f, bool written) {
    if (!written) {
        win::CloseHandle(f);
        return -1;
    }
    return win::CommitOutputFile(f) ? 0 : -1;
}

int32_t writeWholeFile(const char *name, const uint8_t *bytes, size_t size) {
    // WriteFile takes a 32-bit count: 4 GiB + 1 bytes would be cast to 1.
    if (!name || !name[0] || size > 0xFFFFFFFFu) return -1;
    win::HANDLE f = win::CreateOutputFileA(name);
    if (f == win::INVALID_HANDLE_VALUE) return -1;
    win::DWORD written = 0;
    const bool ok = win::WriteFile(f, bytes, static_cast<win::DWORD>(size), &written, nullptr) &&
                    written == size;
    return finishFile(f, ok);
}

int32_t writeFilePieces(const char *name, const std::function<bool(const FilePieceWriter &)> &produce) {
    if (!name || !name[0]) return -1;
    win::HANDLE f = win::CreateOutputFileA(name);
    if (f == win::INVALID_HANDLE_VALUE) return -1;
    constexpr size_t CHUNK = 1 << 16;
    std::vector<uint8_t> chunk;
    bool ok = true;
    // A failure sticks: once `ok` is false nothing more is written, and the last flush fails even
    // if the producer ignored a refusal.
    const auto flush = [&] {
        win::DWORD written = 0;
        ok = ok && win::WriteFile(f, chunk.data(), static_cast<win::DWORD>(chunk.size()), &written, nullptr) &&
             written == chunk.size();
        chunk.clear();
        return ok;
    };
    const FilePieceWriter put = [&](const uint8_t *bytes, size_t size) {
        // Gathered bytes go out first to keep the order: with 60000 waiting, a piece of 10000
        // would pass 65536, so it starts the next chunk.
        if (chunk.size() + size > CHUNK && !flush()) return false;
        if (size <= CHUNK) {
            chunk.insert(chunk.end(), bytes, bytes + size);
            return true;
        }
        // The chunk is empty here, as a piece this large forced the flush above. 150000 bytes go
        // out as 65536, 65536 and 18928.
        for (size_t at = 0; ok && at < size; at += CHUNK) {
            chunk.assign(bytes + at, bytes + std::min(size, at + CHUNK));
            flush();
        }
        return ok;
    };
    // The reserve and the producer run inside the try so that running out of memory still reaches
    // finishFile and drops the file.
    try {
        chunk.reserve(CHUNK);
        ok = produce(put) && flush();
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    return finishFile(f, ok);
}

bool readAll(win::HANDLE file, void *data, size_t size) {
    win::DWORD got = 0;
    return win::ReadFile(file, data, static_cast<win::DWORD>(size), &got, nullptr) && got == size;
}

bool copyBytes(win::HANDLE from, const FilePieceWriter &to, int64_t size) {
    std::vector<uint8_t> block(COPY_BLOCK);
    while (size > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(block.size())));
        if (!readAll(from, block.data(), n) || !to(block.data(), n)) return false;
        size -= static_cast<int64_t>(n);
    }
    return true;
}

int fileSizeByName(const char *name) {
    // Sharing for writing lets a file be measured while another handle writes to it.
    win::HANDLE f = win::CreateFileA(name, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                     nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == win::INVALID_HANDLE_VALUE) return -1;
    win::DWORD high = 0;
    win::DWORD low = win::GetFileSize(f, &high);
    win::CloseHandle(f);
    if (low == win::INVALID_FILE_SIZE && win::GetLastError() != win::ERROR_SUCCESS) return -1;
    // Without the test of the high half, a file of 4 GiB + 10 bytes would report 10.
    if (high != 0 || low > 0x7FFFFFFFu) return -1;
    return static_cast<int>(low);
}
