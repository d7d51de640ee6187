#include "jobs/form_sections.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/command_recorder.h"
#include "core/device_kind.h"
#include "core/export_guard.h"
#include "core/job_context.h"
#include "core/job_devices.h"
#include "core/job_folders.h"
#include "core/job_table.h"
#include "core/page_geometry.h"
#include "core/page_start.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/dc_attributes.h"
#include "draw/device_layer.h"
#include "forms/field_overrides.h"
#include "forms/field_values.h"
#include "jobs/document_lifecycle.h"
#include "jobs/page_setup.h"
#include "jobs/printer_settings.h"
#include "jobs/settings.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"
#include "text/kinsoku_lists.h"

using namespace form;

namespace {

int32_t mulDiv(int64_t a, int64_t b, int64_t c) { return saturateToInt32(a * b / c); }

// The origin: the negative of the offset in twips and of the zoomed margin.
int32_t originFrom(int32_t offsetTwips, int32_t margin, int32_t zoom) {
    return saturateToInt32(-int64_t{offsetTwips} - int64_t{margin} * zoom / 100);
}

uint32_t readFile(void *source, void *buffer, uint32_t bytes) {
    win::DWORD read = 0;
    if (!win::ReadFile(static_cast<win::HANDLE>(source), buffer, bytes, &read, nullptr)) return 0;
    return read;
}

bool seekFile(void *source, int64_t offset) {
    if (offset > INT32_MAX) return false;
    return win::SetFilePointer(static_cast<win::HANDLE>(source), static_cast<win::LONG>(offset), nullptr,
                               win::FILE_BEGIN) != win::INVALID_SET_FILE_POINTER;
}

struct FileCloser {
    win::HANDLE file = win::INVALID_HANDLE_VALUE;
    ~FileCloser() { close(); }
    void close() {
        if (file != win::INVALID_HANDLE_VALUE && file != nullptr) win::CloseHandle(file);
        file = win::INVALID_HANDLE_VALUE;
    }
};

win::HANDLE openForRead(const char *name) {
    return win::CreateFileA(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                            win::FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The form file by the job's form folder first, then as given.
win::HANDLE openFormFile(int32_t handle, const char *fileName) {
    char path[win::MAX_PATH + 1] = {};
    if (makePathInFolder(handle, 0, fileName, path) == 0) {
        win::HANDLE f = openForRead(path);
        if (f != win::INVALID_HANDLE_VALUE) return f;
    }
    return openForRead(fileName);
}

void copyTextContextPlacement(JobContext &job) {
    job.textContext.originOffsetX = job.originOffsetX;
    job.textContext.originOffsetY = job.originOffsetY;
    job.textContext.pageOffsetX = job.sectionOffsetX;
    job.textContext.pageOffsetY = job.sectionOffsetY;
}

int32_t roomTenthMm(const JobContext &job) {
    return twipsToTenthMm(readI32(job.formHeader, HDR_PAGE_GEOMETRY + SI_AREA_HEIGHT));
}

int formVersion(const JobContext &job) { return readI16(job.formHeader, HDR_VERSION); }

void copyBounded(char *out, size_t size, const char *text) {
    out[0] = 0;
    if (text == nullptr) return;
    const size_t n = strnlen(text, size);
    // A name too long for the field is not kept cut: it would name another file.
    if (n >= size) return;
    std::memcpy(out, text, n + 1);
}

} // namespace

FormReader fileFormReader(void *file) {
    FormReader r{};
    r.source = file;
    r.read = readFile;
    r.seek = seekFile;
    win::DWORD high = 0;
    const win::DWORD low = win::GetFileSize(static_cast<win::HANDLE>(file), &high);
    r.size = low == win::INVALID_FILE_SIZE ? 0 : (int64_t{high} << 32) | low;
    return r;
}

void releaseValueArrays(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return;
    clearFieldOverrides(handle);
    FormLayout &layout = job->formLayouts[0];
    for (int k = 0; k < FORM_KIND_COUNT; ++k) {
        if (layout.values[k] == nullptr) continue;
        releaseValueSlotTexts(k, layout.values[k], layout.counts[k]);
        std::free(layout.values[k]);
        layout.values[k] = nullptr;
    }
}

void freeLayoutItems(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return;
    for (FormLayout &layout : job->formLayouts) freeLayoutArrays(layout);
}

int32_t freeFormData(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    // The finished document stays: a new form between kbEndDoc and
    // kbGetDocument must not lose it.
    releaseValueArrays(handle);
    freeLayoutItems(handle);
    job->layoutSlot = 0;
    std::free(job->sectionTable);
    job->sectionTable = nullptr;
    job->sectionTableCount = 0;
    std::free(job->fontTable);
    job->fontTable = nullptr;
    job->fontTableEntries = 0;
    return 0;
}

int32_t readSectionBody(int32_t handle, int32_t slot, int64_t fileOffset, FormReader &file, int32_t offsetX,
                        int32_t offsetY) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    if (slot != 0) slot = 0;
    FormLayout image;
    const int r = readSectionArrays(file, job->formHeader, fileOffset, image);
    if (r != 0) return r;

    releaseValueArrays(handle);
    freeLayoutArrays(job->formLayouts[slot]);
    job->formLayouts[slot] = image;

    const FormLayout &layout = job->formLayouts[slot];
    const int32_t marginLeft = sectionInfoValue(layout, SI_MARGIN_LEFT);
    const int32_t marginTop = sectionInfoValue(layout, SI_MARGIN_TOP);
    if (job->outputDc != nullptr && formVersion(*job) >= FORM_VERSION_801 &&
        (isPrinter(*job) || isPageImage(*job))) {
        setPrintableOffset(handle, offsetX, offsetY);
    } else if (isPdf(*job)) {
        job->originOffsetX =
            originFrom(hundredthMmToTwips(mulDiv(offsetX, job->zoom, 100)), marginLeft, job->zoom);
        job->originOffsetY =
            originFrom(hundredthMmToTwips(mulDiv(offsetY, job->zoom, 100)), marginTop, job->zoom);
    } else if (isPageImage(*job) && job->formZoom > 0) {
        // Page images draw at 96 dpi: the offset scales with the page, as
        // it does for forms of version 801 on.
        job->originOffsetX =
            originFrom(mulDiv(hundredthMmToTwips(offsetX), job->zoom, job->formZoom), marginLeft, job->zoom);
        job->originOffsetY =
            originFrom(mulDiv(hundredthMmToTwips(offsetY), job->zoom, job->formZoom), marginTop, job->zoom);
    } else {
        job->originOffsetX = originFrom(hundredthMmToTwips(offsetX), marginLeft, job->zoom);
        job->originOffsetY = originFrom(hundredthMmToTwips(offsetY), marginTop, job->zoom);
    }
    resetPageOffset(handle);
    copyTextContextPlacement(*job);
    return 0;
}

namespace {

// One kbSetForm call: its arguments (names in the system code page) and
// what its steps hand on. The failure exit keeps the reason for
// kbGetOpenError and releases the file and the tables read so far.
class FormLoad {
public:
    FormLoad(int32_t handle, JobContext &job, const char *fileName, int32_t sectionNumber,
             const char *sectionName, int32_t offsetX, int32_t offsetY)
        : handle_(handle), job_(job), callerFileName_(fileName), file_(fileName, job.stringMode),
          name_(sectionName, job.stringMode), sectionNumber_(sectionNumber), offsetX_(offsetX),
          offsetY_(offsetY) {}
    FormLoad(const FormLoad &) = delete;
    FormLoad &operator=(const FormLoad &) = delete;

