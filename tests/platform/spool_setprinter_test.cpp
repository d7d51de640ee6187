// Changing printers (SetPrinterA), print processors, device capabilities
// and PrintDlgA without a display, on a private scheduler whose own tools
// say what it keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win.h"
#include "support/print_server.h"

using namespace win;
using kbtest::PrintServer;

namespace {

// Tests share this fixture's shape but not its state: googletest builds a new object for each
// test, so each one starts its own scheduler and adds both queues again. The queues differ in
// paper and resolution (kbq Letter at 300 dpi, kbq2 A4 at 600 dpi), so a value taken from the
// wrong queue shows up.
class SetPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping or a fatal assertion inside SetUp also keeps the test body from running, so the
        // bodies may rely on both queues existing and on kbq being the default.
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        ASSERT_TRUE(server.addQueue("kbq", "na_letter_8.5x11in", "300dpi"));
        ASSERT_TRUE(server.addQueue("kbq2", "iso_a4_210x297mm", "600dpi"));
        ASSERT_TRUE(server.setDefault("kbq"));
        // PrintDlgA and the prompting DocumentPropertiesA are to run with neither display variable
        // set. The change is made to the whole process and is not undone after a test.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    // Puts a newline in place of each space and one in front, so that an option can be matched as
    // a whole line: "copies=2" does not match inside "copies=20". A value that itself contains
    // spaces is split as well, so only single-word values can be looked up through hasOption.
    std::string lpoptions(const std::string &queue) {
        std::string out = server.run("lpoptions -h '" + server.socketPath() + "' -p " + queue);
        for (char &c : out)
            if (c == ' ') c = '\n';
        return "\n" + out;
    }
    bool hasOption(const std::string &queue, const std::string &option) {
        return lpoptions(queue).find("\n" + option + "\n") != std::string::npos;
    }
    // Asks for the size first, then fills a buffer of exactly that size. The strings and the
    // DEVMODE that the record points to lie in the same buffer, so the returned vector must
    // outlive every pointer taken from it.
    std::vector<uint8_t> level2(HANDLE p) {
        DWORD needed = 0;
        GetPrinterA(p, 2, nullptr, 0, &needed);
        std::vector<uint8_t> record(needed);
        EXPECT_TRUE(GetPrinterA(p, 2, record.data(), needed, &needed));
        return record;
    }
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is only
    // recorded and the test goes on with the handle as it stands. The caller closes the handle.
    HANDLE open(const char *name, DWORD access) {
        PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
        HANDLE p = nullptr;
        EXPECT_TRUE(OpenPrinterA(name, &p, &defaults)) << name;
        return p;
    }
    PrintServer server;
};

TEST_F(SetPrinterTest, CommentLocationAndSharingAreTheQueuesAttributes) {
    HANDLE p = open("kbq", PRINTER_ALL_ACCESS);
    std::vector<uint8_t> record = level2(p);
    auto *info = reinterpret_cast<PRINTER_INFO_2A *>(record.data());
    // The scheduler shares new queues; this one is not to be shared.
    EXPECT_TRUE(hasOption("kbq", "printer-is-shared=true")) << lpoptions("kbq");
    EXPECT_NE(info->Attributes & PRINTER_ATTRIBUTE_SHARED, 0u);
    // The pointers are turned to literals rather than the text being overwritten in the buffer, so
    // a new string may be longer than the old one without running past the record.
    info->pComment = const_cast<char *>("Front desk");
    info->pLocation = const_cast<char *>("Room 201");
    info->Attributes &= ~PRINTER_ATTRIBUTE_SHARED;
    ASSERT_TRUE(SetPrinterA(p, 2, record.data(), 0)) << GetLastError();
    // The scheduler's own tool is asked before GetPrinterA, so a value that the spooler merely
    // remembered would not pass. lpstat is used here because lpoptions() would break "Front desk"
    // in two at the space.
    const std::string status = server.run("lpstat -h '" + server.socketPath() + "' -l -p kbq");
    EXPECT_NE(status.find("Description: Front desk"), std::string::npos) << status;
    EXPECT_NE(status.find("Location: Room 201"), std::string::npos) << status;
    EXPECT_TRUE(hasOption("kbq", "printer-is-shared=false")) << lpoptions("kbq");
    // Read back through the spooler.
    std::vector<uint8_t> again = level2(p);
    const auto *now = reinterpret_cast<const PRINTER_INFO_2A *>(again.data());
    EXPECT_STREQ(now->pComment, "Front desk");
    EXPECT_STREQ(now->pLocation, "Room 201");
    EXPECT_EQ(now->Attributes & PRINTER_ATTRIBUTE_SHARED, 0u);
    // Level 5 changes the attributes alone.
    DWORD needed = 0;
    GetPrinterA(p, 5, nullptr, 0, &needed);
    std::vector<uint8_t> five(needed);
    ASSERT_TRUE(GetPrinterA(p, 5, five.data(), needed, &needed));
    auto *info5 = reinterpret_cast<PRINTER_INFO_5A *>(five.data());
    // Sharing was switched off through level 2 above, so setting the bit here is a real change
    // back. The second bit has to arrive as a separate scheduler option.
    info5->Attributes |= PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    ASSERT_TRUE(SetPrinterA(p, 5, five.data(), 0));
    EXPECT_TRUE(hasOption("kbq", "printer-is-shared=true")) << lpoptions("kbq");
    EXPECT_TRUE(hasOption("kbq", "spooler-keep-printed=true")) << lpoptions("kbq");
    EXPECT_TRUE(ClosePrinter(p));
}

