// Form coordinates in twips to output dots.
#pragma once

#include <cstdint>

struct JobContext;

// A form coordinate in twips to output dots (x with the label cell, the
// origin and the section offset; likewise y), held to 32 bits.
int32_t formToDeviceX(const JobContext &job, int64_t x);
int32_t formToDeviceY(const JobContext &job, int64_t y);
