// The path of a file in the job's form or image folder.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t FOLDER_IMAGES = 1;     // string setting 2; anything else: the form folder
constexpr size_t FOLDER_PATH_SIZE = 261; // MAX_PATH + 1, what callers hold
// The folder of `which`, a backslash and the base name of `name` into `path`
// (FOLDER_PATH_SIZE bytes). 0; -1 when that folder is not set; -2 for a name
// longer than 256 characters (or a result that would not fit).
int32_t makePathInFolder(int32_t handle, int32_t which, const char *name, char *path);
