/*
 * Loads a section of a form file into a job and places it on the page, and stacks version 901
 * sections down one page. kbSetForm runs the whole load: header, tables, section choice, body,
 * then the device setup. kbSetSection measures the named section with findFormSection, loads it
 * through kbSetForm and puts back the vertical offset; kbDrawSection draws it and moves that
 * offset on. The stack lives in the job twice, as sectionPosition in tenths of a millimetre for
 * the room checks and as sectionOffsetTwips for drawing. The text context holds its own copy of
 * the origin and page offset, so a change to those must be copied there as well.
 */
#include "forms/form_sections.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/document_lifecycle.h"
#include "core/job_context.h"
#include "core/job_devices.h"
#include "core/job_table.h"
#include "core/page_setup.h"
#include "core/command_recorder.h"
#include "core/printer_settings.h"
#include "core/settings.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/dc_attributes.h"
#include "draw/device_layer.h"
#include "draw/units.h"
#include "forms/field_overrides.h"
#include "forms/field_values.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"
#include "text/kinsoku_lists.h"

using namespace form;

namespace {

// The product is formed in 64 bits and the quotient drops its fraction toward zero: 11906 * 96 /
// 1440 gives 793. The divisor must not be 0.
int32_t mulDiv(int64_t a, int64_t b, int64_t c) { return saturateToInt32(a * b / c); }

// The origin: the negative of the offset in twips and of the zoomed margin.
int32_t originFrom(int32_t offsetTwips, int32_t margin, int32_t zoom) {
    // The margin scales with the zoom but the offset is taken as given: offset 100, margin 200 and
    // zoom 50 give -100 - 100 = -200.
    return saturateToInt32(-int64_t{offsetTwips} - int64_t{margin} * zoom / 100);
}

// A failed read counts as 0 bytes, so callers see an error and the end of the file alike, as a
// short read.
uint32_t readFile(void *source, void *buffer, uint32_t bytes) {
    win::DWORD read = 0;
    if (!win::ReadFile(static_cast<win::HANDLE>(source), buffer, bytes, &read, nullptr)) return 0;
    return read;
}

bool seekFile(void *source, int64_t offset) {
    // The high half of the distance is passed as null, so the offset has to fit a signed 32-bit
    // LONG; a larger one would be cut by the cast.
    if (offset > INT32_MAX) return false;
    return win::SetFilePointer(static_cast<win::HANDLE>(source), static_cast<win::LONG>(offset), nullptr,
                               win::FILE_BEGIN) != win::INVALID_SET_FILE_POINTER;
}

// Owns one file handle and closes it on every way out of the caller. close may also be called
// early: it resets the handle, so the destructor does not close it a second time.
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
    // A folder path that cannot be built, or names a file that does not open, falls through to the
    // name as given. The last error is then that of the second attempt.
    char path[win::MAX_PATH + 1] = {};
    if (makePathInFolder(handle, 0, fileName, path) == 0) {
        win::HANDLE f = openForRead(path);
        if (f != win::INVALID_HANDLE_VALUE) return f;
    }
    return openForRead(fileName);
}

// Must follow each change of the job's origin or section offset that text drawing has to see,
// since the text context does not read the job's fields.
void copyTextContextPlacement(JobContext &job) {
    job.textContext.originOffsetX = job.originOffsetX;
    job.textContext.originOffsetY = job.originOffsetY;
    job.textContext.pageOffsetX = job.sectionOffsetX;
    job.textContext.pageOffsetY = job.sectionOffsetY;
}

// Height of the printable area in tenths of a millimetre, taken from the header's page geometry
// and not from the loaded section, so it stays the same while sections of one form are stacked.
int32_t roomTenthMm(const JobContext &job) {
    return twipsToTenthMm(readI32(job.formHeader, HDR_PAGE_GEOMETRY + SI_AREA_HEIGHT));
}

int formVersion(const JobContext &job) { return readI16(job.formHeader, HDR_VERSION); }


