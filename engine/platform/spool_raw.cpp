// Raw documents: bytes handed to a printer unchanged. They are kept in an
// unnamed spool file and sent as the job's one document at EndDocPrinter, so
// a document that fails half way never reaches the printer. With an output
// file the bytes go there and nothing is spooled. An empty document prints
// nothing and leaves no job behind.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/spool_internal.h"
#include "platform/spool_ipp.h"
#include "platform/win_kernel.h"
#include "platform/win_spool.h"

namespace win::spool {

namespace {

constexpr const char *RAW_FORMAT = "application/vnd.cups-raw";

BOOL failWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

void forget(PrinterHandle &p) {
    if (p.rawFd >= 0) close(p.rawFd);
    p.rawFd = -1;
    p.rawOpen = false;
    p.rawJobId = 0;
    p.rawOutput.clear();
    p.rawWriteFailed = false;
}

int openOutputFile(const char *name) {
    const std::string path = toNativePath(name);
    if (path.size() >= 4096) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Never block on a FIFO nobody reads.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

bool spoolFileEmpty(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_size == 0;
}

} // namespace

int openSpoolFile() {
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof folder, folder);
    std::string tmpl = (n > 0 && n < sizeof folder) ? std::string(folder) : std::string("/tmp/");
    if (tmpl.back() != '/') tmpl += '/';
    tmpl += "kbspoolXXXXXX";
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) unlink(tmpl.c_str());
    return fd;
}

void abandonRawDocument(PrinterHandle &p) {
    if (p.rawJobId > 0) {
        DWORD ignored = 0;
        controlJob(p.name, p.rawJobId, JOB_CONTROL_CANCEL, &ignored);
    }
    forget(p);
}

} // namespace win::spool

namespace win {

using namespace spool;

DWORD StartDocPrinterA(HANDLE printer, DWORD level, const DOC_INFO_1A *info) {
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    if (level != 1 || !info) return failWith(ERROR_INVALID_PARAMETER);
    if (p->rawOpen) return failWith(ERROR_INVALID_PARAMETER);
    const bool toFile = info->pOutputFile && info->pOutputFile[0];
    // The virtual printer has nowhere to put a document without a file name.
    if (!toFile && p->isVirtual) return failWith(ERROR_INVALID_PARAMETER);
    if (toFile) {
        const int fd = openOutputFile(info->pOutputFile);
        if (fd < 0) return failWith(errorFromErrno(errno));
        p->rawFd = fd;
        p->rawOutput = info->pOutputFile;
        p->rawOpen = true;
        static std::atomic<int> fileJobs{0};
        return static_cast<DWORD>(++fileJobs);
    }
    const int fd = openSpoolFile();
    if (fd < 0) return failWith(errorFromErrno(errno));
    DWORD error = 0;
    // The bytes go to the printer once, whatever copies the queue defaults to.
    const int id = createJob(p->name, info->pDocName ? info->pDocName : "", {{"copies", "1"}}, &error);
    if (id <= 0) {
        close(fd);
        return failWith(error);
    }
    p->rawFd = fd;
    p->rawJobId = id;
    p->rawOpen = true;
    return static_cast<DWORD>(id);
}

BOOL WritePrinter(HANDLE printer, LPCVOID data, DWORD size, LPDWORD written) {
    if (written) *written = 0;
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    if (!p->rawOpen || (!data && size > 0)) return failWith(ERROR_INVALID_PARAMETER);
    const auto *bytes = static_cast<const char *>(data);
    DWORD done = 0;
    while (done < size) {
        const ssize_t n = write(p->rawFd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            p->rawWriteFailed = true;
            if (written) *written = done;
            return failWith(n < 0 && errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    if (!p->rawOpen) return failWith(ERROR_INVALID_PARAMETER);
    if (p->rawWriteFailed) {
        // An incomplete document is not printed.
        abandonRawDocument(*p);
        return failWith(ERROR_WRITE_FAULT);
    }
    if (p->rawJobId == 0) {
        const int rc = close(p->rawFd);
        p->rawFd = -1;
        const int e = errno;
        forget(*p);
        return rc == 0 ? TRUE : failWith(errorFromErrno(e));
    }
    if (spoolFileEmpty(p->rawFd)) {
        // Nothing to print: the job is withdrawn rather than left without a document.
        abandonRawDocument(*p);
        return TRUE;
    }
    DWORD error = 0;
    if (!sendDocument(p->name, p->rawJobId, p->rawFd, RAW_FORMAT, &error)) {
        abandonRawDocument(*p);
        return failWith(error);
    }
    forget(*p);
    return TRUE;
}

BOOL AbortPrinter(HANDLE printer) {
    PrinterHandle *p = findPrinter(printer);
    if (!p) return failWith(ERROR_INVALID_HANDLE);
    if (!p->rawOpen) return failWith(ERROR_INVALID_PARAMETER);
    if (p->rawJobId == 0 && !p->rawOutput.empty()) {
        close(p->rawFd);
        p->rawFd = -1;
    }
    abandonRawDocument(*p);
    return TRUE;
}

} // namespace win
