// Page geometry of a job: the origin offset from the printable area, and the
// memory bitmap that holds an image page.
#pragma once

#include <cstdint>

// Offsets in 0.01 mm; sets originOffsetX/Y of the job.
int32_t setPrintableOffset(int32_t handle, int32_t offsetX, int32_t offsetY);
// One axis of the origin offset on devices with a printable offset, all in
// twips: the form offset, the form margin, the printer's offset.
int32_t printerOriginOffset(int32_t offset, int32_t margin, int32_t printerOffset, int32_t offsetRule,
                            int32_t zoom);

// Size of an image page in dots from the paper size in twips.
void imagePageSize(int32_t handle, int32_t paperWidth, int32_t paperHeight, int32_t *width, int32_t *height);
// A memory bitmap of width x height dots becomes the output DC; -2 for a
// size of 0 or less.
int32_t createPageBitmap(int32_t handle, int32_t width, int32_t height);
// False when the page the current form's paper asks for, at the job's
// resolution and zoom, needs a bitmap beyond the image limit (page images,
// and printer and PDF jobs that keep a page bitmap).
bool pagePixelsAllowed(int32_t handle);
int32_t deletePageBitmap(int32_t handle);
