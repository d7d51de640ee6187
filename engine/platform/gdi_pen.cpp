// Pens as objects: their parameters. How they draw comes with the drawing
// primitives.
#include "platform/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

// The table takes ownership of the record; a zero from its add is reported as lack of memory.
HPEN addPen(std::unique_ptr<PenRecord> p) {
    uint32_t h = penTable().add(std::move(p));
    if (h == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HPEN>(h);
}

HPEN refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

} // namespace

HPEN CreatePen(int style, int width, COLORREF colour) {
    // The styles only ExtCreatePen accepts, PS_USERSTYLE and PS_ALTERNATE, lie above
    // PS_INSIDEFRAME and are refused here.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return refuse();
    auto p = std::make_unique<PenRecord>();
    p->style = static_cast<DWORD>(style);
    // penOf draws widths 0 and 1 alike, as a one-pixel cosmetic pen, so a negative width ends up
    // there too.
    p->width = width < 0 ? 0 : width;
    p->colour = colour;
    p->brush = LOGBRUSH{BS_SOLID, colour, 0};
    return addPen(std::move(p));
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH *brush, DWORD styleCount, const DWORD *styles) {
    if (!brush) return refuse();
    const DWORD dash = style & PS_STYLE_MASK;
    const DWORD type = style & PS_TYPE_MASK;
    if (dash > static_cast<DWORD>(PS_ALTERNATE)) return refuse();
    if (type != static_cast<DWORD>(PS_COSMETIC) && type != static_cast<DWORD>(PS_GEOMETRIC)) return refuse();
    // Cosmetic pens are one pixel wide and painted with a solid colour.
    if (type == static_cast<DWORD>(PS_COSMETIC) && (width != 1 || brush->lbStyle != BS_SOLID)) return refuse();
    if (dash == static_cast<DWORD>(PS_ALTERNATE) && type != static_cast<DWORD>(PS_COSMETIC)) return refuse();
    if (dash == static_cast<DWORD>(PS_USERSTYLE)) {
        // An odd count is fine: dashesOf repeats the list, so 3 entries become 6 and dashes still
        // alternate with gaps.
        if (styleCount == 0 || styleCount > 16 || !styles) return refuse();
    } else if (styleCount != 0 || styles) {
        return refuse();
    }
    // The record keeps the width as an int, which a larger value would not fit.
    if (width > 0x7FFFFFFFu) return refuse();
    auto p = std::make_unique<PenRecord>();
    p->extended = true;
    // Kept whole, since penOf later masks the type, cap and join out of it.
    p->style = style;
    p->width = static_cast<int>(width);
    p->colour = brush->lbColor;
    p->brush = *brush;
    if (dash == static_cast<DWORD>(PS_USERSTYLE)) p->userStyle.assign(styles, styles + styleCount);
    return addPen(std::move(p));
}

} // namespace win
