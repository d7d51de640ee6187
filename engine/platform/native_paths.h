// File names between the engine's A functions (code page 932, backslashes
// read as separators) and the Linux file system (UTF-8, slashes). Every
// file name crosses here, in both directions, as the home system converts
// names for its own file system. Only engine/platform includes this.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace win {

// The Linux form of a name: UTF-8 with slashes. A name that is not code
// page 932 goes over byte for byte.
std::string nativePath(LPCSTR name);
// A name from the file system as the A functions give it back: code page
// 932 where it has a form there, else the bytes as they are.
std::string ansiPath(const std::string &native);

// CreateFileA and DeleteFileA over a name already in its Linux form.
HANDLE createNativeFile(const std::string &path, DWORD access, DWORD disposition, DWORD flags);
BOOL deleteNativeFile(const std::string &path);
// A file handle for a descriptor, which the handle then owns.
HANDLE adoptNativeFile(int fd);

} // namespace win
