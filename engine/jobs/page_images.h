// Page images: the page bitmap of a BMP, JPEG or PNG job turned into one file
// per page, or into one more page of the multi-page TIFF built in memory.
#pragma once

#include <cstdint>

// At the end of a page, before its bitmap is deleted. 0, -2 (BMP file not
// written), -19 (no memory for the page's pixels, or the TIFF writer not
// made or refusing the page: its output grows in memory), -15 (JPEG or PNG
// not made or its file not written).
int32_t writePageImage(int32_t handle);
// At the end of a TIFF document: its bytes become the job's output and the
// writer is closed. 0; -4 when a page of the document could not be written
// (no bytes are handed out then); -15 when no page was written.
int32_t finishPageImageDocument(int32_t handle);
// Drops an unfinished TIFF document (abort, close).
void releasePageImageDocument(int32_t handle);
