#include "jobs/metafile_collection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/bounded_text.h"
#include "core/job_devices.h"
#include "core/job_table.h"
#include "core/output_file.h"
#include "core/result_codes.h"
#include "draw/image_file.h"
#include "platform/win.h"

namespace {

constexpr int32_t COLLECTION_METAFILE_MODE = 3;

bool seekTo(win::HANDLE file, int64_t at) {
    win::LONG high = static_cast<win::LONG>(at >> 32);
    const win::DWORD low =
        win::SetFilePointer(file, static_cast<win::LONG>(static_cast<uint32_t>(at)), &high, win::FILE_BEGIN);
    return !(low == win::INVALID_SET_FILE_POINTER && win::GetLastError() != win::ERROR_SUCCESS);
}

bool writeAll(win::HANDLE file, const void *data, size_t size) {
    win::DWORD done = 0;
    return win::WriteFile(file, data, static_cast<win::DWORD>(size), &done, nullptr) && done == size;
}

// The pages so far and their data go.
void clearPages(JobContext &job) {
    job.collectionPages.clear();
    job.collectionPages.shrink_to_fit();
    job.collectionPageCount = 0;
    job.collectionDataSize = 0;
    if (job.collectionData) win::CloseHandle(job.collectionData);
    job.collectionData = nullptr;
}

// A page is begun only where its data can go. The data lives in a scratch
// file in the output's folder, which nobody else can name, open or swap: the
// first page makes it, a later one finds that folder still taking files.
bool pageDataHasRoom(JobContext &job) {
    win::HANDLE scratch = win::CreateScratchFileA(job.outputName);
    if (scratch == win::INVALID_HANDLE_VALUE) return false;
    if (job.collectionData) win::CloseHandle(scratch);
    else job.collectionData = scratch;
    return true;
}

// The page metafile's bytes written at the end of the page data, where the
// table says the data ends; later pages go where the last one ended, over
// anything a failed write left behind.
bool appendPageData(JobContext &job, const std::vector<uint8_t> &bytes) {
    return job.collectionData && seekTo(job.collectionData, job.collectionDataSize) &&
           writeAll(job.collectionData, bytes.data(), bytes.size());
}

// The closed page's metafile bytes; empty when there are none or no memory.
std::vector<uint8_t> metafileBytes(win::HENHMETAFILE emf) {
    const win::UINT size = win::GetEnhMetaFileBits(emf, 0, nullptr);
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc &) {
        return {};
    }
    if (size == 0 || win::GetEnhMetaFileBits(emf, size, bytes.data()) != size) return {};
    return bytes;
}

// Paper sizes the settings text names by code, 0.1 mm, portrait.
struct PaperSize {
    int16_t code;
    int width, length;
};
constexpr PaperSize PAPER_SIZES[] = {{win::DMPAPER_A3, 2970, 4200},   {win::DMPAPER_A4, 2100, 2970},
                                     {win::DMPAPER_A5, 1480, 2100},   {win::DMPAPER_B4, 2570, 3640},
                                     {win::DMPAPER_B5, 1820, 2570},   {win::DMPAPER_LETTER, 2159, 2794},
                                     {win::DMPAPER_LEGAL, 2159, 3556}};
// Tenths of a millimetre a measured paper may differ from its size.
constexpr int PAPER_TOLERANCE = 2;
constexpr int SETTINGS_FIELDS = 13;
enum {
    FIELD_ORIENTATION = 0,
    FIELD_PAPER = 1,
    FIELD_LENGTH = 2,
    FIELD_WIDTH = 3,
    FIELD_QUALITY = 7,
    FIELD_Y_RESOLUTION = 10
};

} // namespace

void collectionSettingsText(win::HDC reference, char *out, size_t size) {
    if (!out || size == 0) return;
    int64_t fields[SETTINGS_FIELDS];
    bool present[SETTINGS_FIELDS] = {};
    auto set = [&](int field, int64_t v) {
        if (v < 1 || v > 32767) return; // a DEVMODE member holds 16 bits
        fields[field] = v;
        present[field] = true;
    };
    const int dpiX = win::GetDeviceCaps(reference, win::LOGPIXELSX);
    const int dpiY = win::GetDeviceCaps(reference, win::LOGPIXELSY);
    const int paperW = win::GetDeviceCaps(reference, win::PHYSICALWIDTH);
    const int paperH = win::GetDeviceCaps(reference, win::PHYSICALHEIGHT);
    if (dpiX > 0 && dpiY > 0 && paperW > 0 && paperH > 0) {
        const int64_t w = (int64_t{paperW} * 254 + dpiX / 2) / dpiX,
                      h = (int64_t{paperH} * 254 + dpiY / 2) / dpiY;
        set(FIELD_ORIENTATION, w > h ? win::DMORIENT_LANDSCAPE : win::DMORIENT_PORTRAIT);
        const int64_t narrow = std::min(w, h), tall = std::max(w, h);
        int code = win::DMPAPER_USER;
        for (const PaperSize &p : PAPER_SIZES)
            if (std::llabs(narrow - p.width) <= PAPER_TOLERANCE &&
                std::llabs(tall - p.length) <= PAPER_TOLERANCE)
                code = p.code;
        set(FIELD_PAPER, code);
        if (code == win::DMPAPER_USER) {
            set(FIELD_LENGTH, tall);
            set(FIELD_WIDTH, narrow);
        }
    }
    set(FIELD_QUALITY, dpiX);
    set(FIELD_Y_RESOLUTION, dpiY);
    std::string text;
    for (int i = 0; i < SETTINGS_FIELDS; ++i) {
        if (i > 0) text += ',';
        if (present[i]) text += std::to_string(fields[i]);
    }
    copyTruncatedText(out, size, text.c_str());
}

