// kbDrawBarcode and kbDrawBarcodeEx: a barcode at a position on the current
// page, its readable text handed back to the caller.
#include <algorithm>
#include <cstring>
#include <vector>

#include "barcode/barcode_front.h"
#include "barcode/barcode_params.h"
#include "core/device_kind.h"
#include "core/export_guard.h"
#include "core/job_table.h"
#include "core/command_recorder.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

// The arguments of one call, filled by position from the exports' brace lists, so the field order
// must match those lists. The strings are borrowed, not owned.
struct BarcodeCall {
    int32_t handle, x, y, height;
    const char *paramText;
    int32_t gap, type, checkFlag, direction;
    const char *data;
};

int32_t runSymbol(const BarcodeCall &c, char *text, int32_t textSize, int32_t drawFlag) {
    return drawBarcodeSymbol(c.handle, c.x, c.y, c.height, c.paramText, c.gap, c.type, c.checkFlag, c.direction,
                             c.data, text, textSize, drawFlag);
}

int32_t recordCall(const BarcodeCall &c) {
    return recordDrawBarcode(c.handle, c.x, c.y, c.height, c.paramText, c.gap, c.type, c.checkFlag, c.direction,
                             c.data);
}

int32_t drawBarcode(const BarcodeCall &call, char *text) {
    JobContext *job = call.handle ? liveJob(call.handle) : nullptr;
    if (!job) return ERR_BAD_HANDLE;
    const bool utf8 = job->stringMode == STRING_MODE_UTF8;
    if (utf8 && !utf8HoldsInCodePage(call.data)) return ERR_BARCODE_CHAR;
    // c points into these two objects below, so they must live until the last use of c.
    const AnsiArgument paramText(call.paramText, job->stringMode), data(call.data, job->stringMode);
    BarcodeCall c = call;
    c.paramText = paramText.get();
    c.data = data.get();
    char work[BARCODE_TEXT_SIZE] = {};
    // A null text stays null here, so that the front refuses it for the linear types and accepts
    // it for the two-dimensional ones.
    char *workText = text ? work : nullptr;

    if (isRecording(*job)) {
        // On a recording job the front draws nothing even with BARCODE_DRAW; this run checks the
        // call, so that a refused one is never recorded.
        if (const int32_t rc = runSymbol(c, workText, BARCODE_TEXT_SIZE, BARCODE_DRAW); rc < 0) return rc;
        return recordCall(c);
    }
    // Measured first, so that a text that cannot be handed back is refused
    // before anything is drawn.
    char handedBack[BARCODE_CALLER_TEXT_LIMIT] = {};
    if (!isMatrixBarcode(c.type)) {
        if (const int32_t rc = runSymbol(c, workText, BARCODE_TEXT_SIZE, BARCODE_MEASURE); rc < 0) return rc;
        if (text && !barcodeTextForCaller(work, utf8, handedBack)) return ERR_BARCODE_LENGTH;
    }
    if (const int32_t rc = runSymbol(c, workText, BARCODE_TEXT_SIZE, BARCODE_DRAW); rc < 0) return rc;
    // Copies just the string and its terminator, since the size of the caller's buffer is unknown.
    // For a two-dimensional symbol handedBack is still empty, and the caller gets an empty string.
    if (text) std::memcpy(text, handedBack, std::strlen(handedBack) + 1);
    return 0;
}

// Types 1 to 8 take a work buffer after the data's length (held to 64 KiB,
// far above any readable text), the others the fixed one.
constexpr size_t MAX_EX_WORK_SIZE = 65536;
size_t exWorkSize(int32_t type, const char *data) {
    if (!data || type < BARCODE_EAN13 || type > BARCODE_CUSTOMER) return BARCODE_TEXT_SIZE;
    // 13 digits give 13 * 4 + 10 = 62 bytes. Empty data still gives 10, so the work buffer always
    // has a first byte to test.
    return std::min(strnlen(data, MAX_EX_WORK_SIZE) * 4 + 10, MAX_EX_WORK_SIZE);
}

