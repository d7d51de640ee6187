// The frame every effect pass of a drawing object shares: the drawing
// surface's colours kept and put back, the work box at the effect
// resolution, the renders into work bitmaps and the placement on the page.
#pragma once

#include <cstdint>

#include "draw/draw_object.h"
#include "draw/effect_pictures.h"
#include "platform/win_types.h"

struct JobContext;

// Text colour, background colour and mode of the drawing surface.
struct SavedSurfaceColours {
    win::COLORREF text = 0, back = 0;
    int mode = 0;
};
SavedSurfaceColours saveSurfaceColours(int32_t handle);
// Puts them back on the object's device context through the device layer.
void restoreSurfaceColours(int32_t handle, win::HDC dc, const SavedSurfaceColours &saved);

// An effect picture too large at the job's effect resolution is worked at
// a lower one, but never at fewer dots per inch than this (at the effect
// zoom).
constexpr int32_t EFFECT_MIN_DPI = 72;

// The object's box and margins (0.01 mm) and its work size in effect dots.
// A box too large for an effect picture at the job's effect resolution
// lowers that resolution while the box lives (the effect drawer's call):
// the effect is worked out at the lower one and placed at the output's.
struct EffectBox {
    int32_t x = 0, y = 0, w = 0, h = 0, mx = 0, my = 0;
    int32_t W = 0, H = 0;

    EffectBox() = default;
    EffectBox(const EffectBox &) = delete;
    EffectBox &operator=(const EffectBox &) = delete;
    ~EffectBox();
    void lowerResolution(JobContext &job, int32_t dpi);

private:
    JobContext *job_ = nullptr;
    int32_t savedResolution_ = 0, savedUnitsPerDot_ = 0;
};
// objectBounds and objectMargins at the effect resolution and zoom; the
// size grown by `growPercent` before the work size is taken. False when
// the work size is empty, or too large even at a lower resolution (the
// drawing call then reports an effect left out).
bool effectBox(int32_t handle, DrawObject &object, EffectBox &box, int32_t growPercent = 100);

// Draws the object into a work surface at the box's margins with pass
// flags already set on it; the brush (when given) and the text font are
// selected around the call.
void renderObject(int32_t handle, const WorkSurface &surface, DrawObject &object, const uint8_t *effects,
                  const EffectBox &box, win::HBRUSH brush);
// The item's own fill brush for a work surface of W x H at the effect
// resolution, with the surface's text and background colours set as the
// brush needs them; null when the fill makes none.
win::HBRUSH workFillBrush(int32_t handle, const WorkSurface &surface, const DrawObject &object,
                          const uint8_t *effects);

// Form position of a length in 0.01 mm in output dots: shapes with the
// label cell, text without; integer from hundredthMmToTwips, or exact in
// floating point rounded.
int32_t formPositionX(const JobContext &job, int32_t v, bool shape);
int32_t formPositionY(const JobContext &job, int32_t v, bool shape);
int32_t exactPositionX(const JobContext &job, double v, bool shape);
int32_t exactPositionY(const JobContext &job, double v, bool shape);
// Effect dots of a length in 0.01 mm: effectZoomPercent x mm100ToDevice / 100.
int32_t effectDots(const JobContext &job, int32_t v);
// zoom / effectZoomPercent x outputDpi / effectResolution.
double effectToOutputScale(const JobContext &job);

// Sets MM_TEXT and the HALFTONE stretch mode on the page through the device layer.
void preparePage(int32_t handle, win::HDC dc);