int32_t startCollection(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *name) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (pageWidth <= 0 || pageHeight <= 0 || !name || !name[0]) return ERR_BAD_ARGUMENT;
    // The name leaves room for the suffix the public limit keeps.
    if (strnlen(name, PATH_FIELD_SIZE) + cmf::SUFFIX_LENGTH >= PATH_FIELD_SIZE) return ERR_BAD_ARGUMENT;
    copyBoundedText(job->outputName, sizeof job->outputName, name);
    if (job->ownsWindowDc) {
        win::ReleaseDC(job->window, job->windowDc);
        job->windowDc = nullptr;
        job->ownsWindowDc = 0;
    }
    job->outputDc = job->referenceDc;
    job->outputDpi = deviceResolution(job->outputDc);
    if (job->outputDpi < 1) return OPEN_ERR_DEVICE;
    job->outputUnitsPerDot = 144000 / job->outputDpi;
    if (setupOutputDc(handle) != 0) return OPEN_ERR_DEVICE;
    refreshTextContext(handle);
    clearPages(*job);
    job->collectionPageWidth = pageWidth;
    job->collectionPageHeight = pageHeight;
    collectionSettingsText(job->referenceDc, job->collectionHeader.printerSettings,
                           sizeof job->collectionHeader.printerSettings);
    job->metafileMode = COLLECTION_METAFILE_MODE;
    return 0;
}

void beginCollectionDocument(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job || !isCollection(*job)) return;
    job->collectionPageLost = 0;
    if (job->metafileMode == COLLECTION_METAFILE_MODE || !job->outputName[0]) return;
    clearPages(*job);
    job->metafileMode = COLLECTION_METAFILE_MODE;
}

// The page is recorded in memory: no file of it exists for others to
// foresee or replace.
win::HDC beginCollectionPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job || !pageDataHasRoom(*job)) return nullptr;
    const win::RECT frame{0, 0, job->collectionPageWidth, job->collectionPageHeight};
    return win::CreateEnhMetaFileA(job->referenceDc, nullptr, &frame, nullptr);
}

int32_t endCollectionPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    win::HDC page = job->outputDc;
    if (!job->savedOutputDc || page == job->savedOutputDc) return 0;
    // Between pages the reference printer answers for the job.
    job->outputDc = job->savedOutputDc;
    refreshTextContext(handle);
    win::HENHMETAFILE emf = win::CloseEnhMetaFile(page);
    const bool added = emf && appendCollectionPage(handle, emf);
    if (emf) win::DeleteEnhMetaFile(emf);
    if (added) return 0;
    job->collectionPageLost = 1;
    return ERR_COLLECTION_PAGE;
}

int32_t appendCollectionPage(int32_t handle, win::HENHMETAFILE page) {
    JobContext *job = liveJob(handle);
    if (!job) return 0;
    const std::vector<uint8_t> bytes = metafileBytes(page);
    const int64_t size = static_cast<int64_t>(bytes.size());
    // The entry is made only for a page whose bytes are in the data, at the
    // offset the entry gives.
    bool added = size > 0 && job->collectionDataSize + size <= int64_t{UINT32_MAX} &&
                 appendPageData(*job, bytes);
    if (added) {
        try {
            job->collectionPages.push_back(CollectionPageEntry{static_cast<uint32_t>(job->collectionDataSize),
                                                               static_cast<uint32_t>(size),
                                                               static_cast<uint32_t>(size)});
        } catch (const std::bad_alloc &) {
            added = false;
        }
    }
    if (!added) return 0;
    job->collectionPageCount += 1;
    job->collectionDataSize += size;
    return 1;
}

int32_t writeCollectionFile(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return 0;
    auto dropPages = [&] {
        clearPages(*job);
        return 0;
    };
    const size_t count = job->collectionPages.size();
    if (job->collectionPageCount < 1 || count != static_cast<size_t>(job->collectionPageCount) ||
        !job->collectionData)
        return dropPages();

    CollectionHeader &h = job->collectionHeader;
    h.pageWidth = job->collectionPageWidth;
    h.pageHeight = job->collectionPageHeight;
    h.pageCount = job->collectionPageCount;
    copyTruncatedText(h.documentName, sizeof h.documentName, job->documentName);
    for (size_t i = 0; i < cmf::TEXT_COUNT; ++i)
        copyTruncatedText(h.texts[i], sizeof h.texts[i], job->headerTexts[i]);
    std::vector<uint8_t> head;
    try {
        head.resize(cmf::HEAD_SIZE + cmf::ENTRY_SIZE * count);
    } catch (const std::bad_alloc &) {
        return dropPages();
    }
    encodeCollectionHeader(h, head.data());
    for (size_t i = 0; i < count; ++i)
        encodeCollectionEntry(job->collectionPages[i], head.data() + cmf::HEAD_SIZE + cmf::ENTRY_SIZE * i);

    // The head and the page data, read back through the scratch file's own
    // handle, go straight into the output file, which takes the name only
    // once it is whole: a collection that fails leaves the earlier file.
    const int32_t written = writeFilePieces(job->outputName, [&](const FilePieceWriter &put) {
        return put(head.data(), head.size()) && seekTo(job->collectionData, 0) &&
               copyBytes(job->collectionData, put, job->collectionDataSize);
    });
    dropPages();
    return written == 0 ? 1 : 0;
}

void freeCollectionPages(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return;
    if (job->savedOutputDc && job->outputDc != job->savedOutputDc) {
        win::HDC page = job->outputDc;
        job->outputDc = job->savedOutputDc;
        refreshTextContext(handle);
        if (win::HENHMETAFILE emf = win::CloseEnhMetaFile(page)) win::DeleteEnhMetaFile(emf);
    }
    clearPages(*job);
}