// Copies text into a field of `size` bytes. Null or text that does not fit with its NUL leaves the
// field empty: with size 4, "abc" is copied and "abcd" is not.
void copyBounded(char *out, size_t size, const char *text) {
    out[0] = 0;
    if (text == nullptr) return;
    const size_t n = strnlen(text, size);
    // A name too long for the field is not kept cut: it would name another file.
    if (n >= size) return;
    std::memcpy(out, text, n + 1);
}

} // namespace

// The reader borrows the handle; closing it stays with the caller. Its position starts at 0, so
// the file must be at its beginning. When the size cannot be had it is 0, which makes
// findFormSection's table check fail with -43.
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

// Clears the drawing offset but neither the stack position nor the text context's copy. kbSetForm
// and readSectionBody therefore call copyTextContextPlacement right after it.
int32_t resetPageOffset(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    job->sectionOffsetX = 0;
    job->sectionOffsetY = 0;
    return 0;
}

// Must run before the layout arrays are freed, because counts[k] tells how many value slots hold
// texts to release. The texts go first, then the array that points to them. Cleared pointers make
// a second call do nothing here.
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

// Releases the job's form: values, layouts, then both tables. Pointers and counts are cleared
// together, so a load that fails afterwards leaves an empty form and not dangling tables.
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

// Paper size in twips, 0 by 0 without a live job. Version 901 keeps the page geometry in the file
// header, the other versions in the section; both blocks use the same SI_ offsets.
void currentPaperTwips(int32_t handle, int32_t *width, int32_t *height) {
    *width = *height = 0;
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return;
    const uint8_t *info = formVersion(*job) == FORM_VERSION_901 ? job->formHeader + HDR_PAGE_GEOMETRY
                                                                : job->formLayouts[0].sectionInfo;
    *width = readI32(info, SI_PAPER_WIDTH);
    *height = readI32(info, SI_PAPER_HEIGHT);
}

void currentMarginTwips(int32_t handle, int32_t *left, int32_t *top) {
    *left = *top = 0;
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return;
    *left = sectionInfoValue(job->formLayouts[0], SI_MARGIN_LEFT);
    *top = sectionInfoValue(job->formLayouts[0], SI_MARGIN_TOP);
}

// Loads one body and computes the origin from its margins. The offsets are in hundredths of a
// millimetre. job->formHeader must already hold this file's header, since both the reading and the
// choice of origin depend on its version. Any slot other than 0 is treated as 0.
int32_t readSectionBody(int32_t handle, int32_t slot, int64_t fileOffset, FormReader &file,
                        int32_t offsetX, int32_t offsetY) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    if (slot != 0) slot = 0;
    // The body goes into a local image first, so a failed read returns with the job's present
    // layout untouched.
    FormLayout image;
    const int r = readSectionArrays(file, job->formHeader, fileOffset, image);
    if (r != 0) return r;

    // The old values are released while the old counts are still there; after the assignment the
    // job holds the new arrays.
    releaseValueArrays(handle);
    freeLayoutArrays(job->formLayouts[slot]);
    job->formLayouts[slot] = image;

    const FormLayout &layout = job->formLayouts[slot];
    const int32_t marginLeft = sectionInfoValue(layout, SI_MARGIN_LEFT);
    const int32_t marginTop = sectionInfoValue(layout, SI_MARGIN_TOP);
    const int32_t kind = job->deviceKind;
    // Printer and page image jobs with a DC leave the origin to setPrintableOffset from version
    // 801 on. A PDF scales the offset as well as the margin: at zoom 50 an offset of 2540 becomes
    // 1270, or 720 twips. The rest scale the margin alone.
    if (job->outputDc != nullptr && formVersion(*job) >= FORM_VERSION_801 &&
        (kind == DEVICE_PRINTER || isPageImageKind(kind))) {
        setPrintableOffset(handle, offsetX, offsetY);
    } else if (kind == DEVICE_PDF) {
        job->originOffsetX = originFrom(hundredthMmToTwips(mulDiv(offsetX, job->zoom, 100)), marginLeft, job->zoom);
        job->originOffsetY = originFrom(hundredthMmToTwips(mulDiv(offsetY, job->zoom, 100)), marginTop, job->zoom);
    } else {
        job->originOffsetX = originFrom(hundredthMmToTwips(offsetX), marginLeft, job->zoom);
        job->originOffsetY = originFrom(hundredthMmToTwips(offsetY), marginTop, job->zoom);
    }
    // The new section starts without a page offset. kbSetSection restores the stacked one after
    // kbSetForm returns.
    resetPageOffset(handle);
    copyTextContextPlacement(*job);
    return 0;
}

