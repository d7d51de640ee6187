// kbDrawGraph: one chart of the ten kinds drawn into a box on the current
// page from its five texts, or recorded on recording jobs.
#pragma once

#include <cstdint>

#include "chart/chart_description.h"

constexpr int32_t WARN_CHART_PDF_FONT = -124;

// The export's work, for callers inside the engine (the form's graph
// items): box in hundredths of a millimetre on the page, texts in the job's
// string mode. Results as kbDrawGraph's.
int32_t drawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                  const ChartTexts &texts);

// The same for texts already in the system code page whatever the job's
// string mode (the texts of a form's chart items).
int32_t drawGraphInCodePage(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                            const ChartTexts &texts);
