#include "core/job_folders.h"

#include <cstring>

#include "core/char_codes.h"
#include "core/job_table.h"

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
    for (int32_t i = static_cast<int32_t>(length) - 2; i >= 1; --i) {
        const char c = name[i];
        if ((c == '\\' || c == '/' || c == ':') && isLeadByteAt(name, i - 1) == 0) {
            base = name + i + 1;
            break;
        }
    }
    const size_t folderLength = std::strlen(folder);
    const size_t baseLength = std::strlen(base);
    if (folderLength + 1 + baseLength >= FOLDER_PATH_SIZE) return -2;
    std::memcpy(path, folder, folderLength);
    path[folderLength] = '\\';
    std::memcpy(path + folderLength + 1, base, baseLength + 1);
    return 0;
}
