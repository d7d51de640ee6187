// PrintDlgA and the prompt of DocumentPropertiesA: the dialog starts from
// the printer and settings the caller gives (or the default printer), the
// user's answer comes back as DEVMODE and DEVNAMES blocks and, on request,
// a printer DC. Without a display nobody is asked and the settings given
// are the answer.
#include <cstring>
#include <strings.h>

#include "platform/dialog_provider.h"
#include "platform/printer_dc.h"
#include "platform/printer_list.h"
#include "platform/spool_internal.h"
#include "platform/spool_ipp.h"
#include "platform/win_dialogs.h"
#include "platform/win_gdi.h"
#include "platform/win_spool.h"

namespace win::dialogs {

namespace {

// Turns a caller's printer settings into a dialog request and the answer back into global memory
// blocks. PrintDlgA settles on a printer, merges the caller's DEVMODE over that printer's
// defaults, reduces it to a PrintChoice for ask, and writes the returned choice over the same
// bytes; promptPrinterSettings takes the shorter path on a buffer it is handed. The caller's
// structure is changed only after everything to be returned exists. Failures go through fail into
// this per-thread code, which CommDlgExtendedError reads back.
thread_local DWORD lastDialogError = 0;

constexpr const char *DRIVER_NAME = "winspool";
constexpr WORD DN_DEFAULTPRN = 0x0001;

// The size test comes first because dmFields lies before the members asked about here, so a block
// long enough for the member also holds the flags. Each member read this way is a SHORT, and dm
// must not be null.
bool has(const DEVMODEA *dm, DWORD bit, size_t offset) {
    return dm->dmSize >= offset + sizeof(SHORT) && (dm->dmFields & bit) != 0;
}
#define KB_HAS(dm, bit, member) has(dm, bit, offsetof(DEVMODEA, member))

PrintChoice choiceFromDevMode(const std::string &printer, const DEVMODEA *dm) {
    PrintChoice c;
    c.printer = printer;
    if (KB_HAS(dm, DM_COPIES, dmCopies) && dm->dmCopies > 0) c.copies = dm->dmCopies;
    if (KB_HAS(dm, DM_COLLATE, dmCollate)) c.collate = dm->dmCollate == DMCOLLATE_TRUE;
    if (KB_HAS(dm, DM_ORIENTATION, dmOrientation)) c.orientation = dm->dmOrientation;
    if (KB_HAS(dm, DM_DUPLEX, dmDuplex)) c.duplex = dm->dmDuplex;
    // A code missing from the paper table leaves the width and length of the choice as they were.
    if (KB_HAS(dm, DM_PAPERSIZE, dmPaperSize))
        gdi::paperSizeTenthsMm(dm->dmPaperSize, &c.paperWidth, &c.paperLength);
    // The explicit size comes after the paper code so that it wins, and only as a pair: a width
    // without a length is ignored here.
    if (KB_HAS(dm, DM_PAPERWIDTH, dmPaperWidth) && KB_HAS(dm, DM_PAPERLENGTH, dmPaperLength) &&
        dm->dmPaperWidth > 0 && dm->dmPaperLength > 0) {
        c.paperWidth = dm->dmPaperWidth;
        c.paperLength = dm->dmPaperLength;
    }
    return c;
}

// The choice written over the members it says.
void applyChoice(const PrintChoice &c, DEVMODEA *dm) {
    // A count that does not fit a positive SHORT becomes 1 rather than the nearest limit: 40000
    // copies are stored as 1.
    dm->dmCopies = static_cast<SHORT>(c.copies > 0 && c.copies <= 0x7FFF ? c.copies : 1);
    dm->dmCollate = c.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    dm->dmFields |= DM_COPIES | DM_COLLATE;
    // Zero means the choice says nothing, so the printer's own orientation stays; duplex below
    // follows the same rule.
    if (c.orientation) {
        dm->dmOrientation = static_cast<SHORT>(c.orientation);
        dm->dmFields |= DM_ORIENTATION;
    }
    if (c.duplex) {
        dm->dmDuplex = static_cast<SHORT>(c.duplex);
        dm->dmFields |= DM_DUPLEX;
    }
    if (c.paperWidth > 0 && c.paperLength > 0 && c.paperWidth <= 0x7FFF && c.paperLength <= 0x7FFF) {
        const int code = gdi::paperCodeOfSize(c.paperWidth, c.paperLength);
        dm->dmPaperSize = static_cast<SHORT>(code);
        dm->dmFields |= DM_PAPERSIZE;
        // Only a size without a code needs its measures written out. For 2100 x 2970 the code is
        // DMPAPER_A4, and the explicit members are cleared with their flags, since describePrinter
        // lets them override the code and an old custom size would otherwise win.
        if (code == DMPAPER_USER) {
            dm->dmPaperWidth = static_cast<SHORT>(c.paperWidth);
            dm->dmPaperLength = static_cast<SHORT>(c.paperLength);
            dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        } else {
            dm->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
            dm->dmPaperWidth = dm->dmPaperLength = 0;
        }
    }
}

BOOL fail(DWORD error) {
    lastDialogError = error;
    return FALSE;
}

// A global block holding a copy of `size` bytes; null when none can be had.
HGLOBAL globalCopy(const void *bytes, size_t size) {
    // The block is movable, so its bytes are reached only between lock and unlock. The caller owns
    // the handle returned.
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (!h) return nullptr;
    void *p = GlobalLock(h);
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(h);
    return h;
}

// Lays out the header and then three strings, each ending in a zero byte. Each offset is the
// block's length just before its string is appended: with an 8-byte header the driver is at 8, the
// device at 17, and for a printer called "Office" the port at 24. The header is copied in last,
// once the offsets are known.
HGLOBAL devNamesBlock(const std::string &printer) {
    const std::string port = printerPortName(printer);
    std::string block(sizeof(DEVNAMES), '\0');
    DEVNAMES names{};
    names.wDriverOffset = static_cast<WORD>(block.size());
    block.append(DRIVER_NAME).push_back('\0');
    names.wDeviceOffset = static_cast<WORD>(block.size());
    block.append(printer).push_back('\0');
    names.wOutputOffset = static_cast<WORD>(block.size());
    block.append(port).push_back('\0');
    names.wDefault = strcasecmp(printer.c_str(), defaultPrinterName().c_str()) == 0 ? DN_DEFAULTPRN : 0;
    std::memcpy(block.data(), &names, sizeof names);
    return globalCopy(block.data(), block.size());
}

// The device a DEVNAMES block names, read within the block.
std::string deviceOfDevNames(HGLOBAL h) {
    std::string name;
    const SIZE_T size = h ? GlobalSize(h) : 0;
    const auto *p = size >= sizeof(DEVNAMES) ? static_cast<const char *>(GlobalLock(h)) : nullptr;
    if (!p) return name;
    DEVNAMES names;
    std::memcpy(&names, p, sizeof names);
    // An offset past the end gives an empty name, and the scan stops at the block's end even if no
    // zero byte follows. PrintDlgA takes an empty name as a cue to look in the DEVMODE.
    if (names.wDeviceOffset < size)
        name.assign(p + names.wDeviceOffset, strnlen(p + names.wDeviceOffset, size - names.wDeviceOffset));
    GlobalUnlock(h);
    return name;
}

// The DEVMODE bytes of a global block, when it holds a whole one.
std::string devModeOfBlock(HGLOBAL h) {
    const SIZE_T size = h ? GlobalSize(h) : 0;
    if (size < sizeof(DEVMODEA)) return {};
    const auto *p = static_cast<const char *>(GlobalLock(h));
    if (!p) return {};
    std::string bytes(p, size);
    GlobalUnlock(h);
    const auto *dm = reinterpret_cast<const DEVMODEA *>(bytes.data());
    // dmSize must reach past dmFields, because the later member tests read those flags, and the
    // public part plus the driver's tail must lie inside the block.
    if (dm->dmSize < offsetof(DEVMODEA, dmFields) + sizeof(DWORD) ||
        size_t{dm->dmSize} + dm->dmDriverExtra > bytes.size())
        return {};
    // A global block may be larger than was asked for; the surplus is cut so that only the DEVMODE
    // itself is passed on.
    bytes.resize(size_t{dm->dmSize} + dm->dmDriverExtra);
    return bytes;
}

// The device name is the first member of a DEVMODE and may fill all its characters with no zero
// byte, hence the bounded length. The bytes must not be empty.
std::string deviceOfDevMode(const std::string &bytes) {
    const char *name = bytes.data();
    return std::string(name, strnlen(name, CCHDEVICENAME));
}

// The printer's defaults with the caller's settings over them.
bool printerSettings(const std::string &printer, const std::string &given, std::string *out) {
    // With no output buffer the call only reports the size needed, driver's tail included; the
    // second call fills a buffer of that size.
    const LONG size = DocumentPropertiesA(nullptr, nullptr, printer.c_str(), nullptr, nullptr, 0);
    if (size <= 0) return false;
    out->assign(static_cast<size_t>(size), '\0');
    auto *dm = reinterpret_cast<DEVMODEA *>(out->data());
    const auto *in = given.empty() ? nullptr : reinterpret_cast<const DEVMODEA *>(given.data());
    return DocumentPropertiesA(nullptr, nullptr, printer.c_str(), dm, in,
                               in ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER) == IDOK;
}

// A range the dialog's limits do not hold is brought inside them.
void keepRangeInLimits(const PRINTDLGA &pd, PrintChoice *c) {
    // A maximum of zero, or one below the minimum, is taken as no limits at all.
    if (!c->pageRange || pd.nMaxPage == 0 || pd.nMaxPage < pd.nMinPage) return;
    const int low = pd.nMinPage, high = pd.nMaxPage;
    if (c->fromPage < low) c->fromPage = low;
    if (c->toPage > high) c->toPage = high;
    // Runs after the upper limit is put on toPage, and the last step mends the order. With limits
    // 1 to 5, a range of 9 to 12 becomes 9 to 5, then 5 to 5.
    if (c->fromPage > high) c->fromPage = high;
    if (c->toPage < c->fromPage) c->toPage = c->fromPage;
}

DialogOutcome ask(const PrintDialogRequest &request, PrintChoice *choice, DWORD *error) {
    if (!displayAvailable()) {
        *choice = request.initial;
        return DialogOutcome::Ok;
    }
    return runGtkPrintDialog(request, choice, error);
}

} // namespace

// Edits the DEVMODE in place, and only on Ok, so a cancelled or failed prompt leaves the buffer as
// it came. The buffer must already hold a full DEVMODEA, as applyChoice writes members without
// testing dmSize.
LONG promptPrinterSettings(HWND, const std::string &printer, std::string *devMode) {
    auto *dm = reinterpret_cast<DEVMODEA *>(devMode->data());
    PrintDialogRequest request;
    request.title = "Printer Settings";
    request.keepPrinter = true;
    // Settings hold no pages.
    request.offerPageRange = false;
    request.initial = choiceFromDevMode(printer, dm);
    PrintChoice choice;
    DWORD error = 0;
    switch (ask(request, &choice, &error)) {
    case DialogOutcome::Ok: applyChoice(choice, dm); return IDOK;
    case DialogOutcome::Cancelled: return IDCANCEL;
    default: SetLastError(error); return -1;
    }
}

} // namespace win::dialogs

