// Selection buttons of DATA2 items: a check box or radio button picture for
// the button's state, or a ring around its area when it is on.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/big_format.h"
#include "core/device_kind.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/dib_image.h"
#include "forms/field_item_mask.h"
#include "forms/field_values.h"
#include "forms/form_draw.h"
#include "forms/item_drawers.h"
#include "forms/selection_button.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

using namespace form;

namespace {

struct ButtonPicture {
    int style;
    int on;
    const unsigned char *bytes;
    size_t size;
};

// Made by tools/button_gen (see tools/README).
#include "forms/selection_button_pictures.inc"

constexpr int32_t PICTURE_SIDE = 92;
constexpr size_t BMP_BITS_OFFSET_FIELD = 10; // u32 in the file header: where the pixels start
constexpr int32_t BOX_MARGIN = 100;          // 0.01 mm between the mark and its box's edge
constexpr int32_t HALFTONE_MODE = 4;

// Sizes in 0.01 mm by size code 11 to 15: the square, and the long side of
// the ellipses.
constexpr int32_t SQUARE_SIDES[] = {350, 400, 450, 500, 600};
constexpr int32_t LONG_SIDES[] = {525, 600, 675, 750, 900};
constexpr int32_t RING_WIDTHS[] = {20, 40, 60, 80, 100};

bool inCodeRange(int code) { return code >= BUTTON_CODE_FIRST && code <= BUTTON_CODE_LAST; }

// The offset of a mark of `mark` within a side of `side` (0.01 mm) for the
// placement code; false for a code outside the table.
bool markOffset(int32_t side, int32_t mark, int placement, int32_t *offset) {
    if (placement < BUTTON_CODE_FIRST || placement > BUTTON_CODE_FIRST + 2) return false;
    if (int64_t{side} + BOX_MARGIN < mark) {
        *offset = 0;
        return true;
    }
    const int64_t left = BOX_MARGIN, centre = (int64_t{side} - mark) / 2,
                  right = int64_t{side} - mark - BOX_MARGIN;
    const int64_t chosen = placement == BUTTON_CODE_FIRST       ? left
                           : placement == BUTTON_CODE_FIRST + 1 ? centre
                                                                : right;
    *offset = saturateToInt32(chosen);
    return true;
}

// Twips of the mark's side to output dots at the job's zoom.
int32_t markDots(const JobContext &job, int32_t mm100) {
    const int64_t twips = hundredthMmToTwips(mm100);
    return saturateToInt32(int64_t{job.outputDpi} * (twips * job.zoom / 100) / 1440);
}

struct DeviceBox {
    int32_t left, top, width, height;
};

// Ring of the thickness code t in the item's colour, also on monochrome output.
int32_t drawRing(int32_t handle, JobContext &job, const DeviceBox &b, int ringCode, win::COLORREF colour) {
    if (!inCodeRange(ringCode)) return 0;
    const int32_t t = RING_WIDTHS[ringCode - BUTTON_CODE_FIRST];
    const int32_t pen = saturateToInt32(int64_t{mm100ToDevice(t, job.outputDpi)} * job.zoom / 100);
    const int32_t right = saturateToInt32(int64_t{b.left} + b.width);
    const int32_t bottom = saturateToInt32(int64_t{b.top} + b.height);
    if (isPdf(job)) {
        PdfDocument *doc = job.pdfDocument;
        pdfSetLineCap(doc, 0);
        pdfSetLineJoin(doc, 0);
        pdfSetPenColor(doc, colour);
        pdfSetLineWidth(doc, saturateToInt32(int64_t{pen} * 100));
        pdfSetDashStyle(doc, win::PS_SOLID);
        pdfSetFillKind(doc, 0);
        devEllipse(handle, job.outputDc, b.left, b.top, right, bottom);
        return 0;
    }
    const win::HPEN made = win::CreatePen(win::PS_SOLID, pen, colour);
    if (made == nullptr) return -1;
    win::HGDIOBJ penOld[2] = {}, brushOld[2] = {};
    devSelectPair(handle, job.outputDc, made, &penOld[0], &penOld[1]);
    devSelectPair(handle, job.outputDc, win::GetStockObject(win::NULL_BRUSH), &brushOld[0], &brushOld[1]);
    devEllipse(handle, job.outputDc, b.left, b.top, right, bottom);
    devRestorePair(handle, job.outputDc, brushOld[0], brushOld[1]);
    devRestorePairDelete(handle, job.outputDc, penOld[0], penOld[1]);
    return 0;
}

void drawPicture(int32_t handle, JobContext &job, const DeviceBox &b, int style, bool on, int sizeCode) {
    const ButtonPicture *picture = nullptr;
    for (const ButtonPicture &p : BUTTON_PICTURES)
        if (p.style == style && p.on == (on ? 1 : 0)) picture = &p;
    if (picture == nullptr) return;
    // The stored file: file header, info header, colour table, pixels.
    DibHeaderStorage info{};
    std::memcpy(&info.header, picture->bytes + BMP_FILE_HEADER_SIZE, sizeof info.header);
    const uint32_t colours = dibColorCount(&info.header);
    std::memcpy(info.colors, picture->bytes + BMP_PIXEL_OFFSET, colours * sizeof(win::RGBQUAD));
    const uint8_t *pixels = picture->bytes + readU32(picture->bytes, BMP_BITS_OFFSET_FIELD);
    if (isPdf(job)) {
        char name[32];
        std::snprintf(name, sizeof name, "selbutton%d%d%d", style, on ? 1 : 0, sizeCode);
        pdfDrawNamedImage(job.pdfDocument, name, b.left, b.top, b.width, b.height, &info.header, info.colors,
                          static_cast<int32_t>(info.header.biSizeImage), pixels, win::SRCAND);
        return;
    }
    devSetStretchBltMode(handle, job.outputDc, HALFTONE_MODE);
    devStretchDIBits(handle, job.outputDc, b.left, b.top, b.width, b.height, 0, 0, PICTURE_SIDE, PICTURE_SIDE,
                     pixels, reinterpret_cast<const win::BITMAPINFO *>(&info), win::DIB_RGB_COLORS,
                     win::SRCCOPY);
}

} // namespace

