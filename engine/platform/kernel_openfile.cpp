// OpenFile, the old call that opens, creates, tests or deletes a file by
// name and looks bare names up along a search path.
#include "platform/win_kernel.h"
#include "platform/handle_table.h"
#include "platform/native_paths.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

// Puts the current folder in front of a relative path without resolving "." or "..". If the
// current folder cannot be read, the path comes back unchanged.
std::string absolute(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

bool isFile(const std::string &path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts, while a folder or a device does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where a bare name missing from the current folder is looked for: the
// program's folder, then $PATH.
std::vector<std::string> searchFolders() {
    std::vector<std::string> dirs;
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink writes no closing NUL, so the length has to come from n.
        std::string e(exe, static_cast<size_t>(n));
        // Cuts at the last slash: "/opt/app/run" gives "/opt/app".
        dirs.push_back(e.substr(0, e.rfind('/')));
    }
    if (const char *path = std::getenv("PATH")) {
        std::string p = path;
        size_t i = 0;
        while (i <= p.size()) {
            size_t j = p.find(':', i);
            if (j == std::string::npos) j = p.size();
            // Empty entries are skipped, so "/bin::/usr/bin" gives two folders.
            if (j > i) dirs.push_back(p.substr(i, j - i));
            i = j + 1;
        }
    }
    return dirs;
}

// The path goes back in the A functions' form.
void record(OFSTRUCT *info, const std::string &native, DWORD error) {
    if (!info) return;
    info->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
    info->fFixedDisk = 1;
    info->nErrCode = static_cast<WORD>(error);
    const std::string path = ansiPath(native);
    // An empty result leaves the earlier szPathName in place; a longer path is cut to leave room
    // for the NUL.
    if (!path.empty()) {
        size_t n = path.size() < OFS_MAXPATHNAME - 1 ? path.size() : OFS_MAXPATHNAME - 1;
        std::memcpy(info->szPathName, path.data(), n);
        info->szPathName[n] = '\0';
    }
}

// _lopen over a name in its Linux form.
HFILE openExisting(const std::string &path, UINT mode) {
    DWORD access;
    // The caller passes the low two bits of the style, so the one value left for the default case
    // is 3.
    switch (mode) {
    case OF_READ: access = GENERIC_READ; break;
    case OF_WRITE: access = GENERIC_WRITE; break;
    case OF_READWRITE: access = GENERIC_READ | GENERIC_WRITE; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return HFILE_ERROR;
    }
    HANDLE h = createNativeFile(path, access, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : static_cast<HFILE>(handleValue(h));
}

} // namespace

LONG _hread(HFILE file, LPVOID buffer, LONG bytes) {
    // A negative count would turn into a huge one in the cast to UINT below.
    if (bytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    UINT n = _lread(file, buffer, static_cast<UINT>(bytes));
    // _lread reports failure as HFILE_ERROR in unsigned form; it is turned back into the signed
    // value here.
    return n == static_cast<UINT>(HFILE_ERROR) ? HFILE_ERROR : static_cast<LONG>(n);
}

LONG _hwrite(HFILE file, LPCSTR buffer, LONG bytes) {
    if (bytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    UINT n = _lwrite(file, buffer, static_cast<UINT>(bytes));
    return n == static_cast<UINT>(HFILE_ERROR) ? HFILE_ERROR : static_cast<LONG>(n);
}

HFILE OpenFile(LPCSTR name, OFSTRUCT *info, UINT style) {
    // On a reopen, name points into info, whose path record overwrites later. The code below works
    // from path, a string of its own made before that.
    if ((style & OF_REOPEN) && info) name = info->szPathName;
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        record(info, "", ERROR_PATH_NOT_FOUND);
        return HFILE_ERROR;
    }
    std::string path = nativePath(name);
    // Parsing only fills info: nothing is opened or looked up, and the 0 returned is not a file
    // handle.
    if (style & OF_PARSE) {
        record(info, absolute(path), 0);
        return 0;
    }
    if (style & OF_CREATE) {
        DWORD access = (style & 3) == OF_WRITE       ? GENERIC_WRITE
                       : (style & 3) == OF_READWRITE ? GENERIC_READ | GENERIC_WRITE
                                                     : GENERIC_READ;
        // CREATE_ALWAYS empties a file that already exists. Creation comes before the search, so a
        // bare name is made in the current folder and cannot overwrite a file found along the
        // path.
        HANDLE h = createNativeFile(path, access, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
        record(info, absolute(path), h == INVALID_HANDLE_VALUE ? GetLastError() : 0);
        return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : static_cast<HFILE>(handleValue(h));
    }
    // A bare name that is not here is looked for along the search path.
    if (!isFile(path) && path.find('/') == std::string::npos) {
        // The first folder with a match wins. Without one, path stays as given and the calls below
        // report the failure for it.
        for (const std::string &dir : searchFolders()) {
            std::string candidate = dir + "/" + path;
            if (isFile(candidate)) {
                path = candidate;
                break;
            }
        }
    }
    if (style & OF_DELETE) {
        // path may by now be a file found along the search path, not one in the current folder.
        BOOL ok = deleteNativeFile(path);
        record(info, absolute(path), ok ? 0 : GetLastError());
        // The 1 only signals success and is not a handle.
        return ok ? 1 : HFILE_ERROR;
    }
    HFILE f = openExisting(path, style & 3);
    record(info, absolute(path), f == HFILE_ERROR ? GetLastError() : 0);
    // With OF_EXIST the file is closed again at once, so the returned number may only be compared
    // with HFILE_ERROR, not read from or closed.
    if (f != HFILE_ERROR && (style & OF_EXIST)) _lclose(f); // the number stays the answer
    return f;
}

} // namespace win
