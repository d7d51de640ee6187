// Finding the workbook the launcher opens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher {

// True when `name` names a file inside one folder: no path separator
// ('/' or '\\'), not "..", no NUL. An empty name is allowed.
bool isBareWorkbookName(std::string_view name);

// The first of folder/name.xlsm and folder/name.xls that is an existing
// regular file. Nothing when `folder` is empty.
std::optional<std::string> findWorkbook(const std::string &folder, std::string_view name);

} // namespace launcher
