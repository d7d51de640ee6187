// libFuzzer target over the form exports on a PDF job: each input is written
// as a form file and loaded with kbSetForm (by number and by name) and
// kbSetSection, then drawn with kbDrawForm and kbDrawSection. Every call must
// return a result code; the job is made afresh now and then so that pages
// do not pile up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kbrapi101.h"

namespace {

int32_t job = 0;
int runs = 0;
std::string formPath;

void freshJob() {
    if (job > 0) {
        kbAbortDoc(job);
        kbClose(job);
    }
    job = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, "/dev/null");
    if (job > 0) kbStartDoc(job, "fuzz", nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (formPath.empty()) formPath = "/tmp/kb_form_fuzz_" + std::to_string(getpid()) + ".frm";
    if (job <= 0 || runs++ % 200 == 0) freshJob();
    if (job <= 0) __builtin_trap(); // the job itself must open
    FILE *f = std::fopen(formPath.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const int32_t mode = 1 + static_cast<int32_t>(size % 3);
    kbSetForm(job, formPath.c_str(), 1, "", 100, 0, 0);
    kbDrawForm(job, mode);
    kbSetForm(job, formPath.c_str(), 0, "A", 250, 1000, -1000);
    kbDrawSection(job, mode);
    kbSetSection(job, "B");
    kbDrawSection(job, mode);
    kbEndPage(job);
    return 0;
}
