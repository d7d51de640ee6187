/*
 * Turns pen width codes into dots and makes the GDI pens drawn with them. The functions taking a
 * handle look the job up first and give 0 or null when it is not live. penWidthToDots and
 * penWidthForDpi share penCodeToDots but differ in which jobs count small codes as output dots,
 * and createTextOutlinePen goes through createItemPen.
 */
#include "draw/item_pen.h"

#include "core/device_kind.h"
#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_attributes.h"
#include "core/units.h"
#include "platform/win.h"

int32_t penCodeToDots(int32_t code, int32_t dpi, int32_t dotDpi, int32_t percent, bool codeIsDots) {
    int64_t w;
    if (code >= PEN_CODE_MM100) {
        if (dpi <= 0) return 0;
        // At 300 dpi this is 8466, so code 65636 (1 mm) gives 100 x 1000 / 8466 = 11 dots before
        // the percentage. Above 2540000 dpi it becomes 0, which must not reach the division.
        const int64_t hundredthMmPerDot = 2540000 / dpi;
        if (hundredthMmPerDot == 0) return 0; // beyond any real resolution
        w = (int64_t{code} - PEN_CODE_MM100) * 1000 / hundredthMmPerDot;
    } else if (codeIsDots || dotDpi <= 0) {
        w = code;
    } else {
        // Code 4 at a dot resolution of 96 becomes 300 x 4 / 96 = 12 dots at 300 dpi, and 6 at 50
        // percent.
        w = int64_t{dpi} * code / dotDpi;
    }
    return saturateToInt32(w * percent / 100);
}

bool needsPdfCapture(int style, int fillCode, const uint8_t *effects) {
    if (effects[form::FX_BEVEL_KIND] != 0 && form::readI16(effects, form::FX_BEVEL_DEPTH) != 0) return true;
    if (fillCode > 11) return true;
    return style >= 1 && style <= 4 && (effects[form::FX_SHADOW_ON] != 0 || effects[form::FX_FRAME_ON] != 0);
}

int32_t penWidthToDots(int32_t handle, int32_t code) {
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    const bool dots = isPrinterOrPdf(*job);
    return penCodeToDots(code, job->outputDpi, job->dotDpi, job->zoom, dots);
}

int32_t penWidthForDpi(int32_t handle, int32_t code, int32_t dpi, int32_t percent) {
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    return penCodeToDots(code, dpi, job->dotDpi, percent, isPrinter(*job));
}

win::HPEN createItemPen(int32_t handle, int32_t width, int32_t style, win::COLORREF colour, int32_t cap,
                        int32_t join) {
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return nullptr;
    if (colorOutput(*job) == 0) colour = 0;
    // Platform 2 is the NT family. Cap and join values other than 1 and 2 come out round.
    if (job->osPlatformId == 2 && width > 1) {
        const int capBits = cap == 1   ? win::PS_ENDCAP_SQUARE
                            : cap == 2 ? win::PS_ENDCAP_FLAT
                                       : win::PS_ENDCAP_ROUND;
        const int joinBits = join == 1   ? win::PS_JOIN_MITER
                             : join == 2 ? win::PS_JOIN_BEVEL
                                         : win::PS_JOIN_ROUND;
        const win::LOGBRUSH brush{win::BS_SOLID, colour, 0};
        return win::ExtCreatePen(static_cast<win::DWORD>(win::PS_GEOMETRIC | style | capBits | joinBits),
                                 static_cast<win::DWORD>(width), &brush, 0, nullptr);
    }
    // CreatePen draws dashed styles only at width 1, so a wide dashed pen is thinned to keep its
    // dashes.
    if (style != win::PS_SOLID && width > 1) width = 1;
    return win::CreatePen(style, width, colour);
}

int32_t penWidthTo96Dpi(int32_t handle, int32_t code) {
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    // A 96 dpi pixel is 0.26458 mm, so code 65636 (1 mm) gives 100000 / 26458 = 3 pixels.
    if (code >= PEN_CODE_MM100) return saturateToInt32((int64_t{code} - PEN_CODE_MM100) * 1000 / 26458);
    if (job->dotDpi <= 0) return code;
    return saturateToInt32(int64_t{code} * 96 / job->dotDpi);
}

win::HPEN createTextOutlinePen(int32_t handle, const TextAttributes2 &record, int32_t variant, int32_t dpi,
                               int32_t zoom) {
    const TextAttributes &a = record.base;
    // Style 5 is PS_NULL, a pen that draws nothing, used unless the outline is 1.
    const int32_t style = a.outline == 1 ? record.outlineStyle : 5;
    win::COLORREF colour = 0;
    // An outline of width 0 takes the text's own colour.
    if (variant != 1) colour = record.outlineWidth != 0 ? record.outlineColor : a.textColor;
    const int32_t width =
        static_cast<int32_t>(static_cast<int64_t>(mm100ToDevice(record.outlineWidth, dpi)) * zoom / 100);
    return createItemPen(handle, width, style, colour, record.outlineCap, record.outlineJoin);
}