// Measures, hands the text back, then draws or records. A negative result is an error, 0 is
// success, and a positive one is the buffer size the text needs.
int32_t drawBarcodeEx(const BarcodeCall &call, int32_t textSize, char *text) {
    JobContext *job = call.handle ? liveJob(call.handle) : nullptr;
    if (!job) return ERR_BAD_HANDLE;
    const bool utf8 = job->stringMode == STRING_MODE_UTF8;
    if (utf8 && !utf8HoldsInCodePage(call.data)) return ERR_BARCODE_CHAR;
    const AnsiArgument paramText(call.paramText, job->stringMode), data(call.data, job->stringMode);
    BarcodeCall c = call;
    c.paramText = paramText.get();
    c.data = data.get();
    std::vector<char> work(exWorkSize(c.type, c.data), '\0');
    char *workText = text ? work.data() : nullptr;
    const auto workSize = static_cast<int32_t>(work.size());

    if (const int32_t rc = runSymbol(c, workText, workSize, BARCODE_MEASURE); rc < 0) return rc;
    // With a null text the front gets no buffer and work stays empty, so the copy below never
    // writes through a null pointer.
    if (work[0]) {
        const size_t length = std::strlen(work.data());
        std::vector<char> converted;
        const char *handed = work.data();
        if (utf8) {
            converted.assign(length * 5 + 400, '\0');
            // The last byte is not offered to the conversion and stays zero, which keeps the
            // result terminated.
            ansiToUtf8(work.data(), static_cast<int32_t>(length), converted.data(),
                       static_cast<int32_t>(converted.size() - 1));
            handed = converted.data();
        }
        const auto needed = static_cast<int32_t>(std::strlen(handed) + 1);
        // Nothing has been drawn, recorded or copied yet, so the caller can repeat the call with a
        // larger buffer. A text of 13 bytes needs 14.
        if (textSize < needed) return needed;
        std::memcpy(text, handed, static_cast<size_t>(needed));
    }
    const int32_t rc = isRecording(*job) ? recordCall(c) : runSymbol(c, workText, workSize, BARCODE_DRAW);
    // Linear drawers return a width; it becomes 0 here, because a positive result would read as a
    // needed buffer size.
    return rc < 0 ? rc : 0;
}

} // namespace

bool barcodeTextForCaller(const char *text, bool utf8, char *out) {
    const size_t length = std::strlen(text);
    std::memset(out, 0, BARCODE_CALLER_TEXT_LIMIT);
    if (!utf8) {
        // The terminator must fit as well: 99 bytes pass, 100 are refused, and out is then an
        // empty string.
        if (length >= static_cast<size_t>(BARCODE_CALLER_TEXT_LIMIT)) return false;
        std::memcpy(out, text, length);
        return true;
    }
    return ansiToUtf8(text, static_cast<int32_t>(length), out, BARCODE_CALLER_TEXT_LIMIT - 1) == 0;
}

extern "C" KB_API int32_t kbDrawBarcode(int32_t handle, int32_t x, int32_t y, int32_t height,
                                        const char *paramText, int32_t gap, int32_t type, int32_t checkFlag,
                                        int32_t direction, const char *data, char *text) {
    return guardExport(ERR_BAD_ARGUMENT, [&] {
        return drawBarcode({handle, x, y, height, paramText, gap, type, checkFlag, direction, data}, text);
    });
}

extern "C" KB_API int32_t kbDrawBarcodeEx(int32_t handle, int32_t x, int32_t y, int32_t height,
                                          const char *paramText, int32_t gap, int32_t type, int32_t checkFlag,
                                          int32_t direction, const char *data, int32_t textSize, char *text) {
    return guardExport(ERR_BAD_ARGUMENT, [&] {
        return drawBarcodeEx({handle, x, y, height, paramText, gap, type, checkFlag, direction, data}, textSize,
                             text);
    });
}
