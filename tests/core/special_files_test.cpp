// FIFOs and devices given where the job layer reads a file (form files,
// printer-settings files, collections for kbPrintCMF, raw print files):
// each export refuses them with its code at once instead of waiting for the
// other end of a pipe or reading a device that never ends.
#include "core_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "support/child_call.h"

namespace {

constexpr std::chrono::milliseconds LIMIT{1000};

class SpecialFiles : public JobTest {};

TEST_F(SpecialFiles, ReadersRefuseFifosAndDevicesWithTheirCodes) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = "/dev/zero";
    const int32_t pageJob = kbCreate(KB_KIND_PNG, 0, 0, 0, 21000, 29700, path("out.png").c_str());
    ASSERT_GT(pageJob, 0);
    const int32_t printerJob = kbCreate(KB_KIND_PRINTER, 0, 0, asApi(printerDc), 0, 0, nullptr);
    ASSERT_GT(printerJob, 0);
    const char *virtualPrinter = win::VIRTUAL_PRINTER_NAME;
    struct Case {
        std::string what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    std::vector<Case> cases;
    for (const std::string &file : {fifo, zero}) {
        const std::string kind = file == fifo ? " from a FIFO" : " from a device";
        cases.push_back({"kbSetForm" + kind,
                         [=] { return kbSetForm(pageJob, file.c_str(), 1, nullptr, 100, 0, 0); },
                         KB_ERR_FILE_OPEN});
        // A name that opens no file is read as a settings text, which this
        // one leaves as it was.
        cases.push_back({"kbSetDevMode" + kind,
                         [=] { return kbSetDevMode(printerJob, KB_DEVMODE_JOB_ONLY, virtualPrinter, file.c_str()); },
                         0});
        cases.push_back({"kbPrintCMF" + kind,
                         [=] {
                             int32_t failed = 0;
                             return kbPrintCMF(100, 0, 0, 1, virtualPrinter, "special", file.c_str(), &failed);
                         },
                         KB_ERR_FILE_OPEN});
        cases.push_back(
            {"kbPrintFile" + kind, [=] { return kbPrintFile(file.c_str(), virtualPrinter); }, KB_RAW_FILE_NOT_OPENED});
    }
    for (const Case &c : cases) {
        const childcall::Answer a = childcall::within(LIMIT, c.call);
        EXPECT_TRUE(a.answered) << c.what << ": no answer within a second";
        if (a.answered) {
            EXPECT_EQ(a.result, c.expected) << c.what;
        }
    }
    EXPECT_EQ(kbClose(printerJob), 0);
    EXPECT_EQ(kbClose(pageJob), 0);
}

} // namespace
