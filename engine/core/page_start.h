// The page that drawing goes on, opened on demand by every drawing, form and
// field call of a started document.
#pragma once

#include <cstdint>

// -3, -32 without a document, 0 when a page is open, else opens one through
// the job's openNextPage step and gives its result.
int32_t beginPageIfNeeded(int32_t handle);

// After drawing that selects pens, brushes, colours and fonts of its own (a
// form's items) or a form that changes the font mode and zoom: the job's
// drawing settings selected again through the job's reapplyDrawingState
// step, on an open page of a job that draws; the PDF font warning is kept.
// Its result, or 0 with nothing to do.
int32_t reapplyJobDrawingState(int32_t handle);
