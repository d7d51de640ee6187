// The print dialogs of a printer job (kbPrintDialog, kbPrintDialogEx): the
// user chooses the printer, the pages and the copies, and the chosen
// printer's DC becomes the job's output. kbGetPrintDC offers the
// print-setup dialog without a job; its DC belongs to the caller.
#include "jobs/print_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bounded_text.h"
#include "core/export_guard.h"
#include "core/form_format.h"
#include "core/job_devices.h"
#include "core/job_table.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "jobs/document_lifecycle.h"
#include "jobs/job_printer_settings.h"
#include "jobs/printer_codes.h"
#include "jobs/printer_handle.h"
#include "jobs/printer_settings_text.h"
#include "jobs/settings.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

constexpr int32_t FIELD_MAXIMUM = 10; // nine characters and the terminator
// Both job dialogs ask for seven fields, and this count also sizes the value array in
// readDialogInput, so the two must stay in step.
constexpr int DIALOG_FIELDS = 7;
// The setup dialog reads only up to the copies; the two switches keep their 0.
constexpr int SETUP_FIELDS = 5;
// PD_RETURNDC makes the dialog create the DC that takeResult passes on; without it there would be
// no output to hand to the job.
constexpr win::DWORD PRINT_FLAGS = win::PD_RETURNDC | win::PD_NOSELECTION | win::PD_HIDEPRINTTOFILE;
constexpr win::DWORD SETUP_FLAGS = win::PD_RETURNDC | win::PD_PRINTSETUP | win::PD_NOSELECTION;

// Decimal with an optional sign; 0 without digits.
int32_t fieldValue(const char *field) {
    // Reading stops at the first character that is no digit, so "-12x" gives -12. The callers'
    // fields hold at most nine characters, which keeps the value within 32 bits.
    bool negative = false;
    if (*field == '-' || *field == '+') negative = *field++ == '-';
    int64_t v = 0;
    for (; *field >= '0' && *field <= '9' && v < 1000000000; ++field) v = v * 10 + (*field - '0');
    return static_cast<int32_t>(negative ? -v : v);
}

// What a dialog hands back, before it becomes a result text.
struct DialogResult {
    // The DC is a bare handle that nothing here deletes: whoever receives the result must keep or
    // delete it. from and to stay 0 unless the user chose a page range.
    std::string printer;
    int32_t from = 0, to = 0, copies = 1, collate = 0;
    win::HDC dc = nullptr;
};

// The device of a DEVNAMES block, else the DEVMODE's; empty without a DEVMODE.
std::string chosenDevice(const win::PRINTDLGA &pd, const win::DEVMODEA *dm) {
    if (!dm) return {};
    std::string name;
    if (pd.hDevNames) {
        // The name's offset comes from the block itself, so it is checked against the block's real
        // size and the search for the terminator ends at the block's end.
        const win::SIZE_T size = win::GlobalSize(pd.hDevNames);
        if (const auto *p = static_cast<const char *>(win::GlobalLock(pd.hDevNames))) {
            win::DEVNAMES names;
            if (size >= sizeof names) {
                std::memcpy(&names, p, sizeof names);
                if (names.wDeviceOffset < size)
                    name.assign(p + names.wDeviceOffset,
                                strnlen(p + names.wDeviceOffset, size - names.wDeviceOffset));
            }
            win::GlobalUnlock(pd.hDevNames);
        }
    }
    // dmDeviceName holds at most CCHDEVICENAME characters and cuts longer names, so it serves only
    // when DEVNAMES gave nothing. A name that fills it may have no terminator, hence the bounded
    // length.
    if (name.empty())
        name.assign(reinterpret_cast<const char *>(dm->dmDeviceName),
                    strnlen(reinterpret_cast<const char *>(dm->dmDeviceName), win::CCHDEVICENAME));
    return name;
}