namespace win {

using namespace dialogs;

DWORD CommDlgExtendedError() { return lastDialogError; }

BOOL PrintDlgA(PRINTDLGA *pd) {
    // Cleared on entry, so that a cancelled dialog returns FALSE with a zero code, which tells it
    // apart from a failure.
    lastDialogError = 0;
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) return fail(CDERR_STRUCTSIZE);
    const std::string givenMode = devModeOfBlock(pd->hDevMode);
    std::string printer = deviceOfDevNames(pd->hDevNames);
    // DEVNAMES is asked first, then the DEVMODE's device name, then the default printer.
    if (printer.empty() && !givenMode.empty()) printer = deviceOfDevMode(givenMode);
    if (printer.empty()) printer = defaultPrinterName();
    spool::Queue q;
    DWORD error = 0;
    if (!spool::lookUpPrinter(printer, &q, &error)) return fail(PDERR_PRINTERNOTFOUND);
    std::string mode;
    if (!printerSettings(q.name, givenMode, &mode)) return fail(PDERR_PRINTERNOTFOUND);

    PrintDialogRequest request;
    request.title = (pd->Flags & PD_PRINTSETUP) ? "Print Setup" : "Print";
    request.initial = choiceFromDevMode(q.name, reinterpret_cast<const DEVMODEA *>(mode.data()));
    // A zero count leaves the copies from the DEVMODE standing, whereas collation is taken from
    // the flags whatever the DEVMODE says.
    if (pd->nCopies > 0) request.initial.copies = pd->nCopies;
    request.initial.collate = (pd->Flags & PD_COLLATE) != 0;
    // Without page numbers the dialog offers no range to type.
    const bool pageNumbers = !(pd->Flags & PD_NOPAGENUMS);
    request.offerPageRange = pageNumbers;
    request.initial.pageRange = pageNumbers && (pd->Flags & PD_PAGENUMS);
    request.initial.fromPage = pd->nFromPage;
    request.initial.toPage = pd->nToPage;

