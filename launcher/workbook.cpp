/*
 * Checks that a workbook name stays inside one folder, and finds its file by trying the extensions
 * in turn. findWorkbook does not check the name, so isBareWorkbookName has to be asked first.
 */
#include "workbook.h"

#include <filesystem>
#include <system_error>

#include "launcher_texts.h"

namespace launcher {

bool isBareWorkbookName(std::string_view name) {
    if (name == "..") return false;
    // The length 3 makes the NUL part of the set; without it the view would end before the NUL.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> findWorkbook(const std::string &folder, std::string_view name) {
    if (folder.empty()) return std::nullopt;
    for (const char *extension : WORKBOOK_EXTENSIONS) {
        std::string path = folder;
        path += '/';
        path += name;
        path += extension;
        // With an error code, a path that cannot be examined counts as not found instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return std::nullopt;
}

} // namespace launcher