// The DEVMODE block's bytes, when it holds one.
std::vector<uint8_t> devModeBytes(win::HGLOBAL h) {
    // Copies the whole block, including driver data that follows the structure, so the settings
    // outlive freeBlocks. Too small a block gives an empty vector, which callers treat as no
    // DEVMODE.
    std::vector<uint8_t> bytes;
    const win::SIZE_T size = h ? win::GlobalSize(h) : 0;
    if (size < sizeof(win::DEVMODEA)) return bytes;
    if (const auto *p = static_cast<const uint8_t *>(win::GlobalLock(h))) {
        bytes.assign(p, p + size);
        win::GlobalUnlock(h);
    }
    return bytes;
}

// Clearing both handles makes a second call harmless, and PrintDlgA takes null handles as a
// request for the default printer.
void freeBlocks(win::PRINTDLGA &pd) {
    if (pd.hDevMode) win::GlobalFree(pd.hDevMode);
    if (pd.hDevNames) win::GlobalFree(pd.hDevNames);
    pd.hDevMode = pd.hDevNames = nullptr;
}

// Flags must be set before this call, because the page range bit is added to them here. The range
// is preselected only when both ends are above 0.
void setRange(win::PRINTDLGA &pd, const DialogInput &in) {
    pd.nMinPage = static_cast<win::WORD>(in.minPage);
    pd.nMaxPage = static_cast<win::WORD>(in.maxPage);
    pd.nFromPage = static_cast<win::WORD>(in.from);
    pd.nToPage = static_cast<win::WORD>(in.to);
    pd.nCopies = static_cast<win::WORD>(in.copies);
    if (in.from > 0 && in.to > 0) pd.Flags |= win::PD_PAGENUMS;
}

// Twips of a sheet of labels: count x label + (count - 1) x gap + 2 x margin.
int64_t sheetTwips(const FormLayout &layout, int count, int label, int gap, int margin) {
    // With 3 columns of 3000 twips, a gap of 200 and a margin of 300 the sheet is 9000 + 400 + 600
    // = 10000 twips wide. The 64-bit count keeps the products from overflowing.
    const int64_t n = sectionInfoValue(layout, count);
    return n * sectionInfoValue(layout, label) + (n - 1) * sectionInfoValue(layout, gap) +
           2 * int64_t{sectionInfoValue(layout, margin)};
}

int16_t tenthMmOfTwips(int64_t twips) {
    // The first clamp makes the cast to 32 bits lossless, the last one fits the 16-bit DEVMODE
    // fields. 11906 twips (A4 width) become 2100 tenths of a millimetre.
    const int64_t clamped = twips < 0 ? 0 : twips > 0x7FFFFF ? 0x7FFFFF : twips;
    const int32_t v = twipsToHundredthMm(static_cast<int32_t>(clamped)) / 10;
    return static_cast<int16_t>(v > 0x7FFF ? 0x7FFF : v);
}

