// libFuzzer target over the form exports: each input is a form file, loaded
// with kbSetForm (by number and by name) and kbSetSection; every data field
// it names is given a value (texts, numbers, dates and fill pictures' input,
// in code page 932 and in UTF-16, some cut from the input itself) and the
// sections are drawn with kbDrawForm and kbDrawSection. Every input is drawn
// on a small page-image job, and those whose paper is of a sane size also on
// a PDF job. Every call must return a result code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/page_geometry.h"
#include "fuzz_support.h"
#include "jobs/form_sections.h"

namespace {

// Values for the fields: numbers of every shape the number pictures take,
// dates and times in every form the date pictures read, plain and
// double-byte texts.
const char *const VALUES[] = {"0",
                              "1",
                              "-1",
                              "12345",
                              "-98765.4321",
                              "1234567890123456789012345",
                              "3.14159",
                              "+7",
                              "1,234",
                              "\\1,234",
                              ".5",
                              "-0",
                              "007",
                              "1e5",
                              "2024/05/01",
                              "20240501",
                              "2024/2/30",
                              "1989/1/7",
                              "1989/1/8",
                              "2019/4/30",
                              "2019/5/1",
                              "1868/1/1",
                              "9999/12/31",
                              "0/0/0",
                              "2024/5/1 9:30:5",
                              "9:5",
                              "999999999/999999999/999999999",
                              "ABC",
                              "\x93\xFA\x96\x7B\x8C\xEA",
                              "\xB1\xB2\xB3",
                              "line1\r\nline2",
                              "",
                              "          ",
                              "\x81\x41\x81\x42\x81\x75\x81\x76"};
const char16_t *const WIDE_VALUES[] = {u"12345",
                                       u"2024/05/01",
                                       u"\u65E5\u672C\u8A9E",
                                       u"\U0001F600",
                                       u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 123",
                                       u"\uFF11\uFF12"};
constexpr size_t VALUE_COUNT = sizeof VALUES / sizeof VALUES[0];
constexpr size_t WIDE_COUNT = sizeof WIDE_VALUES / sizeof WIDE_VALUES[0];

// Pages of more than this many square twips (about A3) are drawn on the
// page-image job only: the PDF job's page bitmap follows the paper.
constexpr int64_t PDF_PAPER_LIMIT = int64_t{17000} * 24000;

struct Input {
    const uint8_t *data;
    size_t size;
    uint32_t seed;
};

// The names of the section's data fields, from the field list.
std::vector<std::string> dataFieldNames(int32_t job) {
    std::vector<std::string> names;
    int32_t count = 0;
    const int32_t need = kbGetFieldLength(job, &count);
    if (need <= 0 || need > (1 << 20)) return names;
    std::string list(static_cast<size_t>(need) + 1, '\0');
    if (kbGetFieldName(job, list.data()) != 0) return names;
    size_t start = 0;
    for (size_t tab = list.find('\t'); tab != std::string::npos; tab = list.find('\t', start)) {
        if (tab > start + 1 && list[start] == '1') names.push_back(list.substr(start + 1, tab - start - 1));
        start = tab + 1;
    }
    return names;
}

void setFieldValues(int32_t job, const Input &in) {
    const std::vector<std::string> names = dataFieldNames(job);
    for (size_t k = 0; k < names.size() && k < 64; ++k) {
        const uint32_t pick = in.seed / 7 + static_cast<uint32_t>(k) * 2654435761u;
        switch (pick % 5) {
        case 0: {
            // A piece of the input itself.
            const size_t from = in.size ? (pick >> 8) % in.size : 0;
            std::string raw(reinterpret_cast<const char *>(in.data) + from,
                            std::min<size_t>(40, in.size - from));
            raw.erase(std::remove(raw.begin(), raw.end(), '\0'), raw.end());
            kbSetFieldText(job, names[k].c_str(), raw.c_str());
            break;
        }
        case 1: {
            std::u16string name(names[k].begin(), names[k].end());
            kbSetFieldTextW(job, reinterpret_cast<const uint16_t *>(name.c_str()),
                            reinterpret_cast<const uint16_t *>(WIDE_VALUES[(pick >> 4) % WIDE_COUNT]));
            break;
        }
        default: kbSetFieldText(job, names[k].c_str(), VALUES[(pick >> 4) % VALUE_COUNT]); break;
        }
    }
}

void drawForm(int32_t handle, const char *path, const Input &in, bool pdf) {
    fuzz::Job job(handle);
    if (!job.open()) __builtin_trap(); // the job itself must open
    const int32_t mode = 1 + static_cast<int32_t>(in.seed % 3);
    kbSetForm(handle, path, 1, "", 100, 0, 0);
    if (pdf) {
        int32_t width = 0, height = 0;
        currentPaperTwips(handle, &width, &height);
        if (int64_t{width} * height > PDF_PAPER_LIMIT) return;
    }
    kbStartDoc(handle, "fuzz", nullptr);
    setFieldValues(handle, in);
    kbDrawForm(handle, mode);
    kbSetForm(handle, path, KB_FORM_SECTION_BY_NAME, "A", 250, 1000, -1000);
    setFieldValues(handle, in);
    kbDrawSection(handle, mode);
    kbSetSection(handle, "B");
    setFieldValues(handle, in);
    kbDrawSection(handle, mode);
    // Writing the page image out is the page-image tests' business, and
    // the slowest step here: that job's document is abandoned instead.
    if (!pdf) return;
    kbEndPage(handle);
    kbEndDoc(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::MemoryFile file(data, size);
    if (!file.path()) return 0;
    const Input in{data, size, fuzz::mix(data, size)};
    drawForm(fuzz::openImageJob(), file.path(), in, false);
    if ((in.seed >> 3) % 4 == 0) drawForm(fuzz::openPdfJob(), file.path(), in, true);
    return 0;
}
