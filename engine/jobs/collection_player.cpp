// Playing metafile collections. A collection file comes from anywhere, so
// nothing in it is trusted: the table must lie inside the file, every page
// inside the file after it, and every page's bytes must be a metafile the
// platform's loader takes, before the page is opened on the printer.
#include "jobs/collection_player.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/bounded_text.h"
#include "core/collection_format.h"
#include "core/export_guard.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "draw/device_layer.h"
#include "jobs/printer_settings.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

// An open collection file with its head and checked table.
struct CollectionFile {
    win::HANDLE handle = win::INVALID_HANDLE_VALUE;
    uint64_t length = 0;
    CollectionHeader header;
    std::vector<CollectionPageEntry> pages;
    uint64_t dataStart = 0;
    ~CollectionFile() {
        if (handle != win::INVALID_HANDLE_VALUE) win::CloseHandle(handle);
    }
};

bool readAt(win::HANDLE file, uint64_t at, void *out, size_t size) {
    win::LONG high = static_cast<win::LONG>(at >> 32);
    const win::DWORD low =
        win::SetFilePointer(file, static_cast<win::LONG>(static_cast<uint32_t>(at)), &high, win::FILE_BEGIN);
    if (low == win::INVALID_SET_FILE_POINTER && win::GetLastError() != win::ERROR_SUCCESS) return false;
    win::DWORD got = 0;
    return win::ReadFile(file, out, static_cast<win::DWORD>(size), &got, nullptr) && got == size;
}

int32_t openCollection(const char *name, CollectionFile &f) {
    if (!name || !name[0]) return ERR_FILE_OPEN;
    f.handle = win::CreateFileA(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f.handle == win::INVALID_HANDLE_VALUE) return ERR_FILE_OPEN;
    win::DWORD high = 0;
    const win::DWORD low = win::GetFileSize(f.handle, &high);
    if (low == win::INVALID_FILE_SIZE && win::GetLastError() != win::ERROR_SUCCESS) return ERR_FILE_SHORT;
    f.length = (uint64_t{high} << 32) | low;
    uint8_t head[cmf::HEAD_SIZE];
    if (f.length < cmf::HEAD_SIZE || !readAt(f.handle, 0, head, sizeof head)) return ERR_FILE_SHORT;
    if (decodeCollectionHeader(head, &f.header) != cmf::MAGIC || f.header.pageCount < 1)
        return ERR_NOT_COLLECTION;
    // 64 bits: a count of up to 2^31 pages times 12 does not wrap.
    const uint64_t tableBytes = uint64_t(static_cast<uint32_t>(f.header.pageCount)) * cmf::ENTRY_SIZE;
    f.dataStart = cmf::HEAD_SIZE + tableBytes;
    if (f.dataStart > f.length) return ERR_FILE_SHORT;
    std::vector<uint8_t> table;
    try {
        table.resize(static_cast<size_t>(tableBytes));
        f.pages.resize(static_cast<size_t>(f.header.pageCount));
    } catch (const std::bad_alloc &) {
        return ERR_OUT_OF_MEMORY;
    }
    if (!readAt(f.handle, cmf::HEAD_SIZE, table.data(), table.size())) return ERR_FILE_SHORT;
    for (size_t i = 0; i < f.pages.size(); ++i) {
        const CollectionPageEntry e = decodeCollectionEntry(table.data() + i * cmf::ENTRY_SIZE);
        if (e.size == 0 || e.byteCount == 0 || e.byteCount > e.size ||
            f.dataStart + e.offset + uint64_t{e.size} > f.length)
            return ERR_FILE_SHORT;
        f.pages[i] = e;
    }
    if (f.header.pageWidth <= 0 || f.header.pageHeight <= 0) return ERR_FILE_SHORT;
    return 0;
}

// The printer and its settings for the document a file starts, or the
// settings of the printer already printing: the one place where a file's
// printer-settings text is handed on. An empty text keeps the printer's own
// settings.
int32_t applyFileSettings(int32_t job, bool starting, const char *printer, const char *settings) {
    JobContext *j = liveJob(job);
    if (!j) return ERR_BAD_HANDLE;
    if (starting && printer && printer[0] && !copyBoundedText(j->printerName, sizeof j->printerName, printer))
        return ERR_PRINTER_NOT_INSTALLED;
    if (!settings[0]) return 0;
    return applyDevModeText(job, settings, starting ? printer : "");
}

int32_t playPage(int32_t job, const CollectionFile &f, const CollectionPageEntry &e, const win::RECT &place) {
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(e.size);
    } catch (const std::bad_alloc &) {
        return ERR_OUT_OF_MEMORY;
    }
    if (!readAt(f.handle, f.dataStart + e.offset, bytes.data(), bytes.size())) return ERR_FILE_SHORT;
    // Bytes that are no metafile open no page.
    win::HENHMETAFILE emf = win::SetEnhMetaFileBits(e.byteCount, bytes.data());
    if (!emf) return ERR_FILE_SHORT;
    beginPageIfNeeded(job);
    if (JobContext *j = liveJob(job)) devPlayEnhMetaFile(job, j->outputDc, emf, &place);
    win::DeleteEnhMetaFile(emf);
    return kbEndPage(job) != 0 ? ERR_END_PAGE : 0;
}

