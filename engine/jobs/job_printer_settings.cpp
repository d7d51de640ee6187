// Printer settings applied to a printer job (kbSetDevMode): before a
// document the job gets a printer DC made with them, during a document the
// job's DC takes them from the next page on (resetPrinterDevMode), and on
// request they become the printer's defaults too.
#include "jobs/job_printer_settings.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/bounded_text.h"
#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/form_format.h"
#include "core/job_devices.h"
#include "core/job_folders.h"
#include "core/job_table.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "jobs/document_lifecycle.h"
#include "jobs/page_setup.h"
#include "jobs/printer_codes.h"
#include "jobs/printer_handle.h"
#include "jobs/printer_settings_text.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

constexpr int32_t FOLDER_FORMS = 0; // makePathInFolder: the form folder

// Settings as the caller gave them: a parsed text, or a file's bytes.
struct GivenSettings {
    DevModeSettings text;
    std::vector<uint8_t> file;
    bool isFile = false;

    const DevModeSettings *record() const { return isFile ? nullptr : &text; }
    const uint8_t *fileBytes() const { return isFile ? file.data() : nullptr; }
};

// A known printer: a key of WIN.INI [Devices].
bool listedPrinter(const char *name) {
    if (strnlen(name, PRINTER_NAME_SIZE) >= PRINTER_NAME_SIZE) return false;
    char port[win::MAX_PATH] = {};
    return win::GetProfileStringA("Devices", name, "", port, sizeof port) > 0;
}

// The printer the settings are for, stored in printerName.
int32_t choosePrinter(JobContext &job, const char *printerName) {
    if (job.documentStarted && job.printerName[0]) return 0;
    if (printerName && printerName[0]) {
        if (!listedPrinter(printerName)) return ERR_PRINTER_NOT_LISTED;
        copyBoundedText(job.printerName, sizeof job.printerName, printerName);
    } else if (job.captureOutput) {
        const char *name = job.capturePrinter[0] ? job.capturePrinter : win::VIRTUAL_PRINTER_NAME;
        if (!copyBoundedText(job.printerName, sizeof job.printerName, name)) return ERR_PRINTER_NOT_LISTED;
    } else {
        char name[PRINTER_NAME_SIZE] = {};
        if (!defaultPrinterFromProfile(name, sizeof name)) return ERR_PRINTER_NOT_LISTED;
        std::memcpy(job.printerName, name, sizeof name);
    }
    return 0;
}

// The settings file of that name, first in the form folder: 1 read, 0 when
// none opens, or the reader's failure.
int32_t readGivenFile(int32_t handle, const JobContext &job, const char *settings,
                      std::vector<uint8_t> *bytes) {
    if (job.formFolder[0]) {
        char path[FOLDER_PATH_SIZE] = {};
        if (makePathInFolder(handle, FOLDER_FORMS, settings, path) == 0) {
            const int32_t rc = readSettingsFile(path, bytes);
            if (rc != 0) return rc;
        }
    }
    return readSettingsFile(settings, bytes);
}

int32_t readGivenSettings(int32_t handle, JobContext &job, int32_t mode, const char *printerName,
                          const char *settings, GivenSettings *given) {
    const int32_t rc = readGivenFile(handle, job, settings, &given->file);
    if (rc < 0) return rc;
    if (rc == 1) {
        given->isFile = true;
        // The file names its printer when the caller did not; a file that
        // names none leaves the printer chosen.
        const std::string device = settingsFileDeviceName(given->file);
        if ((!printerName || !printerName[0]) && !device.empty())
            copyBoundedText(job.printerName, sizeof job.printerName, device.c_str());
        return 0;
    }
    given->text = parseDevModeSettings(settings);
    if (mode == KB_DEVMODE_JOB_ONLY) given->text.flags |= DEVMODE_SETTINGS_MODE_BIT;
    return 0;
}

// The printer's level-2 record with the settings applied: 0, or the
// failure (-11 unreadable, -4 no memory).
int32_t settingsApplied(const OpenedPrinter &p, const GivenSettings &given, std::vector<uint8_t> *record) {
    if (!p) return ERR_PRINTER_DATA;
    switch (readPrinterRecord(p.handle, 2, record)) {
    case PrinterRead::Ok: break;
    case PrinterRead::NoMemory: return ERR_MEMORY_OR_BUFFER;
    default: return ERR_PRINTER_DATA;
    }
    applyDevModeSettings(printerInfo2(*record), given.record(), given.fileBytes(), given.file.size());
    return 0;
}

// The settings as the printer's defaults: 0, ERR_PRINTER_REFUSED when the
// spooler refuses them (the reason kept as the open error), or the
// failure of reading the printer.
int32_t storeAsDefaults(const char *printer, const GivenSettings &given) {
    std::vector<uint8_t> record;
    {
        OpenedPrinter p(printer, 0);
        if (const int32_t rc = settingsApplied(p, given, &record)) return rc;
    }
    return storePrinterDefaults(printer, record);
}

