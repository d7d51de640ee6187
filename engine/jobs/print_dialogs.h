// The print dialogs (kbPrintDialog, kbPrintDialogEx, kbGetPrintDC,
// kbDeletePrintDC, declared in kbrapi101.h) and their steps.
#pragma once

#include <cstdint>

#include "platform/win.h"

// The dialog input text: minimum, maximum, first and last page, copies
// (1 unless given) and two switches.
struct DialogInput {
    int32_t minPage = 0, maxPage = 0, from = 0, to = 0, copies = 1, switch6 = 0, switch7 = 0;
};

// The field at `position` up to the next comma or the text's end, at most
// maximum - 1 characters (a full field skips the character after it);
// `position` moves past it. The field's length.
int32_t nextCommaField(int32_t *position, int32_t length, const char *text, int32_t maximum, char *field);
// Up to `fields` fields, stopping at the first empty one; with all of them
// read, the range is brought within the minimum and maximum.
DialogInput readDialogInput(const char *text, int fields);
// The copies a dialog reports: as chosen when the printer collates (or
// always on systems before major version 6), else 1.
int32_t dialogCopyCount(int32_t copies, const char *deviceName);
// The dialog's settings as the printer's defaults: 1 stored, else 0.
int32_t storeDialogDevModeAsDefault(const char *printerName, const win::DEVMODEA *devMode);
