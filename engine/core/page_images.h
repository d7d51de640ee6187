// Page images: the page bitmap of a BMP, JPEG or PNG job turned into one file
// per page, or into one more page of the multi-page TIFF built in memory.
#pragma once

#include <cstdint>

// At the end of a page, before its bitmap is deleted. 0, -2 (BMP file not
// written), -3 (no memory, TIFF writer not made or refused the page),
// -15 (JPEG or PNG not made or its file not written).
int32_t writePageImage(int32_t handle);
// At the end of a TIFF document: its bytes become the job's output and the
// writer is closed. 0, or -3 when there is no finished TIFF.
int32_t finishPageImageDocument(int32_t handle);
// Drops an unfinished TIFF document (abort, close).
void releasePageImageDocument(int32_t handle);
