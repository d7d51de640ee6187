/*
 * Converts lengths between units and builds file paths inside a job's folders. The int32
 * conversions multiply in a wider type, so that the product cannot overflow, and drop the fraction
 * towards zero; the two Exact versions keep it in a double.
 */
#include "draw/units.h"

#include <cstring>
#include <limits>

#include "core/job_table.h"
#include "core/units.h"
#include "text/text_chars.h"

// 1440 twips give 366013 / 1440, about 254.18, so 254. The added 253 raises negative values too:
// -1440 twips give about -253.82, so -253.
int32_t twipsToTenthMm(int32_t v) {
    const double r = (v * 254.0 + 253) / 1440;
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int32_t twipsToHundredthMm(int32_t v) { return saturateToInt32(static_cast<int64_t>(v) * 1764 / 1000); }

// The rounding term is a fixed 1270, not half the resolution.
int32_t dotsToHundredthMm(int32_t v, int32_t dpi) {
    if (v == 0 || dpi == 0) return 0;
    return saturateToInt32((static_cast<int64_t>(v) * 2540 + 1270) / dpi);
}

int32_t twipsToDots(int32_t v, int32_t dpi) { return saturateToInt32(static_cast<int64_t>(v) * dpi / 1440); }

double hundredthMmToTwipsExact(double v) { return v * 1000 / 1763.888888888889; }

double twipsToDotsExact(double v, int32_t dpi) { return dpi * v / 1440; }

int32_t makePathInFolder(int32_t handle, int32_t which, const char *name, char *path) {
    JobContext *job = liveJob(handle);
    if (!job || !name || !path) return -2;
    const size_t length = std::strlen(name);
    if (length > 256) return -2;
    const char *folder = which == FOLDER_IMAGES ? job->imageFolder : job->formFolder;
    if (!folder[0]) return -1;
    // The base name follows the last backslash, slash or colon that is not
    // the trail byte of a double-byte character (first and last bytes excluded).
    const char *base = name;
    // Going backwards finds the last separator first. The last byte is not looked at, so the base
    // name is never empty for a name such as "a\b\", which gives "b\".
    for (int32_t i = static_cast<int32_t>(length) - 2; i >= 1; --i) {
        const char c = name[i];
        if ((c == '\\' || c == '/' || c == ':') && isLeadByteAt(name, i - 1) == 0) {
            base = name + i + 1;
            break;
        }
    }
    const size_t folderLength = std::strlen(folder);
    const size_t baseLength = std::strlen(base);
    // The sum leaves out the NUL, so 260 characters still fit. Nothing is written to `path` before
    // this test, so it is unchanged on failure.
    if (folderLength + 1 + baseLength >= FOLDER_PATH_SIZE) return -2;
    std::memcpy(path, folder, folderLength);
    path[folderLength] = '\\';
    std::memcpy(path + folderLength + 1, base, baseLength + 1);
    return 0;
}
