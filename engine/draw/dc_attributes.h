// The output device context's drawing attributes around every page: what
// the page found is put aside, known defaults and default fonts are set, and
// everything is put back at the page's end.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// What saveDcAttributes put aside (kept in the JobContext).
struct SavedDcAttributes {
    int32_t bkMode = 0;
    win::COLORREF textColour = 0;
    win::COLORREF bkColour = 0;
    int32_t saved = 0; // 1 between save and restore
    // Pens and brushes replaced by the defaults, both surfaces of the pair.
    win::HGDIOBJ penOld[2] = {};
    win::HGDIOBJ brushOld[2] = {};
    int32_t penSaved = 0;
    int32_t brushSaved = 0;
};

int32_t saveDcAttributes(int32_t handle);
int32_t setDefaultAttributes(int32_t handle);
int32_t restoreDcAttributes(int32_t handle);
