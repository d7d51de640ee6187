// Windows as the engine sees them: the desktop and the DCs of windows and of
// the screen, a 96-dpi virtual display of 1920x1080 with no pixels behind it.
#include <mutex>

#include "platform/gdi_internal.h"

namespace win {

using namespace gdi;

HWND GetDesktopWindow() {
    static uint32_t desktop = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        auto w = std::make_unique<WindowRecord>();
        w->width = 1920;
        w->height = 1080;
        desktop = windowTable().add(std::move(w));
    });
    return handleFromValue<HWND>(desktop);
}

BOOL IsWindow(HWND window) { return windowTable().get(value(window)) ? TRUE : FALSE; }

HDC GetDC(HWND window) {
    auto rec = std::make_unique<DcRecord>();
    rec->device = screenCaps();
    if (window) {
        WindowRecord *w = windowTable().get(value(window));
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        rec->kind = DcKind::Window;
        rec->window = value(window);
        rec->device.horzRes = w->width;
        rec->device.vertRes = w->height;
    } else {
        rec->kind = DcKind::Screen;
    }
    initDcState(rec->state);
    return handleFromValue<HDC>(addDc(std::move(rec)));
}

int ReleaseDC(HWND, HDC dc) {
    uint32_t h = value(dc);
    DcRecord *rec = dcTable().get(h);
    if (!rec || (rec->kind != DcKind::Screen && rec->kind != DcKind::Window)) return 0;
    releaseSelections(h, *rec);
    dcTable().remove(h);
    return 1;
}

} // namespace win
