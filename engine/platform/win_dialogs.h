// The print dialogs (PrintDlgA) and what they hand back: the printer's
// settings as a DEVMODE block, its name as a DEVNAMES block and, on
// request, a printer DC. With a display the user answers in the GTK print
// dialog; without one the dialog accepts the settings it was given, as if OK
// was pressed.
#pragma once

#include "platform/win_kernel.h"
#include "platform/win_spool.h"
#include "platform/win_types.h"

namespace win {

constexpr int IDCANCEL = 2;

struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;  // DEVMODEA in movable global memory, in and out
    HGLOBAL hDevNames; // DEVNAMES, in and out
    HDC hDC;           // out, with PD_RETURNDC
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
};

// The names that follow a DEVNAMES record, each at its offset in bytes
// from the record's start.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// CommDlgExtendedError codes.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;

// FALSE when the user cancelled (CommDlgExtendedError 0) or the dialog
// failed (its error). On success the blocks given in hDevMode and hDevNames
// are freed and replaced by new ones, which the caller frees.
BOOL PrintDlgA(PRINTDLGA *dialog);
// The error of the calling thread's last print dialog, 0 when it succeeded
// or was cancelled.
DWORD CommDlgExtendedError();

} // namespace win
