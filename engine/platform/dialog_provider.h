// Who answers the print dialogs: the GTK 3 print dialog on a machine with a
// display, loaded when it is first shown so that callers without one need
// no GTK; elsewhere nobody, and the settings given are taken as if OK was
// pressed. Only engine/platform includes this.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace win::dialogs {

// What a print dialog starts from and what the user chose in it.
struct PrintChoice {
    std::string printer;    // the spooler's name of the printer
    bool pageRange = false; // a range of pages rather than all of them
    int fromPage = 0;       // 1-based, with pageRange
    int toPage = 0;
    int copies = 1;
    bool collate = false;
    // The page setup; 0 where not said.
    int paperWidth = 0; // 0.1 mm, portrait
    int paperLength = 0;
    int orientation = 0; // DMORIENT_*
    int duplex = 0;      // DMDUP_*
};

struct PrintDialogRequest {
    const char *title = "Print";
    PrintChoice initial;
    bool keepPrinter = false;   // the choice is of settings, not of a printer
    bool offerPageRange = true; // false: the dialog has no page numbers to type
};

enum class DialogOutcome { Ok, Cancelled, Failed };

// A display to show dialogs on: DISPLAY or WAYLAND_DISPLAY is set.
bool displayAvailable();

// Shows the GTK print dialog and waits until it is closed. Failed, with
// the common-dialog error in `error`, when GTK or the display cannot be had.
DialogOutcome runGtkPrintDialog(const PrintDialogRequest &request, PrintChoice *choice, DWORD *error);

// The prompt of DocumentPropertiesA: the printer's settings in `devMode`
// (a DEVMODE with its tail) as the user changes them. IDOK, IDCANCEL, or
// -1 when no dialog could be shown.
LONG promptPrinterSettings(HWND owner, const std::string &printer, std::string *devMode);

} // namespace win::dialogs
