/*
 * Reads and resets geometry in the job record, looking the handle up anew on each call. The
 * getters zero both results before the lookup, so a dead handle yields 0; their pointers must not
 * be null.
 */
#include "core/page_geometry.h"

#include "core/form_layout.h"
#include "core/job_context.h"
#include "core/job_table.h"

using namespace form;

int32_t resetPageOffset(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -3;
    job->sectionOffsetX = 0;
    job->sectionOffsetY = 0;
    return 0;
}

void currentPaperTwips(int32_t handle, int32_t *width, int32_t *height) {
    *width = *height = 0;
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return;
    // Version 901 forms hold the paper size in the header, others in the first layout's section
    // info; the same SI_ offsets fit both blocks.
    const uint8_t *info = readI16(job->formHeader, HDR_VERSION) == FORM_VERSION_901
                              ? job->formHeader + HDR_PAGE_GEOMETRY
                              : job->formLayouts[0].sectionInfo;
    *width = readI32(info, SI_PAPER_WIDTH);
    *height = readI32(info, SI_PAPER_HEIGHT);
}

void currentMarginTwips(int32_t handle, int32_t *left, int32_t *top) {
    *left = *top = 0;
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return;
    *left = sectionInfoValue(job->formLayouts[0], SI_MARGIN_LEFT);
    *top = sectionInfoValue(job->formLayouts[0], SI_MARGIN_TOP);
}