bool selectionButtonOn(const DataValueSlot *slot) {
    if (slot == nullptr) return false;
    if (slot->textW != nullptr) {
        // The UTF-16 setters fit the value to the item's own mask, which may
        // pad it with spaces on either side.
        std::u16string_view v(slot->textW, static_cast<size_t>(std::max<int16_t>(slot->length, 0)));
        const size_t first = v.find_first_not_of(u' ');
        if (first == std::u16string_view::npos) return false;
        v = v.substr(first, v.find_last_not_of(u' ') - first + 1);
        return v == u"1";
    }
    return slot->length == 1 && slot->piece[0] == '1';
}

bool selectionButtonSize(int style, int sizeCode, int32_t *width, int32_t *height) {
    if (!inCodeRange(sizeCode) || style < BUTTON_CHECK_3D || style > BUTTON_RING_TALL) return false;
    const int32_t square = SQUARE_SIDES[sizeCode - BUTTON_CODE_FIRST];
    const int32_t longSide = LONG_SIDES[sizeCode - BUTTON_CODE_FIRST];
    *width = style == BUTTON_RING_WIDE ? longSide : square;
    *height = style == BUTTON_RING_TALL ? longSide : square;
    return true;
}

int32_t drawSelectionButton(int32_t handle, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr || isRecording(*job)) return 0;
    const uint8_t *record = layoutRecord(job->formLayouts[0], KIND_DATA2, index);
    if (record == nullptr) return 0;
    const DataValueSlot *slots = dataValueSlots(job->formLayouts[0], KIND_DATA2);
    const bool on = selectionButtonOn(slots != nullptr ? slots + index : nullptr);
    const int style = record[DATA2_BUTTON_STYLE], sizeCode = record[BUTTON_SIZE];
    const bool ring = style >= BUTTON_RING_CIRCLE;
    if (ring && !on) return 0;

    int32_t w = 0, h = 0, dx = 0, dy = 0;
    if (!selectionButtonSize(style, sizeCode, &w, &h)) return 0;
    const int32_t x = readI32(record, BUTTON_X), y = readI32(record, BUTTON_Y);
    if (!markOffset(twipsToHundredthMm(readI32(record, BUTTON_WIDTH)), w, record[BUTTON_PLACE_X], &dx) ||
        !markOffset(twipsToHundredthMm(readI32(record, BUTTON_HEIGHT)), h, record[BUTTON_PLACE_Y], &dy))
        return 0;
    const DeviceBox box{formToDeviceX(*job, saturateToInt32(int64_t{x} + hundredthMmToTwips(dx))),
                        formToDeviceY(*job, saturateToInt32(int64_t{y} + hundredthMmToTwips(dy))),
                        markDots(*job, w), markDots(*job, h)};
    if (ring) return drawRing(handle, *job, box, record[BUTTON_RING], readU32(record, BUTTON_COLOUR));
    drawPicture(handle, *job, box, style, on, sizeCode);
    return 0;
}
