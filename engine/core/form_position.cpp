#include "core/form_position.h"

#include <climits>

#include "core/job_context.h"

namespace {

int32_t toDevice(int64_t v, int32_t cell, int32_t zoom, int32_t origin, int32_t section, int32_t dpi) {
    const int64_t t = ((v + cell) * zoom / 100 - origin + section) * dpi / 1440;
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(t);
}

} // namespace

int32_t formToDeviceX(const JobContext &job, int32_t x) {
    return toDevice(x, job.labelCellX, job.zoom, job.originOffsetX, job.sectionOffsetX, job.outputDpi);
}

int32_t formToDeviceY(const JobContext &job, int32_t y) {
    return toDevice(y, job.labelCellY, job.zoom, job.originOffsetY, job.sectionOffsetY, job.outputDpi);
}