// Selects a form file and section for the job. Results are 0 or a negative code. A failure in the
// header keeps the earlier form's arrays, though zoom, offsets and origin have already changed;
// after freeFormData a failure leaves the job without the earlier form.
extern "C" KB_API int32_t kbSetForm(int32_t handle, const char *fileName, int32_t sectionNumber,
                                    const char *sectionName, int32_t zoom, int32_t offsetX,
                                    int32_t offsetY) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    if (zoom < 1 || zoom > 1000 || fileName == nullptr || fileName[0] == 0) return -2;

    AnsiArgument file(fileName, job->stringMode);
    AnsiArgument name(sectionName, job->stringMode);
    const char *ansiName = name.get();

    // Zoom.
    const int32_t kind = job->deviceKind;
    // PDF, captured printer and recording jobs load at 100 whatever zoom was asked for, and 100 is
    // also what the selection keeps for kbSetSection.
    const int32_t z = (kind == DEVICE_PDF || (kind == DEVICE_PRINTER && job->captureOutput) ||
                       kind == DEVICE_RECORDING) ? 100 : zoom;
    job->formZoom = z;
    if (isPageImageKind(kind)) {
        const int32_t dpi = deviceResolution(job->outputDc);
        // Page images are scaled to 96 dpi with rounding: zoom 100 at 200 dpi gives 48.5, stored
        // as 48. Without a usable resolution the zoom stays as it is. A PDF job keeps the
        // job->zoom it had.
        job->zoom = dpi > 0 ? static_cast<int32_t>(z * 96.0 / dpi + 0.5) : z;
    } else if (kind != DEVICE_PDF) {
        job->zoom = z;
    }
    job->textContext.zoom = job->zoom;
    job->formOffsetX = offsetX;
    job->formOffsetY = offsetY;

    // Provisional origin.
    if (kind == DEVICE_PDF) {
        // The margins are unknown until the body is read, so readSectionBody replaces this origin;
        // it stays in force when the load fails before that.
        job->originOffsetX = -hundredthMmToTwips(mulDiv(job->zoom, offsetX, 100));
        job->originOffsetY = 0;
    } else {
        job->originOffsetX = -hundredthMmToTwips(offsetX);
        job->originOffsetY = -hundredthMmToTwips(offsetY);
    }
    resetPageOffset(handle);
    copyTextContextPlacement(*job);

    FileCloser opened;
    FormTables tables{};
    auto fail = [&](int32_t code) {
        // The system error is fetched before the file is closed, because CloseHandle may change
        // it.
        setOpenError(static_cast<int32_t>(win::GetLastError()));
        opened.close();
        freeFormTables(tables);
        return code;
    };

    opened.file = openFormFile(handle, file.get());
    if (opened.file == win::INVALID_HANDLE_VALUE || opened.file == nullptr) return fail(-42);
    FormReader reader = fileFormReader(opened.file);

    uint8_t header[form::FORM_HEADER_SIZE];
    int r = readFormHeader(reader, sectionNumber, ansiName, header);
    const int version = readI16(header, HDR_VERSION);
    // Choosing a 901 section by number starts a new stack. A choice by name, as kbSetSection makes
    // it, keeps the position so the section lands below those already drawn. This happens before
    // the header result is looked at, as long as the header prefix was read.
    if (version == FORM_VERSION_901 && sectionNumber != SECTION_BY_NAME && reader.position >= FORM_HEADER_PREFIX) {
        job->sectionOffsetTwips = 0;
        job->sectionPosition = 0;
    }
    if (r != 0) return fail(r);
    job->formSignatureAlt = readU16(header, HDR_SIGNATURE) == FORM_SIGNATURE_ALT ? 1 : 0;

    // readFormTables rewrites the font count in the header it is given, so the job's copy has to
    // be in place first.
    std::memcpy(job->formHeader, header, form::FORM_HEADER_SIZE);
    if (job->colorFixedByCaller) setColorOutput(*job, job->callerColorOutput);

    // Direct mode.
    const int32_t directDraw = readI16(header, HDR_DIRECT_DRAW);
    if (kind == DEVICE_PDF) {
        job->directMode = 0;
    } else {
        // A form with direct drawing set to 1 does not use the device page bitmap, so one left
        // from an earlier form is deleted.
        if (hasDevicePageBitmap(handle) && directDraw == 1) deleteDevicePageBitmap(handle);
        job->directMode = directDraw;
    }
    const uint8_t flags = header[HDR_FORM_FLAGS];
    // Forms before version 701 get whole-dot barcodes whatever their flags say; from 701 on the
    // flag turns them off.
    job->barcodeWholeDots = version < FORM_VERSION_701 ? 1 : (flags & FORM_FLAG_FINE_BARCODES) ? 0 : 1;
    job->multibyteFontMode = (flags & FORM_FLAG_UNICODE_FONTS) ? 0 : 1;

    // Needed before the new tables are stored, as the assignments further down would otherwise
    // lose the old allocations.
    freeFormData(handle);

    r = readFormTables(reader, job->formHeader, tables);
    if (r != 0) return fail(r);
    const int number = chooseFormSection(tables, version, sectionNumber, ansiName);
    if (number < 0) return fail(number);
    r = readSectionBody(handle, 0, sectionBodyOffset(tables, job->formHeader, number), reader, offsetX, offsetY);
    if (r != 0) return fail(r);
    opened.close();
    job->sectionTable = tables.sections;
    job->sectionTableCount = tables.sectionCount;
    job->fontTable = tables.fonts;
    job->fontTableEntries = tables.fontEntries;
    // The job owns both tables now. Emptying the local copy keeps a later fail, such as one from
    // the recorder, from freeing them under the job.
    tables = FormTables{};

    job->effectZoomPercent = effectZoom(handle);
    job->labelStartCell = 1;
    job->labelCellX = 0;
    job->labelCellY = 0;
    job->textContext.labelOffsetX = 0;
    job->textContext.labelOffsetY = 0;

    // The line breaker reads the form's kinsoku lists from the text context.
    loadKinsokuLists(job->textContext, job->formHeader);
    // Works from the text context alone, so the lists must have been loaded into it first.
    makeKinsokuListsW(job->textContext);
    refreshTextContext(handle);

    const bool bySection = sectionNumber == SECTION_BY_NAME;
    if (kind == DEVICE_RECORDING) {
        const int32_t rec = bySection
            ? recordSetForm(handle, file.get(), number, ansiName, z, offsetX, offsetY)
            : recordSelectForm(handle, file.get(), number, ansiName, z, offsetX, offsetY);
        if (rec != 0) return fail(rec);
        if (job->documentStarted) job->formResendPending = 1;
    }

    FormSelection &sel = job->formSelection;
    // The file name is kept as the caller passed it, not converted, because kbSetSection hands it
    // back to kbSetForm, which converts it again. The section number is the resolved one, even
    // after a choice by name.
    copyBounded(sel.fileName, sizeof sel.fileName, fileName);
    sel.sectionNumber = number;
    copyBounded(sel.sectionName, sizeof sel.sectionName, ansiName);
    sel.zoom = z;
    sel.offsetX = offsetX;
    sel.offsetY = offsetY;

    int32_t paperWidth, paperHeight;
    currentPaperTwips(handle, &paperWidth, &paperHeight);
    if (kind == DEVICE_PDF && job->pdfDocument != nullptr) {
        const uint8_t *g = version == FORM_VERSION_901 ? job->formHeader + HDR_PAGE_GEOMETRY
                                                       : job->formLayouts[0].sectionInfo;
        pdfSetFontSizeMode(job->pdfDocument, job->multibyteFontMode);
        // Twips divided by 20 are points: a paper width of 11906 becomes 595.
        pdfSetPageGeometry(job->pdfDocument, readI32(g, SI_PAPER_WIDTH) / 20, readI32(g, SI_PAPER_HEIGHT) / 20,
                           readI32(g, SI_MARGIN_LEFT) / 20, readI32(g, SI_MARGIN_TOP) / 20,
                           readI32(g, SI_AREA_WIDTH) / 20, readI32(g, SI_AREA_HEIGHT) / 20);
    }
    if (job->documentStarted) {
        if (kind == DEVICE_PRINTER) renewPrinterPageBitmap(handle, paperWidth, paperHeight);
        // A 901 section does not open a new image page here, since several of them may share one.
        if (version != FORM_VERSION_901 && isPageImageKind(kind)) beginFormImagePage(handle);
    }
    // A captured printer job that already has pages takes orientation and paper from the new form,
    // as text such as "1,9", unless a device mode was applied before. Paper 0 means there is
    // nothing to apply.
    if (kind == DEVICE_PRINTER && job->captureOutput && version != FORM_VERSION_901 && !job->devModeApplied &&
        job->pageCount > 0) {
        int32_t orientation = 0, paper = 0;
        formOrientationAndPaper(handle, &orientation, &paper);
        if (paper != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%d,%d", orientation, paper);
            applyDevModeText(handle, text);
        }
    }
    return 0;
}

