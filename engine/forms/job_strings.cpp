// kbGetString and kbGetStringEx: the loaded form's header strings, the job's
// printer, the PDF document as text, the default printer and the face the
// PDF writer refused.
#include <cstring>
#include <vector>

#include "core/export_guard.h"
#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "forms/getter_texts.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

using namespace form;

namespace {

constexpr int32_t ERR_NO_DEFAULT_PRINTER = -10;
constexpr size_t PROFILE_VALUE_SIZE = 256;

std::string fixedText(const void *field, size_t size) {
    const auto *text = static_cast<const char *>(field);
    return std::string(text, strnlen(text, size));
}

// The PDF document laid out so far, up to its first zero byte.
std::string pdfDocumentText(const JobContext &job) {
    if (job.pdfDocument == nullptr) return {};
    const int32_t size = pdfWriteFile(job.pdfDocument, nullptr);
    if (size <= 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1, 0);
    pdfWriteFile(job.pdfDocument, bytes.data());
    return fixedText(bytes.data(), bytes.size());
}

// The first non-empty comma-separated part of WIN.INI [windows] device=.
bool defaultPrinterText(std::string &text) {
    char value[PROFILE_VALUE_SIZE] = {};
    win::GetProfileStringA("windows", "device", "", value, sizeof value);
    const std::string_view all(value, strnlen(value, sizeof value - 1));
    for (size_t start = 0; start <= all.size();) {
        const size_t comma = std::min(all.find(',', start), all.size());
        if (comma > start) {
            text.assign(all.substr(start, comma - start));
            return true;
        }
        start = comma + 1;
    }
    return false;
}

// The text of `kind` in the system code page; 0, -2 or -10.
int32_t jobString(const JobContext &job, int32_t kind, std::string &text) {
    switch (kind) {
    case KB_STRING_FORM1: text = fixedText(job.formHeader + HDR_FORM_STRING1, FORM_STRING_SIZE); return 0;
    case KB_STRING_FORM2: text = fixedText(job.formHeader + HDR_FORM_STRING2, FORM_STRING_SIZE); return 0;
    case KB_STRING_FORM3: text = fixedText(job.formHeader + HDR_FORM_STRING3, FORM_STRING_SIZE); return 0;
    case KB_STRING_PRINTER: text = fixedText(job.printerName, sizeof job.printerName); return 0;
    case KB_STRING_PDF_DOCUMENT: text = pdfDocumentText(job); return 0;
    case KB_STRING_DEFAULT_PRINTER: return defaultPrinterText(text) ? 0 : ERR_NO_DEFAULT_PRINTER;
    case KB_STRING_PDF_FONT_WARNING:
        text = fixedText(job.pdfFontWarningFace, sizeof job.pdfFontWarningFace);
        return 0;
    default: return ERR_BAD_ARGUMENT;
    }
}

// The caller has the PDF document once its text was handed out.
void noteFetched(JobContext &job, int32_t kind) {
    if (kind == KB_STRING_PDF_DOCUMENT && job.pdfDocument != nullptr) job.documentFetched = 1;
}

} // namespace

extern "C" KB_API int32_t kbGetString(int32_t handle, int32_t kind, char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        if (buffer == nullptr) return GETTER_NO_BUFFER;
        std::string text;
        if (const int32_t r = jobString(*job, kind, text); r != 0) return r;
        text = resultText(*job, text);
        // The buffer has no size: a text that would not fit the room the
        // caller was told of is not written.
        if (text.size() >= KB_STRING_SIZE) return GETTER_NO_BUFFER;
        copyText(text, buffer);
        noteFetched(*job, kind);
        return static_cast<int32_t>(text.size());
    });
}

extern "C" KB_API int32_t kbGetStringEx(int32_t handle, int32_t kind, int32_t size, char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        if (buffer == nullptr) return GETTER_NO_BUFFER;
        std::string text;
        if (const int32_t r = jobString(*job, kind, text); r != 0) return r;
        const int32_t r = handOutText(resultText(*job, text), size, buffer, false);
        if (r == 0) noteFetched(*job, kind);
        return r;
    });
}
