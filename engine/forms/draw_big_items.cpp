// BIG items: barcodes, images and charts from their parameter texts and the
// values set for the page.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "barcode/barcode_front.h"
#include "chart/chart_export.h"
#include "core/big_format.h"
#include "core/command_recorder.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_folders.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "core/units.h"
#include "draw/image_draw.h"
#include "forms/big_barcode_args.h"
#include "forms/big_chart_texts.h"
#include "forms/form_draw.h"
#include "forms/form_fields.h"
#include "forms/item_drawers.h"
#include "forms/item_texts.h"
#include "forms/item_values.h"
#include "kbrapi101.h"
#include "platform/win.h"

using namespace form;

namespace {

constexpr int32_t BIG_FIXED = 1;
constexpr int32_t ERR_IMAGE_NOT_OPENED = -2;

struct BigItem {
    int32_t x, y, width, height;
    bool fixed;
    const BigValueSlot *slot;
};

// The drawer's result is one the barcode-field setter gives for the same
// data: -65, -66, or -2 where the two-dimensional check finds no symbol for
// the data and parameters (a MicroPDF417 text no version holds, a level out
// of range). Other bad arguments (a type with no drawer) are not.
bool refusesData(const BigBarcodeArgs &a, const std::string &data, int32_t r) {
    if (r == ERR_BARCODE_CHAR || r == ERR_BARCODE_LENGTH) return true;
    return r == ERR_BAD_ARGUMENT && checkMatrixBarcodeData(a.type, a.params.c_str(), data.c_str()) == r;
}

// A barcode whose data its symbol refuses is reported by kbDrawForm: the
// first such code of the call is kept.
void drawBigBarcode(int32_t handle, JobContext &job, const BigItem &item, const TextFields &f) {
    const BigBarcodeArgs a = bigBarcodeArgs(f);
    const std::string data = item.fixed ? f.at(a.dataField)
                                        : std::string(static_cast<const char *>(item.slot->value));
    char text[BARCODE_ITEM_TEXT_SIZE] = {};
    const int32_t r = drawBarcodeSymbol(handle, twipsToHundredthMm(item.x), twipsToHundredthMm(item.y),
                                        a.height, a.params.c_str(), a.gap, a.type, a.check, a.direction,
                                        data.c_str(), text, sizeof text, 1);
    if (job.barcodeItemFailure == 0 && refusesData(a, data, r)) job.barcodeItemFailure = r;
}

void drawBigImage(int32_t handle, JobContext &job, const BigItem &item, const TextFields &f) {
    const bool bytes = !item.fixed && item.slot->value != nullptr && item.slot->dataSize > 0;
    const int32_t left = formToDeviceX(job, item.x), top = formToDeviceY(job, item.y);
    const int32_t right = formToDeviceX(job, saturateToInt32(int64_t{item.x} + item.width));
    const int32_t bottom = formToDeviceY(job, saturateToInt32(int64_t{item.y} + item.height));
    const win::DWORD rop = f.number(big::IMAGE_ROP) == big::IMAGE_ROP_AND ? win::SRCAND : win::SRCCOPY;
    const int32_t dpi = f.number(big::IMAGE_DPI);
    const int32_t fit = item.fixed ? 1 : job.imageFit;
    const int32_t w = saturateToInt32(int64_t{right} - left), h = saturateToInt32(int64_t{bottom} - top);
    if (bytes) {
        if (isRecording(job)) {
            embedNumberedImageData(handle, item.slot->dataSize, static_cast<const uint8_t *>(item.slot->value));
            return;
        }
        drawDibData(handle, job.window, job.outputDc, job.zoom, job.outputDpi, item.slot->dataSize,
                    item.slot->value, dpi, left, top, w, h, rop, fit);
        return;
    }
    const std::string file = item.fixed || item.slot->value == nullptr
                                 ? f.at(big::IMAGE_FILE)
                                 : std::string(static_cast<const char *>(item.slot->value));
    if (file.empty()) return;
    if (isRecording(job)) {
        embedImageFile(handle, file.c_str());
        return;
    }
    char path[FOLDER_PATH_SIZE] = {};
    const bool made = makePathInFolder(handle, FOLDER_IMAGES, file.c_str(), path) == 0;
    const auto dc = reinterpret_cast<KBHDC>(job.outputDc);
    const auto window = reinterpret_cast<KBHWND>(job.window);
    const int32_t r = drawDib(handle, window, dc, job.zoom, job.outputDpi, made ? path : file.c_str(), dpi,
                              left, top, w, h, rop, fit);
    if (r == ERR_IMAGE_NOT_OPENED && made)
        drawDib(handle, window, dc, job.zoom, job.outputDpi, file.c_str(), dpi, left, top, w, h, rop, fit);
}

// The chart of the item's box from the texts its fields make; the values
// are the stored ones from their field on, or the text set for the page.
// A PDF font warning an earlier chart of the form raised is kept.
void drawBigChart(int32_t handle, const BigItem &item, const TextFields &f, std::string_view parameters) {
    const JobContext *before = liveJob(handle);
    if (before == nullptr) return;
    const int32_t warning = before->pdfFontWarning;
    std::array<char, sizeof before->pdfFontWarningFace> face{};
    std::memcpy(face.data(), before->pdfFontWarningFace, face.size());
    const BigChartTexts t = bigChartTexts(f);
    const std::string values = item.fixed ? std::string(textFromField(parameters, t.valuesField))
                                          : std::string(static_cast<const char *>(item.slot->value));
    drawGraphInCodePage(
        handle, t.type, twipsToHundredthMm(item.x), twipsToHundredthMm(item.y), twipsToHundredthMm(item.width),
        twipsToHundredthMm(item.height),
        ChartTexts{values.c_str(), t.fonts.c_str(), t.options.c_str(), t.series.c_str(), t.items.c_str()});
    JobContext *after = liveJob(handle);
    if (after != nullptr && warning != 0) {
        after->pdfFontWarning = warning;
        std::memcpy(after->pdfFontWarningFace, face.data(), face.size());
    }
}

} // namespace

int32_t drawBigItem(int32_t handle, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    const FormLayout &layout = job->formLayouts[0];
    const uint8_t *record = layoutRecord(layout, KIND_BIG, index);
    const BigValueSlot *slot = bigValueSlot(layout, index);
    if (record == nullptr || slot == nullptr) return 0;
    const BigItem item{readI32(record, BIG_X),
                       readI32(record, BIG_Y),
                       readI32(record, BIG_WIDTH),
                       readI32(record, BIG_HEIGHT),
                       readI16(record, BIG_FIXED_CONTENT) == BIG_FIXED,
                       slot};
    if (readI16(record, BIG_FIXED_CONTENT) == 0 && slot->value == nullptr) return 0;
    const std::string parameters = bigParameterText(layout, index);
    const TextFields fields = splitTextFields(parameters);
    // A barcode or chart that is not fixed needs its value (an item whose
    // content flag is neither 0 nor 1 is not fixed either).
    const bool hasContent = item.fixed || slot->value != nullptr;
    switch (readI16(record, BIG_SUB_KIND)) {
    case BIG_SUB_BARCODE:
        // On recordings the symbol is only checked: nothing is drawn or recorded.
        if (hasContent) drawBigBarcode(handle, *job, item, fields);
        break;
    case BIG_SUB_IMAGE: drawBigImage(handle, *job, item, fields); break;
    case BIG_SUB_CHART:
        if (!isRecording(*job) && hasContent) drawBigChart(handle, item, fields, parameters);
        break;
    default: break;
    }
    return 0;
}