// Returns the named section's height in tenths of a millimetre without changing the loaded form,
// or a negative code. The first entry with a matching name decides; the height is read from the
// start of its body in the 901 layout.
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
    // Checked before allocating, so a large count in a small file cannot ask for a huge block:
    // 1000 entries of 44 bytes need 44000 bytes after the header.
    if (int64_t{count} * SECTION_ENTRY_SIZE > reader.size - reader.position) return -43;
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[static_cast<size_t>(count) * SECTION_ENTRY_SIZE]);
    if (!table) return -4;
    if (formRead(reader, table.get(), static_cast<uint32_t>(count * SECTION_ENTRY_SIZE)) !=
        static_cast<uint32_t>(count * SECTION_ENTRY_SIZE))
        return -43;
    for (int i = 0; i < count; ++i) {
        uint8_t *entry = table.get() + i * SECTION_ENTRY_SIZE;
        // The stored name may fill its field; the forced NUL keeps the comparison inside the
        // entry.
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

// Loads the named section of the current form file below the sections already drawn. The name may
// have 1 to 260 bytes after conversion. Returns -127 when the section does not fit the remaining
// room.
extern "C" KB_API int32_t kbSetSection(int32_t handle, const char *sectionName) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    if (sectionName == nullptr || sectionName[0] == 0) return -126;
    AnsiArgument name(sectionName, job->stringMode);
    const size_t length = strnlen(name.get(), 262);
    if (length == 0 || length > 260) return -126;

    // The kept file name is the caller's; kbSetForm converts it again.
    AnsiArgument file(job->formSelection.fileName, job->stringMode);
    const int32_t h = findFormSection(handle, file.get(), name.get());
    // Zero or less ends the call before the loaded section is touched.
    if (h <= 0) return h;
    // With 2000 used, a height of 500 and room for 2400, the sum 2500 gives -127. An exact fit
    // passes.
    if (int64_t{h} + job->sectionPosition > roomTenthMm(*job)) return -127;
    releaseValueArrays(handle);

    // A copy is needed because kbSetForm rewrites job->formSelection, and clears its file name
    // before copying the argument into it.
    const FormSelection sel = job->formSelection;
    int32_t r = kbSetForm(handle, sel.fileName, SECTION_BY_NAME, sectionName, sel.zoom, sel.offsetX, sel.offsetY);
    // The load set the page offset to 0. It is rebuilt from the unzoomed twips, so 1440 at zoom 50
    // gives 720, and copied to the text context.
    job->sectionOffsetY = mulDiv(job->sectionOffsetTwips, job->zoom, 100);
    job->textContext.pageOffsetY = job->sectionOffsetY;
    if (job->deviceKind == DEVICE_RECORDING) {
        r = recordSelectSection(handle, name.get());
        if (r == 0) copyBounded(job->sectionName, sizeof job->sectionName, name.get());
    }
    return r;
}