    int32_t fail(int32_t code) {
        setOpenError(static_cast<int32_t>(win::GetLastError()));
        opened_.close();
        freeFormTables(tables_);
        return code;
    }

    // The form zoom: 100 where the page has a fixed scale (PDF, captured
    // printer output, recordings); page images scale it to 96 dpi.
    void applyZoom(int32_t zoom) {
        zoom_ = isPdf(job_) || (isPrinter(job_) && job_.captureOutput) || isRecording(job_) ? 100 : zoom;
        job_.formZoom = zoom_;
        if (isPageImage(job_)) {
            const int32_t dpi = deviceResolution(job_.outputDc);
            job_.zoom = dpi > 0 ? static_cast<int32_t>(zoom_ * 96.0 / dpi + 0.5) : zoom_;
        } else if (!isPdf(job_)) {
            job_.zoom = zoom_;
        }
        job_.textContext.zoom = job_.zoom;
        job_.formOffsetX = offsetX_;
        job_.formOffsetY = offsetY_;
    }

    // The origin from the offsets alone, until the section's margins are known.
    void setProvisionalOrigin() {
        if (isPdf(job_)) {
            job_.originOffsetX = -hundredthMmToTwips(mulDiv(job_.zoom, offsetX_, 100));
            job_.originOffsetY = 0;
        } else {
            job_.originOffsetX = -hundredthMmToTwips(offsetX_);
            job_.originOffsetY = -hundredthMmToTwips(offsetY_);
        }
        resetPageOffset(handle_);
        copyTextContextPlacement(job_);
    }

