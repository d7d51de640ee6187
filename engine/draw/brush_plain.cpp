/*
 * Turns a plain fill code into a brush by switch for the single codes and by offset into a table
 * for hatches and patterns, after giving the context its text colour.
 */
#include "draw/brush_plain.h"

#include "core/fill_codes.h"
#include "core/job_table.h"
#include "draw/device_layer.h"
#include "platform/win.h"

namespace {

// Indexed by the code's distance from FILL_HATCH_FIRST, so the order here decides which code draws
// which hatch.
constexpr int HATCH_STYLES[6] = {win::HS_BDIAGONAL, win::HS_FDIAGONAL, win::HS_HORIZONTAL,
                                 win::HS_VERTICAL,  win::HS_CROSS,     win::HS_DIAGCROSS};

win::HBRUSH stockBrush(int index) { return static_cast<win::HBRUSH>(win::GetStockObject(index)); }

} // namespace

win::HBRUSH createFillBrush(int32_t handle, win::HDC dc, int32_t fillCode, win::COLORREF colour) {
    JobContext *job = liveJob(handle);
    // A code out of range leaves before the context is touched, and the check also bounds the
    // pattern index below.
    if (!job || fillCode < FILL_NONE || fillCode > FILL_PATTERN_LAST) return nullptr;
    // Pattern bits of 0 show the text colour, so it carries the brush colour.
    devSetTextColor(handle, dc, fillCode == FILL_WHITE ? win::RGB(255, 255, 255) : colour);
    switch (fillCode) {
    case FILL_NONE: return stockBrush(win::NULL_BRUSH);
    case FILL_SOLID: return win::CreateSolidBrush(colour);
    case FILL_DARK_GREY: return stockBrush(win::DKGRAY_BRUSH);
    case FILL_GREY: return stockBrush(win::GRAY_BRUSH);
    case FILL_LIGHT_GREY: return stockBrush(win::LTGRAY_BRUSH);
    case FILL_WHITE: return stockBrush(win::WHITE_BRUSH);
    default: break;
    }
    // The switch has already taken the codes below the hatches, so the subtraction cannot go
    // negative.
    if (fillCode <= FILL_HATCH_LAST)
        return win::CreateHatchBrush(HATCH_STYLES[fillCode - FILL_HATCH_FIRST], colour);
    win::HBITMAP pattern = job->patternBitmaps[fillCode - FILL_PATTERN_FIRST];
    if (!pattern) return nullptr;
    return win::CreatePatternBrush(pattern);
}