// Closes kbPrintCMF's job whatever happens on the way.
struct JobCloser {
    int32_t handle;
    ~JobCloser() { kbClose(handle); }
};

} // namespace

bool collectionPlacement(int32_t dpi, int32_t pageWidth, int32_t pageHeight, int32_t zoom, int32_t x, int32_t y,
                         win::RECT *out) {
    // 64 bits: a page size, a zoom and a resolution from anywhere do not wrap.
    const int64_t left = int64_t{x} * dpi / 254 / 10;
    const int64_t top = int64_t{y} * dpi / 254 / 10;
    const int64_t right = left + int64_t{pageWidth} * dpi / 254 * zoom / 1000;
    const int64_t bottom = top + int64_t{pageHeight} * dpi / 254 * zoom / 1000;
    for (int64_t v : {left, top, right, bottom})
        if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = win::RECT{static_cast<win::LONG>(left), static_cast<win::LONG>(top), static_cast<win::LONG>(right),
                     static_cast<win::LONG>(bottom)};
    return true;
}

int32_t nextListItem(int32_t *position, int32_t length, const char *text, char *item, size_t itemSize,
                     char separator) {
    int32_t p = *position, n = 0;
    while (p < length && text[p] != separator) {
        if (static_cast<size_t>(n) + 1 < itemSize) item[n] = text[p];
        ++n;
        ++p;
    }
    if (itemSize > 0) item[std::min(static_cast<size_t>(n), itemSize - 1)] = '\0';
    *position = p < length ? p + 1 : p;
    return n;
}

int32_t playCollectionFile(int32_t job, const char *printer, const char *documentName, const char *fileName,
                           int32_t zoom, int32_t x, int32_t y) {
    JobContext *j = liveJob(job);
    if (!j) return ERR_BAD_HANDLE;
    CollectionFile f;
    if (int32_t rc = openCollection(fileName, f)) return rc;
    // The file that finds no document starts one, also after an earlier
    // file failed before its document began.
    const bool starting = !j->documentStarted;
    if (int32_t rc = applyFileSettings(job, starting, printer, f.header.printerSettings)) return rc;
    if (starting) {
        if (int32_t rc = kbStartDoc(job, documentName, nullptr)) {
            kbAbortDoc(job);
            return rc;
        }
    }
    j = liveJob(job);
    win::RECT place{};
    if (!j || !collectionPlacement(j->outputDpi, f.header.pageWidth, f.header.pageHeight, zoom, x, y, &place))
        return ERR_BAD_ARGUMENT;
    for (const CollectionPageEntry &e : f.pages)
        if (int32_t rc = playPage(job, f, e, place)) return rc;
    return 0;
}

int32_t playCollectionList(int32_t job, int32_t zoom, int32_t x, int32_t y, int32_t copies, const char *printer,
                           const char *documentName, const char *fileList, int32_t *failedIndex) {
    if (failedIndex) *failedIndex = 0;
    if (!fileList) return 0;
    const int32_t length = static_cast<int32_t>(strnlen(fileList, INT32_MAX));
    int32_t result = 0;
    for (int32_t copy = 0; copy < copies; ++copy) {
        int32_t position = 0;
        for (int32_t n = 1; n <= cmf::LIST_FILES_MAX && position < length; ++n) {
            char item[cmf::LIST_ENTRY_MAX + 1];
            const int32_t itemLength =
                nextListItem(&position, length, fileList, item, sizeof item, cmf::LIST_SEPARATOR);
            if (itemLength == 0) break;
            // A name longer than any entry may be is no file that can be opened.
            result = static_cast<size_t>(itemLength) > cmf::LIST_ENTRY_MAX
                         ? ERR_FILE_OPEN
                         : playCollectionFile(job, printer, documentName, item, zoom, x, y);
            if (result != 0) {
                if (failedIndex) *failedIndex = n;
                break;
            }
        }
    }
    return result;
}

extern "C" KB_API int32_t kbPrintCMF(int32_t zoom, int32_t offsetX, int32_t offsetY, int32_t copies,
                                     const char *printer, const char *documentName, const char *fileList,
                                     int32_t *failedIndex) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        if (failedIndex) *failedIndex = 0;
        if (!fileList) return ERR_BAD_ARGUMENT;
        const int32_t job = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
        if (job <= 0) return OPEN_FAILED;
        const JobCloser closer{job};
        const int32_t result = playCollectionList(job, zoom, offsetX, offsetY, copies, printer, documentName,
                                                  fileList, failedIndex);
        if (result != 0) {
            kbAbortDoc(job);
            return result;
        }
        // A document that could not be finished is not printed.
        const int32_t ended = kbEndDoc(job);
        return ended == ERR_NO_DOCUMENT ? 0 : ended;
    });
}