    // The file and its header, checked. A version-901 form loaded by number
    // starts its stacked sections at the top.
    int32_t openAndReadHeader() {
        opened_.file = openFormFile(handle_, file_.get());
        if (opened_.file == win::INVALID_HANDLE_VALUE || opened_.file == nullptr) return -42;
        reader_ = fileFormReader(opened_.file);
        const int r = readFormHeader(reader_, sectionNumber_, name_.get(), header_);
        version_ = readI16(header_, HDR_VERSION);
        if (version_ == FORM_VERSION_901 && sectionNumber_ != SECTION_BY_NAME &&
            reader_.position >= FORM_HEADER_PREFIX) {
            job_.sectionOffsetTwips = 0;
            job_.sectionPosition = 0;
        }
        return r;
    }

    // The header becomes the job's, with the caller's colour flag when one
    // was set.
    void installHeader() {
        job_.formSignatureAlt = readU16(header_, HDR_SIGNATURE) == FORM_SIGNATURE_ALT ? 1 : 0;
        std::memcpy(job_.formHeader, header_, form::FORM_HEADER_SIZE);
        if (job_.colorFixedByCaller) setColorOutput(job_, job_.callerColorOutput);
    }

    // Direct mode draws straight on the device: a page bitmap goes.
    void setDirectMode() {
        const int32_t directDraw = readI16(header_, HDR_DIRECT_DRAW);
        if (isPdf(job_)) {
            job_.directMode = 0;
            return;
        }
        if (hasDevicePageBitmap(handle_) && directDraw == 1) deleteDevicePageBitmap(handle_);
        job_.directMode = directDraw;
    }

    void setHeaderFlags() {
        const uint8_t flags = header_[HDR_FORM_FLAGS];
        job_.barcodeWholeDots = version_ < FORM_VERSION_701 ? 1 : (flags & FORM_FLAG_FINE_BARCODES) ? 0 : 1;
        job_.multibyteFontMode = (flags & FORM_FLAG_UNICODE_FONTS) ? 0 : 1;
    }

    // The section and font tables, the chosen section's body; the tables
    // become the job's and the file is closed.
    int32_t readSection() {
        int r = readFormTables(reader_, job_.formHeader, tables_);
        if (r != 0) return r;
        number_ = chooseFormSection(tables_, version_, sectionNumber_, name_.get());
        if (number_ < 0) return number_;
        r = readSectionBody(handle_, 0, sectionBodyOffset(tables_, job_.formHeader, number_), reader_, offsetX_,
                            offsetY_);
        if (r != 0) return r;
        opened_.close();
        job_.sectionTable = tables_.sections;
        job_.sectionTableCount = tables_.sectionCount;
        job_.fontTable = tables_.fonts;
        job_.fontTableEntries = tables_.fontEntries;
        tables_ = FormTables{};
        return 0;
    }

