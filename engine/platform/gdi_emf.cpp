// Enhanced-metafile objects: loading from memory or a file, copying out and
// deleting. The bytes come from anywhere, so only the header is trusted
// here, after it is checked; the player checks every record.
#include "platform/gdi_emf.h"

#include <cstring>

#include "platform/emf_format.h"
#include "platform/win_kernel.h"

namespace win::gdi {

namespace {

HandleTable<EnhMetaFileRecord> &emfTable() {
    static HandleTable<EnhMetaFileRecord> table(HandleFamily::EnhMetaFile);
    return table;
}

// The number of bytes of data that form the metafile, 0 when the data does
// not start with a metafile header. A header claiming fewer bytes than
// given shortens the metafile; one claiming more is played as far as it goes.
size_t metafileLength(const uint8_t *p, size_t size) {
    if (!p || size < emf::HEADER_MIN_SIZE || size > MAX_EMF_BYTES) return 0;
    const uint32_t type = readU32(p);
    const uint32_t headerSize = readU32(p + 4);
    if (type != emf::HEADER || headerSize < emf::HEADER_MIN_SIZE || headerSize % 4 != 0 || headerSize > size)
        return 0;
    if (readU32(p + emf::header::SIGNATURE_AT) != emf::SIGNATURE) return 0;
    const uint32_t bytes = readU32(p + emf::header::BYTES);
    if (bytes >= headerSize && bytes < size) return bytes;
    return size;
}

HENHMETAFILE issue(const uint8_t *p, size_t size) {
    const size_t length = metafileLength(p, size);
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto rec = std::make_unique<EnhMetaFileRecord>();
    rec->bytes.assign(p, p + length);
    return handleFromValue<HENHMETAFILE>(emfTable().add(std::move(rec)));
}

} // namespace

HENHMETAFILE issueEnhMetaFile(std::vector<uint8_t> bytes) {
    if (metafileLength(bytes.data(), bytes.size()) != bytes.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto rec = std::make_unique<EnhMetaFileRecord>();
    rec->bytes = std::move(bytes);
    return handleFromValue<HENHMETAFILE>(emfTable().add(std::move(rec)));
}

const EnhMetaFileRecord *findEnhMetaFile(HENHMETAFILE emf) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(emf);
    if (v == 0 || v > 0x7FFFFFFFu) return nullptr;
    return emfTable().get(static_cast<uint32_t>(v));
}

} // namespace win::gdi

namespace win {

using namespace gdi;

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE *data) { return issue(data, size); }

HENHMETAFILE GetEnhMetaFileA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr; // CreateFileA set the error
    DWORD high = 0;
    const DWORD size = GetFileSize(f, &high);
    std::vector<uint8_t> bytes;
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= MAX_EMF_BYTES;
    if (ok) {
        bytes.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(f, bytes.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(f);
    if (!ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return issue(bytes.data(), bytes.size());
}

UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, LPBYTE out) {
    const EnhMetaFileRecord *rec = findEnhMetaFile(emf);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const UINT length = static_cast<UINT>(rec->bytes.size());
    if (!out) return length;
    if (size < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, rec->bytes.data(), length);
    return length;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, ENHMETAHEADER *out) {
    const EnhMetaFileRecord *rec = findEnhMetaFile(emf);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const size_t headerSize = readU32(rec->bytes.data() + 4);
    const UINT length = static_cast<UINT>(std::min(headerSize, sizeof(ENHMETAHEADER)));
    if (!out) return length;
    const UINT n = std::min(size, length);
    ENHMETAHEADER h{};
    std::memcpy(&h, rec->bytes.data(), length);
    std::memcpy(out, &h, n);
    return n;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE emf) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(emf);
    if (v == 0 || v > 0x7FFFFFFFu || !emfTable().remove(static_cast<uint32_t>(v))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // namespace win
