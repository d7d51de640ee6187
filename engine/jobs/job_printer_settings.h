// Printer settings of a printer job (kbSetDevMode, declared in kbrapi101.h)
// and the steps the print dialogs share with it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/job_context.h"
#include "platform/win_types.h"

// The settings text applied to the job's printer DC from its next page on:
// 0; -3; 0 and nothing changes for no text; -11 when the printer cannot be
// read or the DC refuses; -4.
int32_t resetPrinterDevMode(int32_t handle, const char *printerName, const char *settingsText);

// `dc` becomes the job's output (an owned DC it replaces is deleted): its
// resolution, the printable offset of forms from version 801 on, the DC's
// set-up and the text context. 0; -13 without a DC; -37 for a resolution of
// 0 or below or a DC that cannot be set up.
int32_t adoptPrinterDc(int32_t handle, JobContext &job, win::HDC dc);

// A printer's level-2 record (read and changed by the caller) stored as its
// defaults, through a handle opened to administer it: 0, or -129 when the
// printer cannot be opened so or the spooler refuses (the reason kept as
// the open error).
int32_t storePrinterDefaults(const char *printer, std::vector<uint8_t> &record);
