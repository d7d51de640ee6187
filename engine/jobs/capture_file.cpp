/*
 * Gives a captured print job a file to print into and hands the result on. Before StartDoc a free
 * random name goes into the job; after EndDoc the handle of the printed file is taken, and sizing,
 * reading and copying all work through that handle rather than the name. Both live in the
 * JobContext until release closes the one and deletes the other, so release has to come before the
 * next name is drawn, or the old file stays behind.
 */
#include "jobs/capture_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bounded_text.h"
#include "core/char_codes.h"
#include "core/output_file.h"
#include "jobs/document_handover.h"
#include "jobs/job_store.h"
#include "platform/win.h"

namespace {

constexpr const char *CAPTURE_FILE_PREFIX = "KBPRN";
constexpr const char *CAPTURE_FILE_SUFFIX = ".TMP";
// 16 hex digits: more names than anybody can take up in advance.
constexpr size_t RANDOM_BYTES = 8;
constexpr int NAME_ATTEMPTS = 16;

// The capture folder, ending in a separator.
bool captureFolder(const JobContext &job, std::string &folder) {
    if (job.captureFolder[0]) {
        folder = job.captureFolder;
    } else {
        char temp[PATH_FIELD_SIZE] = {};
        const win::DWORD n = win::GetTempPathA(sizeof temp, temp);
        // GetTempPathA gives 0 on failure and the size it needs when the buffer is too small, so
        // either way temp holds no usable path.
        if (n == 0 || n >= sizeof temp) return false;
        folder = temp;
    }
    // Never below 0: both branches above leave at least one character in folder.
    const int32_t last = static_cast<int32_t>(folder.size()) - 1;
    // A 0x5C that ends a double-byte character is no separator.
    const bool separated = folder[last] == '/' ||
                           (folder[last] == '\\' && isLeadByteAt(folder.c_str(), last - 1) == 0);
    if (!separated) folder += '/';
    return true;
}

std::string randomName(const std::string &folder) {
    uint8_t bytes[RANDOM_BYTES];
    if (!win::RtlGenRandom(bytes, sizeof bytes)) return {};
    std::string name = folder + CAPTURE_FILE_PREFIX;
    for (const uint8_t b : bytes) {
        // Two digits and the terminator; %02X pads, so byte 0x0A adds "0A" and each name has the
        // same length.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", b);
        name += hex;
    }
    return name + CAPTURE_FILE_SUFFIX;
}

// A name nobody has; the name, or empty with the error. The printer makes
// the file itself, only where the name is still free.
std::string unusedName(const std::string &folder, size_t nameLimit) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::string name = randomName(folder);
        if (name.empty()) return {};
        // Equal is already too long, since the terminator needs a byte as well. The name adds 5 +
        // 16 + 4 = 25 characters to the folder.
        if (name.size() >= nameLimit) {
            win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
            return {};
        }
        if (win::GetFileAttributesA(name.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
            // Only "file not found" proves the name free. Another error, such as a missing folder,
            // would meet the next name too, so it ends the search and stays set for the caller.
            if (win::GetLastError() != win::ERROR_FILE_NOT_FOUND) return {};
            win::SetLastError(win::ERROR_SUCCESS);
            return name;
        }
    }
    win::SetLastError(win::ERROR_FILE_EXISTS);
    return {};
}

bool rewind(win::HANDLE f) {
    return win::SetFilePointer(f, 0, nullptr, win::FILE_BEGIN) != win::INVALID_SET_FILE_POINTER;
}

} // namespace

bool makeCaptureFile(JobContext &job) {
    std::string folder;
    if (!captureFolder(job, folder)) return false;
    win::HANDLE mutex = win::CreateMutexA(nullptr, win::FALSE, store::MUTEX_NAME);
    if (mutex) win::WaitForSingleObject(mutex, win::INFINITE);
    const std::string name = unusedName(folder, sizeof job.captureFileName);
    // Kept across the mutex calls, which may change the last error; kbStartDoc's path reads it
    // after a failure.
    const win::DWORD error = win::GetLastError();
    if (mutex) {
        win::ReleaseMutex(mutex);
        win::CloseHandle(mutex);
    }
    win::SetLastError(error);
    return !name.empty() && copyBoundedText(job.captureFileName, sizeof job.captureFileName, name.c_str());
}

bool takePrintedCapture(JobContext &job) {
    if (job.capturedDocument) win::CloseHandle(job.capturedDocument);
    // Cleared before the open, so a failure leaves no closed handle for capturedSize to use.
    job.capturedDocument = nullptr;
    win::HANDLE f = win::OpenPrintedFile(job.outputDc);
    if (f == win::INVALID_HANDLE_VALUE) return false;
    job.capturedDocument = f;
    return true;
}

int32_t capturedSize(const JobContext &job) {
    if (!job.capturedDocument) return ERR_NO_CAPTURE_FILE;
    win::DWORD high = 0;
    const win::DWORD size = win::GetFileSize(job.capturedDocument, &high);
    // The size shares its return value with negative error codes, so 2147483647 bytes is the most
    // it can report.
    if (size == win::INVALID_FILE_SIZE || high != 0 || size == 0 || size > INT32_MAX)
        return ERR_NO_CAPTURE_FILE;
    return static_cast<int32_t>(size);
}

int32_t readCapturedDocument(const JobContext &job, uint8_t *buffer) {
    const int32_t size = capturedSize(job);
    if (size < 0) return size;
    // Reading moves the handle's file position; going back to the start lets the same document be
    // fetched again.
    if (!rewind(job.capturedDocument) || !readAll(job.capturedDocument, buffer, static_cast<size_t>(size)))
        return ERR_NO_CAPTURE_FILE;
    return 0;
}

int32_t writeCapturedDocument(const JobContext &job, const char *name) {
    const int32_t size = capturedSize(job);
    if (size < 0 || !rewind(job.capturedDocument)) return -1;
    return writeFilePieces(
        name, [&](const FilePieceWriter &put) { return copyBytes(job.capturedDocument, put, size); });
}

void releaseCaptureFile(JobContext &job) {
    if (job.capturedDocument) win::CloseHandle(job.capturedDocument);
    job.capturedDocument = nullptr;
    // The name is wiped below, so a repeated call stops here and deletes nothing twice.
    if (!job.captureFileName[0]) return;
    win::DeleteFileA(job.captureFileName);
    std::memset(job.captureFileName, 0, sizeof job.captureFileName);
}
