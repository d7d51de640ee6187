// Page images when memory runs out: a job in a child process whose address
// space is held a little above what it uses gets the memory result codes
// from the step that ran short, and no empty or cut file is reported as
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kbrapi101.h"
#include "support/job_devices_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define KB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KB_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// What each step of the job reported.
struct Steps {
    int32_t start = 1, endPage = 1, endDoc = 1, close = 1;
};

int64_t addressSpaceBytes() {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmSize:", 7) == 0) kb = std::strtoll(line + 7, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}

// A page of 10,000 x 10,000 dots at 96 dpi: its bitmap takes 400 MB, the
// page's pixels to encode 300 MB more.
constexpr int32_t PAGE_SIDE = 264583; // 0.01 mm

// Runs the job in a child whose address space may grow by `budgetMb` from
// where it stands once the job is open.
Steps inAddressLimit(int32_t kind, bool uncompressed, int64_t budgetMb, const std::string &out) {
    int fds[2];
    Steps steps;
    if (::pipe(fds) != 0) return steps;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Steps s;
        const int32_t h = kbCreate(kind, 0, 0, 0, PAGE_SIDE, PAGE_SIDE, out.c_str());
        if (h > 0) {
            if (uncompressed) kbSetLong(h, KB_LONG_TIFF_UNCOMPRESSED, 1);
            const auto limit = static_cast<rlim_t>(addressSpaceBytes() + budgetMb * 1024 * 1024);
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_AS, &r);
            s.start = kbStartDoc(h, "memory", nullptr);
            kbDrawLine(h, 1000, 1000, 20000, 20000);
            s.endPage = kbEndPage(h);
            s.endDoc = kbEndDoc(h);
            s.close = kbClose(h);
        }
        if (::write(fds[1], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid > 0) {
        if (::read(fds[0], &steps, sizeof steps) != static_cast<ssize_t>(sizeof steps)) steps = Steps{};
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return steps;
}

class PageMemory : public JobDevicesTest {
protected:
    PageMemory() : JobDevicesTest("kbpagememory") {}
};

TEST_F(PageMemory, MemoryFailuresGiveTheMemoryCodesAndNoEmptyFile) {
#ifdef KB_ADDRESS_SANITIZER
    // The address sanitizer reserves terabytes of address space and ends the
    // process when an allocation fails instead of failing it: this runs in
    // builds without it.
    GTEST_SKIP() << "needs a build without AddressSanitizer (allocations that fail end the process there)";
#endif
    struct Case {
        const char *name;
        int32_t kind;
        bool uncompressed;
        int64_t budgetMb;
        Steps want;
    } cases[] = {
        // No room for the page's bitmap: the document does not start.
        {"start.png",
         KB_KIND_PNG,
         false,
         200,
         {KB_ERR_OUT_OF_MEMORY, KB_ERR_NO_DOCUMENT, KB_ERR_NO_DOCUMENT, 0}},
        {"start.tif",
         KB_KIND_TIFF,
         false,
         200,
         {KB_ERR_OUT_OF_MEMORY, KB_ERR_NO_DOCUMENT, KB_ERR_NO_DOCUMENT, 0}},
        // Room for the bitmap, none for the picture made from it.
        {"page.png", KB_KIND_PNG, false, 550, {KB_OK, KB_ERR_END_PAGE_MEMORY, KB_OK, 0}},
        {"page.bmp", KB_KIND_BMP, false, 550, {KB_OK, KB_ERR_END_PAGE_MEMORY, KB_OK, 0}},
        {"page.jpg", KB_KIND_JPEG, false, 550, {KB_OK, KB_ERR_END_PAGE_MEMORY, KB_OK, 0}},
        // The TIFF that lost its only page is neither handed out nor written.
        {"page.tif", KB_KIND_TIFF, false, 550, {KB_OK, KB_ERR_END_PAGE_MEMORY, KB_ERR_OUT_OF_MEMORY, 0}},
        {"flat.tif", KB_KIND_TIFF, true, 550, {KB_OK, KB_ERR_END_PAGE_MEMORY, KB_ERR_OUT_OF_MEMORY, 0}},
    };
    for (const Case &c : cases) {
        const std::string out = path(c.name);
        const Steps got = inAddressLimit(c.kind, c.uncompressed, c.budgetMb, out);
        EXPECT_EQ(got.start, c.want.start) << c.name;
        EXPECT_EQ(got.endPage, c.want.endPage) << c.name;
        EXPECT_EQ(got.endDoc, c.want.endDoc) << c.name;
        EXPECT_EQ(got.close, c.want.close) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

// The same page with room to spare: each kind writes its file.
TEST_F(PageMemory, WithRoomTheSamePageIsWritten) {
#ifdef KB_ADDRESS_SANITIZER
    GTEST_SKIP() << "needs a build without AddressSanitizer, as the test above";
#endif
    for (const int32_t kind : {KB_KIND_PNG, KB_KIND_TIFF}) {
        const std::string out = path("room" + std::to_string(kind));
        const Steps got = inAddressLimit(kind, false, 1500, out);
        EXPECT_EQ(got.start, KB_OK) << kind;
        EXPECT_EQ(got.endPage, KB_OK) << kind;
        EXPECT_EQ(got.endDoc, KB_OK) << kind;
        EXPECT_GT(std::filesystem::file_size(out), 1000u) << kind;
    }
}

// A page wider than any bitmap may be, though within the pixel count of a
// page image, is a bad argument, not a lack of memory.
TEST_F(PageMemory, APageNoBitmapMayHaveIsABadArgument) {
    // 262,145 dots at 96 dpi by one dot.
    const int32_t h = kbCreate(KB_KIND_PNG, 0, 0, 0, 6935840, 30, path("wide.png").c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbStartDoc(h, "wide", nullptr), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbClose(h), 0);
}

} // namespace