int32_t setJobPrinter(int32_t handle, JobContext &job, const GivenSettings &given) {
    std::vector<uint8_t> record;
    OpenedPrinter p(job.printerName, 0);
    if (const int32_t rc = settingsApplied(p, given, &record)) return rc;
    win::HDC dc = win::CreateDCA("WINSPOOL", job.printerName, nullptr, printerInfo2(record)->pDevMode);
    if (!dc) return ERR_NO_PRINTER_DEVICE;
    return adoptPrinterDc(handle, job, dc);
}

int32_t setDevMode(int32_t handle, int32_t mode, const char *printerName, const char *settings) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    const AnsiArgument name(printerName, job->stringMode);
    const AnsiArgument text(settings, job->stringMode);
    if (isRecording(*job)) {
        const int32_t rc = recordSetDevMode(handle, mode, name.get(), text.get());
        if (rc == 0) refreshTextContext(handle);
        return rc;
    }
    if (!isPrinter(*job)) {
        refreshTextContext(handle);
        return 0;
    }
    if (const int32_t rc = choosePrinter(*job, name.get())) return rc;
    job->devModeApplied = 1;
    if (job->documentStarted) return resetPrinterDevMode(handle, job->printerName, text.get());
    if (!text.get() || !text.get()[0]) return ERR_BAD_ARGUMENT;

    GivenSettings given;
    if (const int32_t rc = readGivenSettings(handle, *job, mode, name.get(), text.get(), &given)) return rc;
    int32_t defaults = 0;
    if (mode != KB_DEVMODE_JOB_ONLY) {
        defaults = storeAsDefaults(job->printerName, given);
        // A printer that cannot be read here cannot be the job's either.
        if (defaults != 0 && defaults != ERR_PRINTER_REFUSED) return defaults;
    }
    if (const int32_t rc = setJobPrinter(handle, *job, given)) return rc;
    return defaults;
}

} // namespace

int32_t storePrinterDefaults(const char *printer, std::vector<uint8_t> &record) {
    win::PRINTER_INFO_2A *info = printerInfo2(record);
    // Defaults are changed through a handle that may administer the printer.
    win::PRINTER_DEFAULTSA defaults{info->pDatatype, info->pDevMode, win::PRINTER_ALL_ACCESS};
    win::HANDLE admin = nullptr;
    if (!win::OpenPrinterA(printer, &admin, &defaults)) {
        setOpenError(static_cast<int32_t>(win::GetLastError()));
        return ERR_PRINTER_REFUSED;
    }
    info->pSecurityDescriptor = nullptr;
    const bool stored = win::SetPrinterA(admin, 2, record.data(), 0);
    if (!stored) setOpenError(static_cast<int32_t>(win::GetLastError()));
    win::ClosePrinter(admin);
    return stored ? 0 : ERR_PRINTER_REFUSED;
}

int32_t adoptPrinterDc(int32_t handle, JobContext &job, win::HDC dc) {
    if (dc != job.outputDc) {
        if (job.ownsOutputDc && job.outputDc) win::DeleteDC(job.outputDc);
        job.outputDc = dc;
    }
    job.ownsOutputDc = 1;
    if (!job.outputDc) return ERR_NO_PRINTER_DEVICE;
    const int32_t dpi = deviceResolution(job.outputDc);
    if (dpi <= 0) return ERR_PRINTER_RESOLUTION;
    job.outputDpi = job.referenceDpi = job.dotDpi = dpi;
    job.outputUnitsPerDot = job.referenceUnitsPerDot = 144000 / dpi;
    if (form::readI16(job.formHeader, form::HDR_VERSION) >= form::FORM_VERSION_801)
        setPrintableOffset(handle, job.formOffsetX, job.formOffsetY);
    if (setupOutputDc(handle) != 0) return ERR_PRINTER_RESOLUTION;
    refreshTextContext(handle);
    return 0;
}

int32_t resetPrinterDevMode(int32_t handle, const char *printerName, const char *settingsText) {
    JobContext *job = liveJob(handle);
    if (!job) return ERR_BAD_HANDLE;
    if (!settingsText || !settingsText[0]) return 0;
    GivenSettings given;
    given.text = parseDevModeSettings(settingsText);
    std::vector<uint8_t> record;
    OpenedPrinter p(printerName, 0);
    if (const int32_t rc = settingsApplied(p, given, &record)) return rc;
    if (!win::ResetDCA(job->outputDc, printerInfo2(record)->pDevMode)) return ERR_PRINTER_DATA;
    return 0;
}

extern "C" KB_API int32_t kbSetDevMode(int32_t handle, int32_t mode, const char *printerName,
                                       const char *settings) {
    return guardExport(ERR_MEMORY_OR_BUFFER, [&] { return setDevMode(handle, mode, printerName, settings); });
}
