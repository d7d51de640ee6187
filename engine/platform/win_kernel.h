// Kernel services of the platform layer: errors, memory, files, time, code
// pages, mutexes, file mappings, WIN.INI and the registry, modules, messages.
#pragma once

#include "platform/win_types.h"

#include <cstdio>
#include <string>

namespace win {

// ---- errors (thread-local, the platform's usual codes) ----
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
constexpr DWORD ERROR_INVALID_PRINTER_COMMAND = 1803;
constexpr DWORD ERROR_PRINTER_NOT_FOUND = 3012;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_NOT_LOCKED = 158;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;
constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;

DWORD GetLastError();
void SetLastError(DWORD code);
// The usual code for a C library errno value.
DWORD errorFromErrno(int err);

// ---- heap and movable global memory ----
HANDLE GetProcessHeap();
constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem); // null on success

// ---- files ----
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// A temporary file is private to its user: created with mode 0600.
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
// The name itself is opened: a symbolic link there is refused, not followed.
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD MAX_PATH = 260;

// Nothing is waited for: a FIFO or socket is refused as access denied, and
// so is anything but a regular file (also through a link) opened for
// reading alone, and CopyFileA's source; a device is taken for writing.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPVOID security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG *distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD high);
BOOL CloseHandle(HANDLE h); // files, mutexes and mappings
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
// The C runtime's fopen over a name as the A functions take it, for the
// readers and writers that work on standard I/O streams: mode "r", "w" or
// "a" (a "b" in it changes nothing). Only a regular file is opened, and
// never waited for: a FIFO, a device, a socket or a folder is refused as
// access denied. A stream for reading follows a link; one for writing or
// appending takes only a regular file of the caller's own at the name
// itself (a new one is made), and refuses a link or another user's file as
// access denied. Null with the last error set.
std::FILE *openFileStream(LPCSTR name, const char *mode);
BOOL DeleteFileA(LPCSTR name);
DWORD GetFileAttributesA(LPCSTR name);
DWORD GetTempPathA(DWORD size, LPSTR buffer);
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out);
// Output files put in place whole. CreateOutputFileA opens, for reading and
// writing, a new file in the folder of `name`: without a name where the
// file system allows, else in a private folder beside `name`
// (".<name>.<random>.tmp", mode 0700, removed at the end); CommitOutputFile
// flushes it to disk, puts it onto `name` and closes the handle, in every
// case. The new file takes the permission bits of the regular file of the
// caller's own that it replaces (and its group where the caller may give
// it); on a new name, over another user's file or over a link it has 0666
// less the umask. A handle closed without being committed
// removes its new file, so whatever had the name stays as it was. A file or
// a symbolic link at the name is replaced, never written through; a name
// that is a folder, a device, a FIFO or a socket, or a link to one or to
// nothing, or a file the caller may not write, or a name of another user's
// in a folder with the sticky bit that others may write (the folder's owner
// aside), is refused with ERROR_ACCESS_DENIED without being opened.
HANDLE CreateOutputFileA(LPCSTR name);
BOOL CommitOutputFile(HANDLE file);
// A private scratch file for reading and writing in the folder of
// `besideName`, which only the handle reaches: without a name where the
// file system allows, else under a random name that is removed at once.
// Closing the handle frees it.
HANDLE CreateScratchFileA(LPCSTR besideName);
// Stored names may use backslashes; the platform reads them as separators.
// Returns the Linux form of a path: backslashes turned into slashes, a name
// in code page 932 converted to UTF-8 (so it may grow by half).
void toNativePath(LPCSTR in, char *out, size_t outSize);
std::string toNativePath(LPCSTR in);

// The old 16-bit file calls still used by parts of the engine.
using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
constexpr int OF_READ = 0;
constexpr int OF_WRITE = 1;
constexpr int OF_READWRITE = 2;
HFILE _lopen(LPCSTR name, int mode);
HFILE _lcreat(LPCSTR name, int attributes);
UINT _lread(HFILE file, LPVOID buffer, UINT bytes);
UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
LONG _hread(HFILE file, LPVOID buffer, LONG bytes);
LONG _hwrite(HFILE file, LPCSTR buffer, LONG bytes);

// OpenFile: a bare name missing from the current folder is looked for in the
// program's folder, then in the folders of $PATH.
constexpr int OF_SHARE_EXCLUSIVE = 0x10;
constexpr int OF_SHARE_DENY_WRITE = 0x20;
constexpr int OF_SHARE_DENY_NONE = 0x40;
constexpr int OF_PARSE = 0x100;
constexpr int OF_DELETE = 0x200;
constexpr int OF_CREATE = 0x1000;
constexpr int OF_EXIST = 0x4000;
constexpr int OF_REOPEN = 0x8000;
constexpr int OFS_MAXPATHNAME = 128;
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
HFILE OpenFile(LPCSTR name, OFSTRUCT *info, UINT style);

// ---- time ----
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
DWORD GetTickCount();
void GetLocalTime(SYSTEMTIME *out);
void GetSystemTime(SYSTEMTIME *out);
void GetSystemTimeAsFileTime(FILETIME *out);
BOOL SystemTimeToFileTime(const SYSTEMTIME *in, FILETIME *out);
BOOL FileTimeToSystemTime(const FILETIME *in, SYSTEMTIME *out);
BOOL FileTimeToLocalFileTime(const FILETIME *in, FILETIME *out);
void Sleep(DWORD milliseconds);

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
BOOL GetVersionExA(OSVERSIONINFOA *info);

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
UINT SetErrorMode(UINT mode);