// Draws the loaded section at the stack position and moves the position down by its height.
// Returns -127 without drawing when it does not fit, and 1 when it was drawn but the same section
// would not fit once more.
extern "C" KB_API int32_t kbDrawSection(int32_t handle, int32_t mode) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    const int32_t s = twipsToTenthMm(sectionInfoValue(job->formLayouts[0], SI_LABEL_HEIGHT));
    const int32_t room = roomTenthMm(*job);
    if (int64_t{s} + job->sectionPosition > room) return -127;
    int32_t r = kbDrawForm(handle, mode);
    job->sectionPosition = saturateToInt32(int64_t{job->sectionPosition} + s);
    // The sum is kept in unzoomed twips and scaled afresh each time, so rounding does not build up
    // from section to section.
    job->sectionOffsetTwips =
        saturateToInt32(int64_t{job->sectionOffsetTwips} + sectionInfoValue(job->formLayouts[0], SI_LABEL_HEIGHT));
    job->sectionOffsetY = mulDiv(job->sectionOffsetTwips, job->zoom, 100);
    job->textContext.pageOffsetY = job->sectionOffsetY;
    clearFieldOverrides(handle);
    if (job->deviceKind == DEVICE_RECORDING) {
        r = recordDrawSection(handle, mode);
        if (r != 0) return r;
    }
    // The position already includes this section: with height 500 and room 1200, the second
    // drawing leaves 1000, and 1000 + 500 exceeds 1200.
    if (int64_t{s} + job->sectionPosition > room) r = 1;
    return r;
}