    // A paper whose page bitmap would pass the image limit at this job's
    // resolution and zoom is refused, and the form's items go again.
    int32_t checkPagePixels() {
        if (pagePixelsAllowed(handle_)) return 0;
        freeFormData(handle_);
        return -2;
    }

    // The effect zoom, and the first label cell.
    void resetLabelCell() {
        job_.effectZoomPercent = effectZoom(handle_);
        job_.labelStartCell = 1;
        job_.labelCellX = 0;
        job_.labelCellY = 0;
        job_.textContext.labelOffsetX = 0;
        job_.textContext.labelOffsetY = 0;
    }

    // The line breaker reads the form's kinsoku lists from the text context.
    void loadKinsoku() {
        loadKinsokuLists(job_.textContext, job_.formHeader);
        makeKinsokuListsW(job_.textContext);
        refreshTextContext(handle_);
    }

    // Recordings record the call with the form file; a started document
    // sends the form again at its next page.
    int32_t recordCall() {
        if (!isRecording(job_)) return 0;
        const char *file = file_.get();
        const int32_t r =
            sectionNumber_ == SECTION_BY_NAME
                ? recordSetForm(handle_, file, number_, name_.get(), zoom_, offsetX_, offsetY_)
                : recordSelectForm(handle_, file, number_, name_.get(), zoom_, offsetX_, offsetY_);
        if (r != 0) return r;
        if (job_.documentStarted) job_.formResendPending = 1;
        return 0;
    }

    // What kbSetSection loads again from.
    void keepSelection() {
        FormSelection &sel = job_.formSelection;
        copyBounded(sel.fileName, sizeof sel.fileName, callerFileName_);
        sel.sectionNumber = number_;
        copyBounded(sel.sectionName, sizeof sel.sectionName, name_.get());
        sel.zoom = zoom_;
        sel.offsetX = offsetX_;
        sel.offsetY = offsetY_;
    }

    // PDF pages take the form's paper, margins and area in points.
    void setPdfPageGeometry() {
        if (!isPdf(job_) || job_.pdfDocument == nullptr) return;
        const uint8_t *g = version_ == FORM_VERSION_901 ? job_.formHeader + HDR_PAGE_GEOMETRY
                                                        : job_.formLayouts[0].sectionInfo;
        pdfSetFontSizeMode(job_.pdfDocument, job_.multibyteFontMode);
        pdfSetPageGeometry(job_.pdfDocument, readI32(g, SI_PAPER_WIDTH) / 20, readI32(g, SI_PAPER_HEIGHT) / 20,
                           readI32(g, SI_MARGIN_LEFT) / 20, readI32(g, SI_MARGIN_TOP) / 20,
                           readI32(g, SI_AREA_WIDTH) / 20, readI32(g, SI_AREA_HEIGHT) / 20);
    }

    // In a started document the page in progress takes the new form's paper:
    // a printer's page bitmap, a page image's whole page.
    void renewPageInProgress() {
        if (!job_.documentStarted) return;
        int32_t paperWidth, paperHeight;
        currentPaperTwips(handle_, &paperWidth, &paperHeight);
        if (isPrinter(job_)) renewPrinterPageBitmap(handle_, paperWidth, paperHeight);
        if (version_ != FORM_VERSION_901 && isPageImage(job_)) beginFormImagePage(handle_);
    }

    // Captured printer output after its first page takes the form's
    // orientation and paper unless printer settings were given. The form's
    // own paper is no setting given: the next form takes its paper too.
    void applyFormPaperToCapture() {
        if (!isPrinter(job_) || !job_.captureOutput || version_ == FORM_VERSION_901 || job_.devModeApplied ||
            job_.pageCount <= 0)
            return;
        const std::string text = formPaperSettings(handle_);
        if (text.empty()) return;
        applyDevModeText(handle_, text.c_str());
        job_.devModeApplied = 0;
    }