// ---- code pages (the system code page is always 932) ----
constexpr UINT CP_ACP = 0;
constexpr UINT CP_932 = 932;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x01;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80; // UTF-8 only: a lone surrogate fails
UINT GetACP();
BOOL IsDBCSLeadByte(BYTE b);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);
// Length -1 means NUL-terminated (the NUL is converted and counted). A zero
// output size asks for the needed size.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR in, int inLength, LPWSTR out, int outUnits);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR in, int inUnits, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL *usedDefault);

// ---- named mutexes and file mappings ----
// A named mutex is an flock on "<runtime dir>/<NAME>.lock" (runtime dir =
// $XDG_RUNTIME_DIR, else /dev/shm); a named mapping is the POSIX shared memory
// object "/<NAME>". A "Global\\" or "Local\\" prefix is dropped and slashes
// and backslashes in the name become '_'. With KBRAPI101_OBJECT_PREFIX set,
// every name begins with its text (slashes and backslashes '_' there too):
// processes given the same prefix share their named objects, apart from
// every other process, so that several runs of a suite on one machine each
// have a job store and locks of their own.
//
// A named object exists while some process holds a handle to it, as on the
// home system: every holder keeps a shared open-file-description lock on
// byte 0 of the object's file, and byte 1 is locked exclusively while a
// process joins or leaves. A file nobody holds is a leftover; creating it
// again starts afresh, and the last mapping closed removes its object.
//
// Access. The security argument of CreateMutexA and CreateFileMappingA is
// null or a NamedObjectAccess. A mapping is created with mode 0600 (0660
// with the access's group as its group) and an existing one is opened only
// when it keeps to namedObjectAccessAllows; null means the owner alone. A
// mutex given an access is shared with that group: its lock is the shared
// memory object "/<NAME>.lock" (/dev/shm/<NAME>.lock), made and checked by
// the same rule; a mutex given none is the caller's own lock file above.
// An object that breaks the rule gives ERROR_ACCESS_DENIED, and nothing of
// it is changed.
struct NamedObjectAccess {
    bool withGroup = false; // shared with `group` besides the owner
    unsigned group = 0;     // a gid
};
// The access for the group named (a name or a decimal gid); null or "" is
// the owner alone. false for a group the system does not know.
bool namedObjectAccessFor(const char *groupName, NamedObjectAccess &out);
// An existing object's owner, group and mode: no rights for others; owned
// by this process's user, or of the access's group; rights for its group
// only when that group is the access's.
bool namedObjectAccessAllows(const NamedObjectAccess &access, unsigned uid, unsigned gid, unsigned mode);
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
HANDLE CreateMutexA(LPVOID security, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE h);

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001Fu;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
HANDLE CreateFileMappingA(HANDLE file, LPVOID security, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name);
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID view);
constexpr DWORD ALLOCATION_GRANULARITY = 65536; // view offsets are multiples of it
// Whether the object behind a view still holds every byte of the view. A
// holder with write access can shorten a named object after others mapped
// it, and touching a view past the object's end kills the process; views
// shared with others are checked under the lock their holders share before
// they are touched. FALSE (ERROR_INVALID_ADDRESS) for no view of ours.
BOOL mappedViewIsWhole(LPCVOID view);

// Closing helpers behind CloseHandle; FALSE for a value of another family.
BOOL closeMutexHandle(HANDLE h);
BOOL closeMappingHandle(HANDLE h);

// Helpers shared by mutexes and mappings. The sanitised name ("" for an
// unnamed object, false for a name that cannot be one).
bool namedObjectName(LPCSTR name, std::string &out);
// The user's private folder for lock files: $XDG_RUNTIME_DIR when it is the
// user's own and closed to others, else /dev/shm/kbrapi101-UID, made 0700;
// "" when neither can be had.
std::string runtimeDirectory();
// The holder locks on the object open on fd. Deciding whether an object is
// new and marking it held happen under the guard.
void lockNamedObjectGuard(int fd);
void unlockNamedObjectGuard(int fd);
bool namedObjectHeldByOthers(int fd);
void holdNamedObject(int fd);
void releaseNamedObject(int fd);
// Gives up this holder of the shared object shmName open on fd; the last
// holder anywhere removes the object, as the home system drops a named
// object with its last handle.
void releaseSharedObject(int fd, const std::string &shmName);
// Opens (create: or creates) the shared memory object shmName ("/NAME")
// read and write under the access rule; created tells whether this call
// made it. -1 with the last error set when it cannot be had or breaks the
// rule.
int openSharedObject(const std::string &shmName, bool create, const NamedObjectAccess &access, bool &created);

// ---- WIN.INI and the registry ----
// WIN.INI is not a file here: [windows] device= and [Devices] come from the
// printer list. The registry is the INI file named by $KBRAPI101_CONFIG
// (default $XDG_CONFIG_HOME/kbrapi101/registry.ini), one section per key
// path such as [HKEY_LOCAL_MACHINE\Software\KOBA\ZudUva], with values
// Name=text (REG_SZ) or Name=dword:0000000a (REG_DWORD, hex).
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size);

using HKEY = HANDLE;
using LSTATUS = LONG;
using REGSAM = DWORD;
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7F000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7F000002));
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;
LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY *out);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY *out);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegCloseKey(HKEY key);
// The registry file in use (empty when none can be named).
std::string registryFilePath();

// ---- modules (only what the engine looks up at run time) ----
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// ---- messages ----
constexpr UINT MB_OK = 0;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr int IDOK = 1;
// Never blocks: the text goes to standard error.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- random bytes and wiping ----
using BOOLEAN = BYTE;
using PVOID = void *;
// Fills the buffer from the system's random source (blocking until it is
// seeded); FALSE with the error set when it cannot.
BOOLEAN RtlGenRandom(PVOID buffer, ULONG length);
// Clears memory in a way the compiler does not drop as a dead store.
void SecureZeroMemory(PVOID buffer, SIZE_T length);

} // namespace win
