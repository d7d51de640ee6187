// A memory DC holding a fresh bitmap for pixel tests: colour (the screen's
// format) or monochrome (the memory DC's own one-bit format).
#pragma once

#include "platform/win.h"

struct MemorySurface {
    win::HDC dc = nullptr;
    win::HBITMAP bmp = nullptr;
    win::HGDIOBJ old = nullptr;
    int w = 0, h = 0;

    MemorySurface(int width, int height, bool colour) : w(width), h(height) {
        dc = win::CreateCompatibleDC(nullptr);
        if (colour) {
            win::HDC screen = win::GetDC(nullptr);
            bmp = win::CreateCompatibleBitmap(screen, w, h);
            win::ReleaseDC(nullptr, screen);
        } else {
            bmp = win::CreateCompatibleBitmap(dc, w, h);
        }
        old = win::SelectObject(dc, bmp);
    }
    ~MemorySurface() {
        win::SelectObject(dc, old);
        win::DeleteObject(bmp);
        win::DeleteDC(dc);
    }
    MemorySurface(const MemorySurface &) = delete;
    MemorySurface &operator=(const MemorySurface &) = delete;
};

// A colour memory surface painted white, for drawing that shows as ink.
struct WhiteSurface : MemorySurface {
    WhiteSurface(int width, int height) : MemorySurface(width, height, true) {
        const win::RECT all{0, 0, w, h};
        win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
    }
};