// The loaded section's paper, orientation and copies over the default
// printer's settings, when the section says its orientation.
win::HGLOBAL presetDevMode(const JobContext &job, int32_t copies, bool *failed) {
    *failed = false;
    // A null return with *failed still false is no error: the dialog then opens without a preset.
    // Only a block that cannot be allocated or locked sets *failed, and runJobDialog then gives up
    // before showing anything.
    const FormLayout &layout = job.formLayouts[0];
    const int32_t orientation = sectionInfoValue(layout, form::SI_ORIENTATION);
    if (orientation <= 0) return nullptr;
    char printer[PRINTER_NAME_SIZE] = {};
    if (!defaultPrinterFromProfile(printer, sizeof printer)) return nullptr;
    OpenedPrinter p(printer, win::PRINTER_ACCESS_USE);
    if (!p) return nullptr;
    // Called without a buffer, this returns the size the driver needs, which can exceed
    // sizeof(DEVMODEA) because of its private data.
    const win::LONG n = win::DocumentPropertiesA(nullptr, p.handle, printer, nullptr, nullptr, 0);
    if (n <= 0) return nullptr;
    // The dialog may reallocate the block or replace it, so it has to be movable global memory
    // rather than memory from new.
    win::HGLOBAL block = win::GlobalAlloc(win::GHND, static_cast<win::SIZE_T>(n));
    auto *dm = block ? static_cast<win::DEVMODEA *>(win::GlobalLock(block)) : nullptr;
    if (!dm) {
        if (block) win::GlobalFree(block);
        *failed = true;
        return nullptr;
    }
    // Fills the block with the printer's current defaults, so whatever the form does not set below
    // stays as the driver has it.
    if (win::DocumentPropertiesA(nullptr, p.handle, printer, dm, nullptr, win::DM_OUT_BUFFER) != win::IDOK) {
        win::GlobalUnlock(block);
        win::GlobalFree(block);
        return nullptr;
    }
    dm->dmFields |= DEVMODE_SETTINGS_MODE_BIT;
    const int32_t paper = formPaperToDmPaper(sectionInfoValue(layout, form::SI_PAPER_CODE));
    if (paper != 0) {
        dm->dmPaperSize = static_cast<int16_t>(paper);
        dm->dmFields |= win::DM_PAPERSIZE;
        // A user-defined paper needs its measures spelled out: for a label sheet they are summed
        // from the labels, gaps and margins, otherwise they are the form's own paper size.
        if (paper == win::DMPAPER_USER) {
            const bool labels = sectionInfoValue(layout, form::SI_LABEL_SHEET) != 0;
            dm->dmPaperWidth =
                tenthMmOfTwips(labels ? sheetTwips(layout, form::SI_LABEL_COLUMNS, form::SI_LABEL_WIDTH,
                                                   form::SI_LABEL_GAP_X, form::SI_MARGIN_LEFT)
                                      : sectionInfoValue(layout, form::SI_PAPER_WIDTH));
            dm->dmPaperLength =
                tenthMmOfTwips(labels ? sheetTwips(layout, form::SI_LABEL_ROWS, form::SI_LABEL_HEIGHT,
                                                   form::SI_LABEL_GAP_Y, form::SI_MARGIN_TOP)
                                      : sectionInfoValue(layout, form::SI_PAPER_HEIGHT));
            dm->dmFields |= win::DM_PAPERWIDTH | win::DM_PAPERLENGTH;
        } else {
            // The paper code alone says the size.
            dm->dmFields &= ~(win::DM_PAPERWIDTH | win::DM_PAPERLENGTH);
        }
    }
    // With a DEVMODE given, the dialog takes its first copy count from here and ignores nCopies,
    // so the count has to be set in both places.
    dm->dmCopies = static_cast<int16_t>(copies);
    dm->dmOrientation = static_cast<int16_t>(orientation);
    dm->dmFields |= win::DM_ORIENTATION;
    // The block is unlocked before the dialog gets it. From here on the caller owns it, and
    // freeBlocks releases it on each way out of the dialog.
    win::GlobalUnlock(block);
    return block;
}

// Shows the dialog; once more without the preset when it fails for
// another reason than the user's cancel. False: cancelled or failed twice.
bool showDialog(win::PRINTDLGA &pd) {
    if (win::PrintDlgA(&pd)) return true;
    // An extended error of 0 after a failed call means the user cancelled; showing the dialog
    // again would then override that choice.
    if (win::CommDlgExtendedError() == 0) {
        freeBlocks(pd);
        return false;
    }
    // This also clears hDevMode, so the second try starts from the default printer's settings,
    // with the copies setRange put into nCopies.
    freeBlocks(pd);
    return win::PrintDlgA(&pd) != 0;
}

// Reads the dialog's answer and frees its blocks.
DialogResult takeResult(win::PRINTDLGA &pd) {
    DialogResult r;
    // The DEVMODE is copied first because dm points into this copy, and it is read for the device
    // name and the collate setting.
    const std::vector<uint8_t> mode = devModeBytes(pd.hDevMode);
    const auto *dm = mode.empty() ? nullptr : reinterpret_cast<const win::DEVMODEA *>(mode.data());
    r.printer = chosenDevice(pd, dm);
    // Without this flag the user did not choose a range, and the page fields of the structure are
    // not reported: 0,0 stands for that.
    if (pd.Flags & win::PD_PAGENUMS) {
        r.from = pd.nFromPage;
        r.to = pd.nToPage;
    }
    const std::string device =
        dm ? std::string(reinterpret_cast<const char *>(dm->dmDeviceName),
                         strnlen(reinterpret_cast<const char *>(dm->dmDeviceName), win::CCHDEVICENAME))
           : std::string();
    r.copies = dialogCopyCount(pd.nCopies, r.printer.empty() ? device.c_str() : r.printer.c_str());
    r.collate = dm ? dm->dmCollate : 0;
    r.dc = pd.hDC;
    freeBlocks(pd);
    return r;
}

