// The job's devices, resolutions and placement on the page: the part of the
// job record the open sets up and every drawing part reads.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct JobDeviceState {
    win::HWND window = nullptr;
    win::HDC windowDc = nullptr;
    win::HDC outputDc = nullptr;
    win::HDC savedOutputDc = nullptr;
    win::HDC referenceDc = nullptr;
    int32_t outputDpi = 0;
    int32_t referenceDpi = 0;
    int32_t dotDpi = 0;
    int32_t deviceKind = 0; // core/device_kind.h
    int32_t outputUnitsPerDot = 0;
    int32_t referenceUnitsPerDot = 0;
    int32_t effectUnitsPerDot = 0;
    int32_t zoom = 0;
    int32_t osPlatformId = 0;

    // Placement on the page, twips.
    int32_t originOffsetX = 0;
    int32_t originOffsetY = 0;
    int32_t sectionOffsetX = 0;
    int32_t sectionOffsetY = 0;

    // Devices the job made or obtained, given back by kbClose.
    int32_t ownsWindowDc = 0;
    int32_t ownsOutputDc = 0;
    win::HDC ownedPrinterDc = nullptr;
    int32_t ownsPrinterDc = 0;

    // The memory bitmap that is the output of page-image jobs.
    win::HBITMAP outputBitmap = nullptr;
    win::HBITMAP outputBitmapOld = nullptr;
    int32_t outputBitmapWidth = 0;
    int32_t outputBitmapHeight = 0;
    int32_t createPageWidth = 0; // 0.01 mm, as given to kbCreate
    int32_t createPageHeight = 0;
};
