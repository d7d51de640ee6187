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

std::string temporaryName(const JobContext &job, const char *suffix) {
    return std::string(job.outputName) + suffix;
}

// A file of the collection made afresh: whatever had its name (a file, or a
// link someone placed there) goes, and the new file is created only where
// none exists, so nothing is ever written through a name made by others.
win::HANDLE createFresh(const std::string &name) {
    win::DeleteFileA(name.c_str());
    return win::CreateFileA(name.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW,
                            win::FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file of the collection opened again; a link in its place is refused.
win::HANDLE openOwn(const std::string &name, win::DWORD access) {
    return win::CreateFileA(name.c_str(), access, 0, nullptr, win::OPEN_EXISTING,
                            win::FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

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

void clearPages(JobContext &job) {
    job.collectionPages.clear();
    job.collectionPages.shrink_to_fit();
    job.collectionPageCount = 0;
    job.collectionDataSize = 0;
}

void deleteTemporaryFiles(const JobContext &job) {
    if (!job.outputName[0]) return;
    for (const char *suffix : {cmf::PAGE_SUFFIX, cmf::DATA_SUFFIX, cmf::COPY_SUFFIX})
        win::DeleteFileA(temporaryName(job, suffix).c_str());
}

// The page metafile's bytes (read back from its copy) written at the end of
// the page data, where the table says the data ends.
bool appendPageData(const JobContext &job, const std::string &copy, const std::string &data, int32_t size) {
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        return false;
    }
    win::HANDLE in = openOwn(copy, win::GENERIC_READ);
    if (in == win::INVALID_HANDLE_VALUE) return false;
    const bool read = readAll(in, bytes.data(), bytes.size());
    win::CloseHandle(in);
    if (!read) return false;
    // The first page of the table starts the data file; later pages go
    // where the last one ended, over anything a failed write left behind.
    win::HANDLE out = job.collectionPageCount == 0 ? createFresh(data) : openOwn(data, win::GENERIC_WRITE);
    if (out == win::INVALID_HANDLE_VALUE) return false;
    const bool written = seekTo(out, job.collectionDataSize) && writeAll(out, bytes.data(), bytes.size());
    win::CloseHandle(out);
    return written;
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
    // Every temporary name is the output name and its suffix.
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
    win::DeleteFileA(temporaryName(*job, cmf::DATA_SUFFIX).c_str());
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
    win::DeleteFileA(temporaryName(*job, cmf::DATA_SUFFIX).c_str());
    job->metafileMode = COLLECTION_METAFILE_MODE;
}

win::HDC beginCollectionPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return nullptr;
    const std::string page = temporaryName(*job, cmf::PAGE_SUFFIX);
    win::DeleteFileA(page.c_str());
    const win::RECT frame{0, 0, job->collectionPageWidth, job->collectionPageHeight};
    return win::CreateEnhMetaFileA(job->referenceDc, page.c_str(), &frame, nullptr);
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
    if (emf) win::DeleteEnhMetaFile(emf);
    else win::DeleteFileA(temporaryName(*job, cmf::PAGE_SUFFIX).c_str()); // not a whole metafile
    if (emf && appendCollectionPage(handle)) return 0;
    job->collectionPageLost = 1;
    return ERR_COLLECTION_PAGE;
}

int32_t appendCollectionPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return 0;
    const std::string page = temporaryName(*job, cmf::PAGE_SUFFIX);
    const std::string copy = temporaryName(*job, cmf::COPY_SUFFIX);
    const std::string data = temporaryName(*job, cmf::DATA_SUFFIX);
    const int32_t measured = fileSizeByName(page.c_str());
    if (measured < 1) return 0;
    const int32_t size = copyFileAndGetSize(page.c_str(), copy.c_str());
    win::DeleteFileA(page.c_str());
    // The entry is made only for a page whose bytes are in the data, at the
    // offset the entry gives.
    bool added = size == measured && job->collectionDataSize + size <= int64_t{UINT32_MAX} &&
                 appendPageData(*job, copy, data, size);
    win::DeleteFileA(copy.c_str());
    if (added) {
        try {
            job->collectionPages.push_back(CollectionPageEntry{static_cast<uint32_t>(job->collectionDataSize),
                                                               static_cast<uint32_t>(size),
                                                               static_cast<uint32_t>(measured)});
        } catch (const std::bad_alloc &) {
            added = false;
        }
    }
    if (!added) return 0;
    job->collectionPageCount += 1;
    job->collectionDataSize += size;
    return 1;
}

int32_t copyFileAndGetSize(const char *source, const char *destination) {
    win::DeleteFileA(destination);
    if (!win::CopyFileA(source, destination, win::TRUE)) return -1;
    return fileSizeByName(destination);
}

int32_t writeCollectionFile(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return 0;
    const std::string page = temporaryName(*job, cmf::PAGE_SUFFIX);
    const std::string data = temporaryName(*job, cmf::DATA_SUFFIX);
    auto dropTemporaries = [&] {
        win::DeleteFileA(page.c_str());
        win::DeleteFileA(data.c_str());
        clearPages(*job);
        return 0;
    };
    const size_t count = job->collectionPages.size();
    if (job->collectionPageCount < 1 || count != static_cast<size_t>(job->collectionPageCount))
        return dropTemporaries();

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
        return dropTemporaries();
    }
    encodeCollectionHeader(h, head.data());
    for (size_t i = 0; i < count; ++i)
        encodeCollectionEntry(job->collectionPages[i], head.data() + cmf::HEAD_SIZE + cmf::ENTRY_SIZE * i);

    // The head and the page data go straight into the output file, which
    // takes the name only once it is whole.
    win::HANDLE in = openOwn(data, win::GENERIC_READ);
    if (in == win::INVALID_HANDLE_VALUE) return dropTemporaries();
    const int32_t written = writeFilePieces(job->outputName, [&](const FilePieceWriter &put) {
        return put(head.data(), head.size()) && copyBytes(in, put, job->collectionDataSize);
    });
    win::CloseHandle(in);
    dropTemporaries();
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
    deleteTemporaryFiles(*job);
}