TEST_F(SetPrinterTest, DevModeBecomesTheQueuesDefaults) {
    HANDLE p = open("kbq2", PRINTER_ALL_ACCESS);
    std::vector<uint8_t> record = level2(p);
    auto *info = reinterpret_cast<PRINTER_INFO_2A *>(record.data());
    // This points into record, so the edits below change what SetPrinterA is handed without
    // copying the DEVMODE back.
    DEVMODEA *dm = info->pDevMode;
    dm->dmPaperSize = DMPAPER_A3;
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmCopies = 2;
    dm->dmDuplex = DMDUP_HORIZONTAL;
    // dmFields says which members count. The new bits are added to those already there, so the
    // settings the queue reported remain marked as present.
    dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_DUPLEX;
    ASSERT_TRUE(SetPrinterA(p, 2, record.data(), 0)) << GetLastError();
    // Each DEVMODE member becomes one scheduler option: landscape is orientation value 4, and
    // DMDUP_HORIZONTAL turns the sheet over its short edge, hence two-sided-short-edge.
    for (const char *option :
         {"media=iso_a3_297x420mm", "orientation-requested=4", "copies=2", "sides=two-sided-short-edge"})
        EXPECT_TRUE(hasOption("kbq2", option)) << option << lpoptions("kbq2");
    // The queue's new defaults are what its DC starts from.
    HDC dc = CreateDCA("WINSPOOL", "kbq2", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // A3 is 297 by 420 mm, and in landscape the long side is the width: 420 / 25.4 * 600 = 9921.3,
    // cut to 9921. In portrait it would be about 7016, so this proves both the paper and the
    // orientation.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 9921) << "A3 landscape at 600 dpi";
    DeleteDC(dc);
    std::vector<uint8_t> again = level2(p);
    const DEVMODEA *now = reinterpret_cast<const PRINTER_INFO_2A *>(again.data())->pDevMode;
    EXPECT_EQ(now->dmPaperSize, DMPAPER_A3);
    EXPECT_EQ(now->dmCopies, 2);
    EXPECT_EQ(now->dmDuplex, DMDUP_HORIZONTAL);
    // Written back unchanged, nothing is sent: the scheduler's refusal does not come into it.
    ASSERT_TRUE(server.refuseQueueChanges(true));
    EXPECT_TRUE(SetPrinterA(p, 2, again.data(), 0));
    EXPECT_TRUE(ClosePrinter(p));
}

TEST_F(SetPrinterTest, ChangesNeedTheRightsAndTheSchedulersPermission) {
    HANDLE use = open("kbq", PRINTER_ACCESS_USE);
    // Reading needs no more than use access. The record is plain memory, not tied to the handle,
    // and serves the other handles opened on kbq below.
    std::vector<uint8_t> record = level2(use);
    EXPECT_FALSE(SetPrinterA(use, 2, record.data(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "a handle for use only";
    ClosePrinter(use);
    HANDLE plain = nullptr;
    ASSERT_TRUE(OpenPrinterA("kbq", &plain, nullptr));
    EXPECT_FALSE(SetPrinterA(plain, 2, record.data(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "no defaults: opened for use";
    ClosePrinter(plain);

    HANDLE p = open("kbq", PRINTER_ALL_ACCESS);
    auto *info = reinterpret_cast<PRINTER_INFO_2A *>(record.data());
    // Each row sets one bad field and leaves the other null, so the error can come only from the
    // field under test.
    const struct {
        const char *processor, *datatype;
        DWORD error;
    } refused[] = {{"lpr", nullptr, ERROR_UNKNOWN_PRINTPROCESSOR},
                   {nullptr, "NT EMF 1.008", ERROR_INVALID_DATATYPE}};
    for (const auto &r : refused) {
        info->pPrintProcessor = const_cast<char *>(r.processor);
        info->pDatatype = const_cast<char *>(r.datatype);
        EXPECT_FALSE(SetPrinterA(p, 2, record.data(), 0));
        EXPECT_EQ(GetLastError(), r.error);
    }
    // Without this reset the datatype from the last row would still be in the record, and the
    // later calls could fail for that reason instead of the level, the command or the scheduler's
    // refusal.
    info->pPrintProcessor = nullptr;
    info->pDatatype = nullptr;
    EXPECT_FALSE(SetPrinterA(p, 3, record.data(), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_FALSE(SetPrinterA(p, 2, record.data(), 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // The scheduler refuses: the call fails and nothing changes.
    ASSERT_TRUE(server.refuseQueueChanges(true));
    info->pComment = const_cast<char *>("refused");
    EXPECT_FALSE(SetPrinterA(p, 2, record.data(), 0));
    // This is the same code as for a handle opened for use, but p has full access, so here the
    // refusal comes from the scheduler.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(lpoptions("kbq").find("refused"), std::string::npos);
    // Reading goes on without the permission.
    EXPECT_FALSE(level2(p).empty());
    ClosePrinter(p);

    // The virtual printer opens with full access and can be read, yet changing it gives
    // ERROR_NOT_SUPPORTED. That tells it apart from a lack of rights.
    HANDLE virtualPrinter = open(VIRTUAL_PRINTER_NAME, PRINTER_ALL_ACCESS);
    std::vector<uint8_t> v = level2(virtualPrinter);
    EXPECT_FALSE(SetPrinterA(virtualPrinter, 2, v.data(), 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    ClosePrinter(virtualPrinter);
}

TEST_F(SetPrinterTest, ProcessorsDatatypesAndCollation) {
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPrintProcessorsA(nullptr, nullptr, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The size is one record plus the name with its terminator, since sizeof on a literal counts
    // the final zero: 9 bytes for "winprint", so 17 where a pointer takes 8.
    EXPECT_EQ(needed, sizeof(PRINTPROCESSOR_INFO_1A) + sizeof "winprint");
    std::vector<uint8_t> buf(needed);
    ASSERT_TRUE(EnumPrintProcessorsA(nullptr, const_cast<char *>("Windows x64"), 1, buf.data(), needed, &needed,
                                     &count));
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<PRINTPROCESSOR_INFO_1A *>(buf.data())->pName, "winprint");
    EXPECT_FALSE(EnumPrintProcessorsA(const_cast<char *>("\\\\far"), nullptr, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_FALSE(
        EnumPrintProcessorsA(nullptr, const_cast<char *>("Windows 4.0"), 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);

    // The name is written in another case than the one enumerated above, so processor names must
    // match without regard to case. This call only fetches the size; its result is not checked.
    EnumPrintProcessorDatatypesA(nullptr, const_cast<char *>("WinPrint"), 1, nullptr, 0, &needed, &count);
    buf.assign(needed, 0);
    ASSERT_TRUE(EnumPrintProcessorDatatypesA(nullptr, const_cast<char *>("WinPrint"), 1, buf.data(), needed,
                                             &needed, &count));
    ASSERT_EQ(count, 2u);
    const auto *types = reinterpret_cast<DATATYPES_INFO_1A *>(buf.data());
    EXPECT_STREQ(types[0].pName, "RAW");
    EXPECT_STREQ(types[1].pName, "TEXT");
    EXPECT_FALSE(
        EnumPrintProcessorDatatypesA(nullptr, const_cast<char *>("lpr"), 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTPROCESSOR);

    EXPECT_EQ(DeviceCapabilitiesA("kbq", nullptr, DC_COLLATE, nullptr, nullptr), 1)
        << "the scheduler collates copies";
    // 0 is an answer, meaning no collation, while -1 is a failure. An unknown queue and a
    // capability number that is not answered must both give -1, never 0.
    EXPECT_EQ(DeviceCapabilitiesA(VIRTUAL_PRINTER_NAME, nullptr, DC_COLLATE, nullptr, nullptr), 0);
    EXPECT_EQ(DeviceCapabilitiesA("no-such-queue", nullptr, DC_COLLATE, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilitiesA("kbq", nullptr, 1, nullptr, nullptr), -1);
}

// ---- PrintDlgA without a display ----

HGLOBAL devNamesFor(const std::string &device) {
    // The header comes first and the strings follow, with offsets counted in bytes from the start
    // of the block. For "kbq2" the header takes 8 bytes, so the driver is at 8, the device at 8 +
    // 9 = 17, the output at 17 + 5 = 22, and the block is 28 bytes long.
    std::string block(sizeof(DEVNAMES), '\0');
    DEVNAMES names{};
    names.wDriverOffset = static_cast<WORD>(block.size());
    block += std::string("winspool") + '\0';
    names.wDeviceOffset = static_cast<WORD>(block.size());
    block += device + '\0';
    names.wOutputOffset = static_cast<WORD>(block.size());
    block += std::string("CUPS:") + '\0';
    // The header is copied in last because its offsets are known only once the strings have been
    // appended.
    std::memcpy(block.data(), &names, sizeof names);
    // GHND gives movable memory, so the handle must be locked to get a pointer. The caller owns
    // the block.
    HGLOBAL h = GlobalAlloc(GHND, block.size());
    std::memcpy(GlobalLock(h), block.data(), block.size());
    GlobalUnlock(h);
    return h;
}

std::string deviceOf(HGLOBAL devNames) {
    const auto *p = static_cast<const char *>(GlobalLock(devNames));
    DEVNAMES names;
    std::memcpy(&names, p, sizeof names);
    // The name is copied out before the unlock, after which p must not be used.
    std::string device = p + names.wDeviceOffset;
    GlobalUnlock(devNames);
    return device;
}

TEST_F(SetPrinterTest, PrintDialogWithoutDisplayAcceptsWhatItIsGiven) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hDevNames = devNamesFor("kbq2");
    pd.Flags = PD_RETURNDC | PD_PAGENUMS | PD_COLLATE;
    pd.nMinPage = 1;
    pd.nMaxPage = 3;
    // The range 2 to 9 reaches past the maximum of 3, so only its end is to be cut: 2 to 3 comes
    // back.
    pd.nFromPage = 2;
    pd.nToPage = 9;
    pd.nCopies = 3;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(deviceOf(pd.hDevNames), "kbq2");
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 600);
    EXPECT_NE(pd.Flags & PD_PAGENUMS, 0u);
    EXPECT_NE(pd.Flags & PD_COLLATE, 0u);
    EXPECT_EQ(pd.nFromPage, 2);
    EXPECT_EQ(pd.nToPage, 3) << "within the dialog's limits";
    EXPECT_EQ(pd.nCopies, 3);
    // No DEVMODE was passed in, so this one was made by PrintDlgA. It must carry the copies and
    // collation from the request, and A4 from the queue kbq2.
    const auto *dm = static_cast<const DEVMODEA *>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char *>(dm->dmDeviceName), "kbq2");
    EXPECT_EQ(dm->dmCopies, 3);
    EXPECT_EQ(dm->dmCollate, DMCOLLATE_TRUE);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
    GlobalUnlock(pd.hDevMode);
    DeleteDC(pd.hDC);

    // Once more from the returned blocks, without page numbers.
    pd.Flags = PD_NOPAGENUMS | PD_PAGENUMS;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(pd.Flags & PD_PAGENUMS, 0u);
    EXPECT_EQ(pd.hDC, nullptr) << "no DC unless asked";
    EXPECT_EQ(deviceOf(pd.hDevNames), "kbq2");
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);

    // The default printer, and the failures.
    PRINTDLGA plain{};
    plain.lStructSize = sizeof plain;
    ASSERT_TRUE(PrintDlgA(&plain));
    EXPECT_EQ(deviceOf(plain.hDevNames), "kbq");
    GlobalFree(plain.hDevMode);
    GlobalFree(plain.hDevNames);
    PRINTDLGA unknown{};
    unknown.lStructSize = sizeof unknown;
    unknown.hDevNames = devNamesFor("no-such-queue");
    EXPECT_FALSE(PrintDlgA(&unknown));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_PRINTERNOTFOUND);
    // The names block remains the caller's to free after a failed call too.
    GlobalFree(unknown.hDevNames);
    PRINTDLGA small{};
    small.lStructSize = sizeof small - 1;
    EXPECT_FALSE(PrintDlgA(&small));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(SetPrinterTest, PromptingDocumentPropertiesWithoutDisplayKeepsTheSettings) {
    HANDLE p = open("kbq", PRINTER_ACCESS_USE);
    // With mode 0 the call returns the number of bytes a DEVMODE needs for this printer. That may
    // be more than sizeof(DEVMODEA), so both buffers take their size from it.
    const LONG size = DocumentPropertiesA(nullptr, p, "kbq", nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> in(size), out(size);
    auto *given = reinterpret_cast<DEVMODEA *>(in.data());
    ASSERT_EQ(DocumentPropertiesA(nullptr, p, "kbq", given, nullptr, DM_OUT_BUFFER), IDOK);
    given->dmCopies = 5;
    // Input and output are separate buffers, so the 5 can reach out only if the call carries it
    // over. IDOK means the prompt counts as accepted, not cancelled.
    ASSERT_EQ(DocumentPropertiesA(nullptr, p, "kbq", reinterpret_cast<DEVMODEA *>(out.data()), given,
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(reinterpret_cast<DEVMODEA *>(out.data())->dmCopies, 5);
    ClosePrinter(p);
}

} // namespace
