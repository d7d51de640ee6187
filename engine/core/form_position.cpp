/*
 * Converts twips to dots through one formula shared by both axes.
 */
#include "core/form_position.h"

#include "core/job_context.h"
#include "core/units.h"

namespace {

int32_t toDevice(int64_t v, int32_t cell, int32_t zoom, int32_t origin, int32_t section, int32_t dpi) {
    // The section offset joins after the zoom, so it is not scaled: 1440 twips at zoom 50 and 600
    // dpi, without offsets, give 720 * 600 / 1440 = 300.
    return saturateToInt32(((v + cell) * zoom / 100 - origin + section) * dpi / 1440);
}

} // namespace

int32_t formToDeviceX(const JobContext &job, int64_t x) {
    return toDevice(x, job.labelCellX, job.zoom, job.originOffsetX, job.sectionOffsetX, job.outputDpi);
}

int32_t formToDeviceY(const JobContext &job, int64_t y) {
    return toDevice(y, job.labelCellY, job.zoom, job.originOffsetY, job.sectionOffsetY, job.outputDpi);
}