// "name,from,to,copies" in a room of KB_PRINT_DIALOG_TEXT_SIZE bytes; its length.
int32_t writeShortResult(const DialogResult &r, char *text) {
    // A result reads like "Office,2,5,1": pages 2 to 5, one copy.
    const int n = std::snprintf(text, KB_PRINT_DIALOG_TEXT_SIZE, "%s,%hd,%hd,%hd", r.printer.c_str(),
                                static_cast<short>(r.from), static_cast<short>(r.to),
                                static_cast<short>(r.copies));
    // snprintf returns the length the whole text would have had, so a cut text is reported with
    // the length actually stored.
    return n < 0 ? 0 : n < KB_PRINT_DIALOG_TEXT_SIZE ? n : KB_PRINT_DIALOG_TEXT_SIZE - 1;
}

// The dialog of a printer job: its DC becomes the job's output, its printer
// the job's printer; the answer in `result`.
int32_t runJobDialog(JobContext &job, const DialogInput &in, win::DWORD flags, DialogResult *result) {
    // The job is changed only after the dialog succeeded: a cancel or a failed preset leaves its
    // DC and printer name as they were.
    bool presetFailed = false;
    win::PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = job.window;
    pd.hDevMode = presetDevMode(job, in.copies, &presetFailed);
    if (presetFailed) return ERR_MEMORY_OR_BUFFER;
    pd.Flags = PRINT_FLAGS | flags;
    setRange(pd, in);
    if (!showDialog(pd)) return ERR_DIALOG_CANCELLED;
    // takeResult frees the dialog's blocks, so the settings needed further down must be copied
    // before it runs.
    const std::vector<uint8_t> mode = devModeBytes(pd.hDevMode);
    *result = takeResult(pd);
    // The former DC is deleted only when the job owns it and the dialog did not return the same
    // handle, which would otherwise be destroyed while in use.
    if (job.ownsOutputDc && job.outputDc && job.outputDc != result->dc) win::DeleteDC(job.outputDc);
    job.outputDc = result->dc;
    job.ownsOutputDc = 1;
    copyTruncatedText(job.printerName, sizeof job.printerName, result->printer.c_str());
    // Uses the job's printer name, so it has to come after the copy above. Its result is ignored:
    // failing to store the defaults does not fail the dialog.
    if (job.dialogDevModeAsDefault == 1 && !mode.empty())
        storeDialogDevModeAsDefault(job.printerName, reinterpret_cast<const win::DEVMODEA *>(mode.data()));
    return 0;
}

// 1 when the job takes a dialog, else the result.
int32_t dialogApplies(int32_t handle, JobContext *job) {
    // Callers go on only at 1; each other value is returned to the application as it is. A job
    // that is no printer job gets 0 without seeing a dialog.
    if (!job) return ERR_BAD_HANDLE;
    if (!isPrinter(*job)) {
        refreshTextContext(handle);
        return 0;
    }
    // runJobDialog fills this name, so while it stands a further dialog on the same job is
    // refused.
    if (job->printerName[0]) return ERR_PRINTER_CHOSEN;
    return 1;
}

// `text` is both input and output: it is parsed completely before the answer overwrites it, and it
// must have room for KB_PRINT_DIALOG_TEXT_SIZE bytes whatever the input's length.
int32_t printDialog(int32_t handle, char *text) {
    JobContext *job = liveJob(handle);
    if (const int32_t go = dialogApplies(handle, job); go != 1) return go;
    if (!text) return ERR_MEMORY_OR_BUFFER;
    const DialogInput in = readDialogInput(text, DIALOG_FIELDS);
    win::DWORD flags = 0;
    // The switches mean something else than in printDialogEx: here a sixth field other than 0
    // disables the page range, and a seventh other than 0 ticks collate.
    if (in.switch6 != 0) flags |= win::PD_NOPAGENUMS;
    if (in.switch7 != 0) flags |= win::PD_COLLATE;
    DialogResult r;
    if (const int32_t rc = runJobDialog(*job, in, flags, &r)) return rc;
    // The text is written before the DC is adopted, so the caller has the user's choice even when
    // adopting fails and its error is returned.
    const int32_t length = writeShortResult(r, text);
    if (const int32_t rc = adoptPrinterDc(handle, *job, job->outputDc)) return rc;
    return length;
}