    PrintChoice choice;
    const DialogOutcome outcome = ask(request, &choice, &error);
    if (outcome == DialogOutcome::Cancelled) return FALSE;
    if (outcome == DialogOutcome::Failed) return fail(error);
    if (strcasecmp(choice.printer.c_str(), q.name.c_str()) != 0) {
        // Another printer: its own settings, with the user's choices over them.
        if (!spool::lookUpPrinter(choice.printer, &q, &error)) return fail(PDERR_PRINTERNOTFOUND);
        // The given DEVMODE is left out here because it belonged to the first printer; q now
        // describes the new one, and its name is used from here on.
        if (!printerSettings(q.name, {}, &mode)) return fail(PDERR_PRINTERNOTFOUND);
    }
    if (!pageNumbers) choice.pageRange = false;
    keepRangeInLimits(*pd, &choice);
    auto *dm = reinterpret_cast<DEVMODEA *>(mode.data());
    applyChoice(choice, dm);

    // Both new blocks are made before the caller's are touched, so a failure below can still leave
    // the old handles valid.
    HGLOBAL devMode = globalCopy(mode.data(), mode.size());
    HGLOBAL devNames = devNamesBlock(q.name);
    HDC dc = nullptr;
    if (devMode && devNames && (pd->Flags & PD_RETURNDC))
        dc = CreateDCA("WINSPOOL", q.name.c_str(), nullptr, dm);
    if (!devMode || !devNames || ((pd->Flags & PD_RETURNDC) && !dc)) {
        if (devMode) GlobalFree(devMode);
        if (devNames) GlobalFree(devNames);
        // A DC is tried only when both blocks were made, so with both present the failure must be
        // the DC's; otherwise memory ran out.
        return fail(devMode && devNames ? PDERR_CREATEICFAILURE : CDERR_MEMALLOCFAILURE);
    }
    // The caller's old handles die here, even when the same printer was chosen; it must use those
    // now in the structure.
    if (pd->hDevMode) GlobalFree(pd->hDevMode);
    if (pd->hDevNames) GlobalFree(pd->hDevNames);
    pd->hDevMode = devMode;
    pd->hDevNames = devNames;
    pd->hDC = dc;
    // All three flags are cleared first so that they report the answer and not the request.
    // PD_SELECTION is not set again.
    pd->Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_COLLATE);
    if (choice.pageRange) {
        pd->Flags |= PD_PAGENUMS;
        pd->nFromPage = static_cast<WORD>(choice.fromPage);
        pd->nToPage = static_cast<WORD>(choice.toPage);
    }
    if (choice.collate) pd->Flags |= PD_COLLATE;
    pd->nCopies = static_cast<WORD>(choice.copies > 0 && choice.copies <= 0xFFFF ? choice.copies : 1);
    return TRUE;
}

} // namespace win
