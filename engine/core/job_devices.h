// Keeping a job's devices and its text context in step.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Copies the devices, resolutions, zoom and offsets into the text context.
int32_t refreshTextContext(int32_t handle);
// Resolution, colour flag and mapping mode from the output DC; -1 for a DC
// without planes. Nothing on PDF jobs or without an output DC.
int32_t setupOutputDc(int32_t handle);
// Paints the memory bitmap of the output DC white; -1 without a bitmap size.
int32_t fillPageWhite(int32_t handle);
// Switches the system's user-defined characters; 0 when the system has no
// such switch.
int32_t enableEudc(int32_t on);

// LOGPIXELSX of a DC (0 without one).
int32_t deviceResolution(win::HDC dc);