int32_t printDialogEx(int32_t handle, const char *inputText, int32_t size, char *output) {
    JobContext *job = liveJob(handle);
    if (const int32_t go = dialogApplies(handle, job); go != 1) return go;
    // The input is taken in the job's string mode. A null argument is read as an empty text, which
    // leaves the defaults: one copy and, as the seventh field is 0, no page range.
    const AnsiArgument input(inputText, job->stringMode);
    const DialogInput in = readDialogInput(input.get() ? input.get() : "", DIALOG_FIELDS);
    win::DWORD flags = 0;
    // Here the seventh field enables the page range when it is not 0, and the sixth ticks collate
    // only when it is exactly 1.
    if (in.switch7 == 0) flags |= win::PD_NOPAGENUMS;
    if (in.switch6 == 1) flags |= win::PD_COLLATE;
    DialogResult r;
    if (const int32_t rc = runJobDialog(*job, in, flags, &r)) return rc;
    // The extra bytes are for the collate field, at most seven characters with its comma.
    char line[KB_PRINT_DIALOG_TEXT_SIZE + 8];
    std::snprintf(line, sizeof line, "%s,%hd,%hd,%hd,%hd", r.printer.c_str(), static_cast<short>(r.from),
                  static_cast<short>(r.to), static_cast<short>(r.copies), static_cast<short>(r.collate));
    std::string text = line;
    if (job->stringMode == STRING_MODE_UTF8) {
        // An ANSI character can take up to three bytes in UTF-8, so 100 characters get 301 bytes
        // with the terminator.
        std::vector<char> utf8(text.size() * 3 + 1, 0);
        ansiToUtf8(text.data(), static_cast<int32_t>(text.size()), utf8.data(),
                   static_cast<int32_t>(utf8.size()));
        text = utf8.data();
    }
    int32_t result = 0;
    // The size must exceed the text's length to leave room for the terminator. "Office,2,5,1,0"
    // has 14 characters: a size of 15 is filled and gives 0, a size of 14 writes nothing and gives
    // 15, the room needed.
    if (text.size() < static_cast<size_t>(size > 0 ? size : 0)) {
        if (!output) return ERR_MEMORY_OR_BUFFER;
        std::memcpy(output, text.c_str(), text.size() + 1);
    } else {
        result = static_cast<int32_t>(text.size() + 1);
    }
    // Reached also when the text did not fit, since the dialog's DC is already the job's output;
    // an error here takes precedence over the size.
    if (const int32_t rc = adoptPrinterDc(handle, *job, job->outputDc)) return rc;
    return result;
}

// Works without a job: no owner window, no preset and no second try. A null text gives -1, a
// cancelled or failed dialog 0, otherwise the DC's value, which the caller passes to
// kbDeletePrintDC.
int32_t printSetupDc(char *text) {
    if (!text) return -1;
    const DialogInput in = readDialogInput(text, SETUP_FIELDS);
    win::PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = SETUP_FLAGS;
    setRange(pd, in);
    if (!win::PrintDlgA(&pd)) return 0;
    const DialogResult r = takeResult(pd);
    writeShortResult(r, text);
    return static_cast<int32_t>(win::handleValue(r.dc));
}

} // namespace

// `maximum` must be at least 1, as the terminator is written in any case. With a maximum of 10,
// "1234567890,5" yields "123456789" and skips the 0; the comma is then next, so the following
// field comes out empty.
int32_t nextCommaField(int32_t *position, int32_t length, const char *text, int32_t maximum, char *field) {
    int32_t n = 0;
    int32_t i = *position;
    while (i < length && text[i] != '\0') {
        const char c = text[i++];
        if (c == ',') break;
        // A full field ends here: the character after it is skipped.
        if (n >= maximum - 1) break;
        field[n++] = c;
    }
    field[n] = '\0';
    *position = i;
    return n;
}

