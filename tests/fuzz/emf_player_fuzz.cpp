// libFuzzer target: metafiles from elsewhere loaded and played onto a small
// colour memory DC.
#include <cstddef>
#include <cstdint>

#include "platform/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static win::HDC dc = [] {
        win::HDC d = win::CreateCompatibleDC(nullptr);
        win::HDC screen = win::GetDC(nullptr);
        win::SelectObject(d, win::CreateCompatibleBitmap(screen, 64, 48));
        win::ReleaseDC(nullptr, screen);
        return d;
    }();
    win::HENHMETAFILE emf = win::SetEnhMetaFileBits(static_cast<win::UINT>(size), data);
    if (!emf) return 0;
    const win::RECT target{-8, 4, 60, 40};
    win::PlayEnhMetaFile(dc, emf, &target);
    win::DeleteEnhMetaFile(emf);
    return 0;
}
