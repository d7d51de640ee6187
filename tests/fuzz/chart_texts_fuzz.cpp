// libFuzzer target over kbDrawGraph on a PDF job: the first byte picks the
// chart kind (0 to 11, so kinds out of range come too), the rest splits at
// NUL bytes into the values, fonts, options, series and items texts (a text
// past the input's end is null). Every call must return a result code; the
// job is made afresh now and then so that pages do not pile up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kbrapi101.h"

namespace {

int32_t job = 0;
int runs = 0;

void freshJob() {
    if (job > 0) {
        kbAbortDoc(job);
        kbClose(job);
    }
    job = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, "/dev/null");
    if (job <= 0) return;
    kbSetLong(job, KB_LONG_COLOR_OUTPUT, 1);
    kbStartDoc(job, "fuzz", nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (job <= 0 || runs++ % 200 == 0) freshJob();
    if (job <= 0) __builtin_trap(); // the job itself must open
    if (size == 0) return 0;
    const int32_t type = data[0] % 12;
    std::vector<std::string> texts;
    std::string current;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            texts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    texts.push_back(current);
    auto text = [&](size_t n) { return n < texts.size() ? texts[n].c_str() : nullptr; };
    const int32_t rc =
        kbDrawGraph(job, type, 1000, 1000, 15000, 10000, text(0), text(1), text(2), text(3), text(4));
    if (rc > 0) __builtin_trap(); // results are 0 or negative
    if (runs % 20 == 0) kbEndPage(job);
    return 0;
}