    // On a page in progress the job's pens, brush and free-text font are made
    // again in the new form's font mode and zoom (a page image begun again
    // has made them already).
    void reapplyDrawingStateOnPage() {
        if (version_ != FORM_VERSION_901 && isPageImage(job_)) return;
        reapplyJobDrawingState(handle_);
    }

private:
    const int32_t handle_;
    JobContext &job_;
    const char *const callerFileName_;
    const AnsiArgument file_, name_;
    const int32_t sectionNumber_, offsetX_, offsetY_;
    int32_t zoom_ = 100;
    FileCloser opened_;
    FormReader reader_{};
    FormTables tables_{};
    uint8_t header_[form::FORM_HEADER_SIZE] = {};
    int version_ = 0;
    int number_ = 0;
};

} // namespace

static int32_t setForm(int32_t handle, const char *fileName, int32_t sectionNumber, const char *sectionName,
                       int32_t zoom, int32_t offsetX, int32_t offsetY) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    if (zoom < 1 || zoom > 1000 || fileName == nullptr || fileName[0] == 0) return -2;
    FormLoad load(handle, *job, fileName, sectionNumber, sectionName, offsetX, offsetY);
    load.applyZoom(zoom);
    load.setProvisionalOrigin();
    if (const int32_t r = load.openAndReadHeader(); r != 0) return load.fail(r);
    load.installHeader();
    load.setDirectMode();
    load.setHeaderFlags();
    freeFormData(handle);
    if (const int32_t r = load.readSection(); r != 0) return load.fail(r);
    if (const int32_t r = load.checkPagePixels(); r != 0) return load.fail(r);
    load.resetLabelCell();
    load.loadKinsoku();
    if (const int32_t r = load.recordCall(); r != 0) return load.fail(r);
    load.keepSelection();
    load.setPdfPageGeometry();
    load.renewPageInProgress();
    load.applyFormPaperToCapture();
    load.reapplyDrawingStateOnPage();
    return 0;
}

int32_t findFormSection(int32_t handle, const char *fileName, const char *sectionName) {
    if (fileName == nullptr || fileName[0] == 0) return -2;
    FileCloser opened;
    opened.file = openFormFile(handle, fileName);
    if (opened.file == win::INVALID_HANDLE_VALUE || opened.file == nullptr) return -42;
    FormReader reader = fileFormReader(opened.file);
    uint8_t header[form::FORM_HEADER_SIZE];
    if (formRead(reader, header, form::FORM_HEADER_SIZE) != form::FORM_HEADER_SIZE) return -2;
    // The count is not checked by signature or version here; a table the
    // file cannot hold is short.
    const int32_t count = readI32(header, HDR_SECTION_COUNT);
    if (count < 1) return -21;
    if (int64_t{count} * SECTION_ENTRY_SIZE > reader.size - reader.position) return -43;
    std::unique_ptr<uint8_t[]> table(new (std::nothrow)
                                         uint8_t[static_cast<size_t>(count) * SECTION_ENTRY_SIZE]);
    if (!table) return -4;
    if (formRead(reader, table.get(), static_cast<uint32_t>(count * SECTION_ENTRY_SIZE)) !=
        static_cast<uint32_t>(count * SECTION_ENTRY_SIZE))
        return -43;
    for (int i = 0; i < count; ++i) {
        uint8_t *entry = table.get() + i * SECTION_ENTRY_SIZE;
        entry[SEC_NAME + SECTION_NAME_SIZE - 1] = 0;
        if (!sectionNameMatches(entry, sectionName)) continue;
        uint8_t body[SECTION_HEADER_901];
        const int64_t offset = int64_t{readI32(entry, SEC_BODY_OFFSET)} + readI32(header, HDR_SECTION_BASE);
        if (!formSeek(reader, offset) || formRead(reader, body, SECTION_HEADER_901) != SECTION_HEADER_901)
            return -21;
        return twipsToTenthMm(readI32(body, SECTION_HEIGHT_901));
    }
    return -21;
}

