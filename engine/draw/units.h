// Small helpers shared by the form, text and image code: unit conversions
// between twips, tenths and hundredths of a millimetre and dots, and the
// path of a file in the job's form or image folder.
#pragma once

#include <cstddef>
#include <cstdint>

// (int)((v * 254.0 + 253) / 1440), in floating point.
int32_t twipsToTenthMm(int32_t v);
// v * 1764 / 1000.
int32_t twipsToHundredthMm(int32_t v);
// (v * 2540 + 1270) / dpi; 0 for 0 (and for a resolution of 0).
int32_t dotsToHundredthMm(int32_t v, int32_t dpi);
// v * dpi / 1440.
int32_t twipsToDots(int32_t v, int32_t dpi);
// The same two conversions in floating point, as the effect placement
// counts: v * 1000 / 1763.888888888889 and dpi * v / 1440.
double hundredthMmToTwipsExact(double v);
double twipsToDotsExact(double v, int32_t dpi);

constexpr int32_t FOLDER_IMAGES = 1;     // string setting 2; anything else: the form folder
constexpr size_t FOLDER_PATH_SIZE = 261; // MAX_PATH + 1, what callers hold
// The folder of `which`, a backslash and the base name of `name` into `path`
// (FOLDER_PATH_SIZE bytes). 0; -1 when that folder is not set; -2 for a name
// longer than 256 characters (or a result that would not fit).
int32_t makePathInFolder(int32_t handle, int32_t which, const char *name, char *path);