// Starts an empty page image sized for the loaded section and resets the stack. The DC attributes
// are restored before the old bitmap goes and saved again once the new one exists; the drawing
// state is then applied anew.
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
    const int32_t dpiX = win::GetDeviceCaps(job->outputDc, win::LOGPIXELSX);
    const int32_t dpiY = win::GetDeviceCaps(job->outputDc, win::LOGPIXELSY);
    // Twips become pixels at the DC's resolution and are then zoomed: 11906 twips at 96 dpi and
    // zoom 100 give 793 pixels.
    int32_t width = mulDiv(mulDiv(paperWidth, dpiX, 1440), job->zoom, 100);
    int32_t height = mulDiv(mulDiv(paperHeight, dpiY, 1440), job->zoom, 100);
    if (job->deviceKind == DEVICE_BMP) {
        // For BMP jobs a size given at creation replaces the form's paper size, each side on its
        // own.
        if (job->createPageWidth > 0)
            width = mulDiv(mm100ToDevice(job->createPageWidth, job->outputDpi), job->zoom, 100);
        if (job->createPageHeight > 0)
            height = mulDiv(mm100ToDevice(job->createPageHeight, job->outputDpi), job->zoom, 100);
    }
    job->outputBitmapWidth = width;
    job->outputBitmapHeight = height;
    const int32_t r = createPageBitmap(handle, width, height);
    job->pageOpen = 1;
    saveDcAttributes(handle);
    reapplyDrawingState(handle);
    return r;
}