static int32_t setSection(int32_t handle, const char *sectionName) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    if (sectionName == nullptr || sectionName[0] == 0) return -126;
    AnsiArgument name(sectionName, job->stringMode);
    const size_t length = strnlen(name.get(), 262);
    if (length == 0 || length > 260) return -126;

    // The kept file name is the caller's; kbSetForm converts it again.
    AnsiArgument file(job->formSelection.fileName, job->stringMode);
    const int32_t h = findFormSection(handle, file.get(), name.get());
    if (h <= 0) return h;
    if (int64_t{h} + job->sectionPosition > roomTenthMm(*job)) return -127;
    releaseValueArrays(handle);

    const FormSelection sel = job->formSelection;
    int32_t r =
        kbSetForm(handle, sel.fileName, SECTION_BY_NAME, sectionName, sel.zoom, sel.offsetX, sel.offsetY);
    job->sectionOffsetY = mulDiv(job->sectionOffsetTwips, job->zoom, 100);
    job->textContext.pageOffsetY = job->sectionOffsetY;
    if (isRecording(*job)) {
        r = recordSelectSection(handle, name.get());
        if (r == 0) copyBounded(job->sectionName, sizeof job->sectionName, name.get());
    }
    return r;
}

static int32_t drawSection(int32_t handle, int32_t mode) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    const int32_t s = twipsToTenthMm(sectionInfoValue(job->formLayouts[0], SI_LABEL_HEIGHT));
    const int32_t room = roomTenthMm(*job);
    if (int64_t{s} + job->sectionPosition > room) return -127;
    int32_t r = kbDrawForm(handle, mode);
    job->sectionPosition = saturateToInt32(int64_t{job->sectionPosition} + s);
    job->sectionOffsetTwips = saturateToInt32(int64_t{job->sectionOffsetTwips} +
                                              sectionInfoValue(job->formLayouts[0], SI_LABEL_HEIGHT));
    job->sectionOffsetY = mulDiv(job->sectionOffsetTwips, job->zoom, 100);
    job->textContext.pageOffsetY = job->sectionOffsetY;
    clearFieldOverrides(handle);
    if (isRecording(*job)) {
        r = recordDrawSection(handle, mode);
        if (r != 0) return r;
    }
    if (int64_t{s} + job->sectionPosition > room) r = 1;
    return r;
}

int32_t beginFormImagePage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    freeFieldValues(handle);
    resetPageOffset(handle);
    job->pageOpen = 0;
    job->sectionOffsetTwips = 0;
    job->sectionPosition = 0;
    restoreDcAttributes(handle);
    deletePageBitmap(handle);
    const int32_t paperWidth = sectionInfoValue(job->formLayouts[0], SI_PAPER_WIDTH);
    const int32_t paperHeight = sectionInfoValue(job->formLayouts[0], SI_PAPER_HEIGHT);
    int32_t width = 0, height = 0;
    imagePageSize(handle, paperWidth, paperHeight, &width, &height);
    job->outputBitmapWidth = width;
    job->outputBitmapHeight = height;
    const int32_t r = createPageBitmap(handle, width, height);
    job->pageOpen = 1;
    saveDcAttributes(handle);
    reapplyDrawingState(handle);
    return r;
}

extern "C" KB_API int32_t kbSetForm(int32_t handle, const char *fileName, int32_t sectionNumber,
                                    const char *sectionName, int32_t zoom, int32_t offsetX, int32_t offsetY) {
    return guardExport(ERR_BAD_ARGUMENT, [&] {
        return setForm(handle, fileName, sectionNumber, sectionName, zoom, offsetX, offsetY);
    });
}

extern "C" KB_API int32_t kbSetSection(int32_t handle, const char *sectionName) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setSection(handle, sectionName); });
}

extern "C" KB_API int32_t kbDrawSection(int32_t handle, int32_t mode) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return drawSection(handle, mode); });
}
