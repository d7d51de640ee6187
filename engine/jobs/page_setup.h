// Page geometry of a job: the origin offset from the printable area, and the
// memory bitmap that holds an image page.
#pragma once

#include <cstdint>

#include "draw/dib_image.h"

struct JobContext;

// Offsets in 0.01 mm; sets originOffsetX/Y of the job.
int32_t setPrintableOffset(int32_t handle, int32_t offsetX, int32_t offsetY);
// One axis of the origin offset on devices with a printable offset, all in
// twips: the form offset, the form margin, the printer's offset.
int32_t printerOriginOffset(int32_t offset, int32_t margin, int32_t printerOffset, int32_t offsetRule,
                            int32_t zoom);

// Size of an image page in dots from the paper size in twips: a side of 0
// (no form) takes the page size given to kbCreate, which on BMP jobs
// replaces the form's.
void imagePageSize(int32_t handle, int32_t paperWidth, int32_t paperHeight, int32_t *width, int32_t *height);
// The resolution of an image page's dots: the output's dots per inch at the
// job's zoom, as imagePageSize lays the page out (0 without an output).
PixelDensity imagePageDensity(int32_t handle);

// The page sides a PDF page may have, in points.
constexpr int32_t PDF_MIN_PAGE_POINTS = 3;
constexpr int32_t PDF_MAX_PAGE_POINTS = 14400;
// The page size given to kbCreate in points; a side not given (0 or less)
// is 0. False when a side given is outside what a PDF page can be.
bool createPagePoints(const JobContext &job, int32_t *width, int32_t *height);
// A PDF job can make its page: the form gives the paper, or the size given
// to kbCreate is usable.
bool pdfPageSizeUsable(int32_t handle);
// A memory bitmap of width x height dots becomes the output DC; -2 for a
// size of 0 or less or beyond the image limit, -4 when there is no memory
// for the bitmap.
int32_t createPageBitmap(int32_t handle, int32_t width, int32_t height);
// False when the page the current form's paper asks for, at the job's
// resolution and zoom, needs a bitmap beyond the image limit (page images,
// and printer and PDF jobs that keep a page bitmap).
bool pagePixelsAllowed(int32_t handle);
int32_t deletePageBitmap(int32_t handle);
// As deletePageBitmap, but the bitmap is kept for the job's next page of the
// same size, which is whitened as it opens; deletePageBitmap frees it.
int32_t putAwayPageBitmap(int32_t handle);
