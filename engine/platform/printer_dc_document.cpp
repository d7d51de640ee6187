// Documents on printer DCs: a cairo PDF surface in device units, one page per
// StartPage/EndPage, sized as the paper at that moment. A document with an
// output file is written beside it and put in place whole at EndDoc, and
// spooled nowhere (the virtual printer needs one); otherwise StartDocA
// creates the CUPS job, the PDF collects in an unnamed spool file, and EndDoc
// sends it as the job's document.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/codepage_text.h"
#include "platform/gdi_internal.h"
#include "platform/native_paths.h"
#include "platform/output_replacement.h"
#include "platform/printer_dc.h"
#include "platform/spool_internal.h"
#include "platform/spool_ipp.h"

namespace win::gdi {

namespace {

std::atomic<int> lastJobId{0};

int nextJobId() {
    int id = lastJobId.fetch_add(1) + 1;
    if (id <= 0) { // wrapped: start again at 1
        lastJobId.store(1);
        id = 1;
    }
    return id;
}

DWORD spoolErrorFromErrno(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_WRITE_FAULT;
    }
}

cairo_status_t writeToFile(void *closure, const unsigned char *data, unsigned int length) {
    auto *job = static_cast<PrinterJob *>(closure);
    if (!job->file) return CAIRO_STATUS_SUCCESS; // document being discarded
    if (job->writeFailed) return CAIRO_STATUS_WRITE_ERROR;
    if (std::fwrite(data, 1, length, job->file) != length) {
        job->writeFailed = true;
        job->writeErrno = errno;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// The output file: a new file put onto the name at EndDoc, or a private one
// at a new name. Its descriptor belongs to the stream.
FILE *openOutput(PrinterJob &job, const std::string &path, bool privateFile) {
    const bool opened = privateFile ? openPrivateFile(path, job.output) : openReplacement(path, job.output);
    if (!opened) return nullptr;
    FILE *f = fdopen(job.output.fd, "w+b");
    if (!f) {
        const int e = errno;
        discardReplacement(job.output);
        close(job.output.fd);
        releaseReplacement(job.output);
        job.output = OutputReplacement{};
        errno = e;
    }
    return f;
}

// Puts a finished output file in place, keeping a private one open for
// OpenPrintedFile; a file not put in place goes. 0 or the errno.
int finishOutput(PrinterJob &job, FILE *f, int error) {
    if (error == 0 && !commitReplacement(job.output)) error = errno;
    if (error == 0 && job.keepPrinted) job.printedFd = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
    else discardReplacement(job.output);
    std::fclose(f); // flushed and synced already
    releaseReplacement(job.output);
    job.output = OutputReplacement{};
    return error;
}

double points(int dots, int dpi) { return dots * 72.0 / dpi; }

PrinterJob *printerOf(HDC dc) {
    DcRecord *rec = findDc(dc);
    if (!rec || rec->kind != DcKind::Printer || !rec->printer) return nullptr;
    return rec->printer.get();
}

int fail(DWORD error) {
    SetLastError(error);
    return SP_ERROR;
}

// Result of a failed write: out of disk when the disk is full.
int writeFailure(PrinterJob &job) {
    int e = job.writeErrno;
    SetLastError(spoolErrorFromErrno(e));
    return e == ENOSPC ? SP_OUTOFDISK : SP_ERROR;
}

bool surfaceFailed(PrinterJob &job) {
    return job.writeFailed || cairo_surface_status(job.surface) != CAIRO_STATUS_SUCCESS;
}

int endPage(PrinterJob &job) {
    cairo_show_page(job.cr);
    cairo_destroy(job.cr);
    job.cr = nullptr;
    job.doc = DocState::Started;
    if (surfaceFailed(job)) return job.writeFailed ? writeFailure(job) : fail(ERROR_NOT_ENOUGH_MEMORY);
    return 1;
}

} // namespace

void discardDocument(PrinterJob &job) {
    if (job.spoolJobId > 0) {
        DWORD ignored = 0;
        spool::controlJob(job.desc.queue, job.spoolJobId, JOB_CONTROL_CANCEL, &ignored);
        job.spoolJobId = 0;
    }
    FILE *f = job.file;
    job.file = nullptr; // cairo's last writes go nowhere
    if (job.cr) cairo_destroy(job.cr);
    job.cr = nullptr;
    if (job.surface) {
        cairo_surface_finish(job.surface);
        cairo_surface_destroy(job.surface);
    }
    job.surface = nullptr;
    if (f) {
        discardReplacement(job.output);
        std::fclose(f);
        releaseReplacement(job.output);
    }
    job.output = OutputReplacement{};
    job.doc = DocState::None;
    job.writeFailed = false;
    job.writeErrno = 0;
}

void forgetPrintedFile(PrinterJob &job) {
    if (job.printedFd >= 0) close(job.printedFd);
    job.printedFd = -1;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

int StartDocA(HDC dc, const DOCINFOA *info) {
    PrinterJob *job = printerOf(dc);
    if (!job) return fail(ERROR_INVALID_HANDLE);
    if (!info) return fail(ERROR_INVALID_PARAMETER);
    if (job->doc != DocState::None) return fail(ERROR_INVALID_PARAMETER);
    const bool hasOutput = info->lpszOutput && info->lpszOutput[0] != '\0';
    // The virtual printer has nowhere to put a document without a file name.
    if (!hasOutput && job->desc.writesFileOnly) return fail(ERROR_INVALID_PARAMETER);
    forgetPrintedFile(*job);
    FILE *f = nullptr;
    if (hasOutput) {
        const std::string path = toNativePath(info->lpszOutput);
        if (path.size() >= 4096) return fail(ERROR_FILENAME_EXCED_RANGE);
        job->keepPrinted = (info->fwType & DI_PRIVATE_OUTPUT) != 0;
        f = openOutput(*job, path, job->keepPrinted);
        if (!f) return fail(spoolErrorFromErrno(errno));
    } else {
        const int fd = spool::openSpoolFile();
        f = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
        if (!f) {
            const int e = errno;
            if (fd >= 0) close(fd);
            return fail(spoolErrorFromErrno(e));
        }
        DWORD error = 0;
        const std::string title = info->lpszDocName ? info->lpszDocName : "";
        const int id =
            spool::createJob(job->desc.queue, title,
                             spool::optionsFromDevMode(job->devMode.empty() ? nullptr : job->devMode.data(),
                                                       job->desc.queueMedia),
                             &error);
        if (id <= 0) {
            std::fclose(f);
            return fail(error);
        }
        job->spoolJobId = id;
    }
    job->file = f;
    job->writeFailed = false;
    job->writeErrno = 0;
    const PrinterDescription &d = job->desc;
    job->surface = cairo_pdf_surface_create_for_stream(writeToFile, job, points(d.paperWidth, d.dpiX),
                                                       points(d.paperHeight, d.dpiY));
    if (cairo_surface_status(job->surface) != CAIRO_STATUS_SUCCESS) {
        discardDocument(*job);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // The document's name is the title the file shows, as the print server
    // shows it for the job.
    std::string title;
    if (info->lpszDocName && info->lpszDocName[0] && utf8FromAnsi(info->lpszDocName, &title))
        cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    job->doc = DocState::Started;
    job->jobId = job->spoolJobId > 0 ? job->spoolJobId : nextJobId();
    return job->jobId;
}

int StartPage(HDC dc) {
    PrinterJob *job = printerOf(dc);
    if (!job) return fail(ERROR_INVALID_HANDLE);
    if (job->doc != DocState::Started) return fail(ERROR_INVALID_PARAMETER);
    takePendingSettings(dc);
    const PrinterDescription &d = job->desc;
    // ResetDCA may have changed the paper since the last page.
    cairo_pdf_surface_set_size(job->surface, points(d.paperWidth, d.dpiX), points(d.paperHeight, d.dpiY));
    cairo_t *cr = cairo_create(job->surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Device units are dots of the printable area.
    cairo_scale(cr, 72.0 / d.dpiX, 72.0 / d.dpiY);
    cairo_translate(cr, d.offsetX, d.offsetY);
    job->cr = cr;
    job->doc = DocState::PageOpen;
    return 1;
}

int EndPage(HDC dc) {
    PrinterJob *job = printerOf(dc);
    if (!job) return fail(ERROR_INVALID_HANDLE);
    if (job->doc != DocState::PageOpen) return fail(ERROR_INVALID_PARAMETER);
    return endPage(*job);
}

int EndDoc(HDC dc) {
    PrinterJob *job = printerOf(dc);
    if (!job) return fail(ERROR_INVALID_HANDLE);
    if (job->doc == DocState::None) return fail(ERROR_INVALID_PARAMETER);
    int rc = 1;
    // A page still open is ended rather than lost.
    if (job->doc == DocState::PageOpen) rc = endPage(*job);
    if (rc > 0) {
        cairo_surface_finish(job->surface);
        if (surfaceFailed(*job)) rc = job->writeFailed ? writeFailure(*job) : fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (rc > 0) {
        cairo_surface_destroy(job->surface);
        job->surface = nullptr;
        FILE *f = job->file;
        job->file = nullptr;
        // Buffered bytes may only fail now; a file cut short is not a document.
        int e = std::fflush(f) == 0 ? 0 : errno;
        DWORD sendError = 0;
        if (e == 0 && job->spoolJobId > 0 &&
            !spool::sendDocument(job->desc.queue, job->spoolJobId, fileno(f), "application/pdf", &sendError) &&
            sendError == 0)
            sendError = ERROR_WRITE_FAULT;
        if (job->output.fd >= 0) e = finishOutput(*job, f, e);
        else if (std::fclose(f) != 0 && e == 0) e = errno;
        if (e != 0) {
            job->writeErrno = e;
            rc = writeFailure(*job);
        } else if (sendError != 0) {
            SetLastError(sendError);
            rc = SP_ERROR;
        }
        // A job whose document did not arrive is cancelled, not left waiting.
        if (rc <= 0 && job->spoolJobId > 0) {
            const DWORD error = GetLastError();
            DWORD ignored = 0;
            spool::controlJob(job->desc.queue, job->spoolJobId, JOB_CONTROL_CANCEL, &ignored);
            SetLastError(error);
        }
        job->spoolJobId = 0;
        job->doc = DocState::None;
        return rc;
    }
    // A document that could not be written completely is not left behind.
    DWORD error = GetLastError();
    discardDocument(*job);
    SetLastError(error);
    return rc;
}

HANDLE OpenPrintedFile(HDC dc) {
    PrinterJob *job = printerOf(dc);
    if (!job) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    if (job->printedFd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = fcntl(job->printedFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) {
        const int e = errno;
        if (fd >= 0) close(fd);
        SetLastError(errorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    return adoptNativeFile(fd);
}

int AbortDoc(HDC dc) {
    PrinterJob *job = printerOf(dc);
    if (!job) return fail(ERROR_INVALID_HANDLE);
    if (job->doc == DocState::None) return fail(ERROR_INVALID_PARAMETER);
    discardDocument(*job);
    return 1;
}

} // namespace win