DialogInput readDialogInput(const char *text, int fields) {
    // The order is that of the input text; the 1 is the default for copies.
    int32_t values[DIALOG_FIELDS] = {0, 0, 0, 0, 1, 0, 0};
    const int32_t length = static_cast<int32_t>(strnlen(text, INT32_MAX - 1));
    int32_t position = 0;
    int read = 0;
    for (; read < fields && read < DIALOG_FIELDS; ++read) {
        char field[FIELD_MAXIMUM];
        // An empty field ends the reading, not just that field: "1,20,,5" sets the minimum and
        // maximum and leaves everything after them at its default.
        if (nextCommaField(&position, length, text, FIELD_MAXIMUM, field) == 0) break;
        values[read] = fieldValue(field);
    }
    DialogInput in;
    in.minPage = values[0];
    in.maxPage = values[1];
    in.from = values[2];
    in.to = values[3];
    in.copies = values[4];
    in.switch6 = values[5];
    in.switch7 = values[6];
    // With fields missing, the limits may be mere defaults of 0, so the range is left alone. With
    // five fields wanted, "1,10,0,15,1" turns the range 0 to 15 into 1 to 10.
    if (read == fields) {
        if (in.from < in.minPage) in.from = in.minPage;
        if (in.to > in.maxPage) in.to = in.maxPage;
    }
    return in;
}

// For 3 chosen copies the answer is 3 on a printer that reports collating and 1 on another. When
// the system version cannot be read, the chosen count stands.
int32_t dialogCopyCount(int32_t copies, const char *deviceName) {
    if (copies == 1) return 1;
    win::OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (win::GetVersionExA(&version) && version.dwMajorVersion >= 6)
        return win::DeviceCapabilitiesA(deviceName, nullptr, win::DC_COLLATE, nullptr, nullptr) == 1 ? copies
                                                                                                     : 1;
    return copies;
}

int32_t storeDialogDevModeAsDefault(const char *printerName, const win::DEVMODEA *devMode) {
    const DevModeSettings settings = devModeSettingsOf(devMode);
    std::vector<uint8_t> record;
    {
        // The inner block ends the life of this printer handle before the defaults are stored
        // under the same name.
        OpenedPrinter p(printerName, 0);
        if (!p || readPrinterRecord(p.handle, 2, &record) != PrinterRead::Ok) return 0;
    }
    // Only the DEVMODE's settings are merged into the record just read, so the printer's other
    // properties go back as they were.
    applyDevModeSettings(printerInfo2(record), &settings, nullptr, 0);
    // storePrinterDefaults reports success as 0, which is turned round here to 1 for stored.
    return storePrinterDefaults(printerName, record) == 0 ? 1 : 0;
}

extern "C" KB_API int32_t kbPrintDialog(int32_t handle, char *text) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] { return printDialog(handle, text); });
}

extern "C" KB_API int32_t kbPrintDialogEx(int32_t handle, const char *inputText, int32_t size, char *output) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] { return printDialogEx(handle, inputText, size, output); });
}

extern "C" KB_API int32_t kbGetPrintDC(char *text) {
    return guardExport(0, [&] { return printSetupDc(text); });
}

extern "C" KB_API int32_t kbDeletePrintDC(KBHDC dc) {
    return guardExport(ERR_DELETE_DC, [&] {
        // The value is checked before it is used as a DC: 0, which kbGetPrintDC returns after a
        // cancel, values beyond 31 bits and DCs of another technology, such as a display's, are
        // refused and not deleted.
        win::HDC d = win::handleFromValue<win::HDC>(static_cast<uint32_t>(dc));
        // Only printer DCs are given out by kbGetPrintDC.
        if (dc == 0 || dc > 0x7FFFFFFFu || win::GetDeviceCaps(d, win::TECHNOLOGY) != win::DT_RASPRINTER)
            return ERR_DELETE_DC;
        return win::DeleteDC(d) ? 0 : ERR_DELETE_DC;
    });
}
