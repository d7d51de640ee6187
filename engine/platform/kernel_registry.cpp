// The registry, read from an INI file with one section per key path.
//
// The file is read again whenever it changes, so settings take effect without
// restarting. Key paths and value names compare without regard to ASCII case,
// as on the home system; double-byte characters are compared as they stand.
#include "platform/win_kernel.h"
#include "platform/handle_table.h"
#include "platform/native_paths.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>

namespace win {

namespace {

// Tested twice, against the stat size in current() and against the bytes read in settingsText(),
// since the file may grow in between.
constexpr off_t MAX_REGISTRY_FILE = 16 * 1024 * 1024;

// `type` says which field counts: `number` for REG_DWORD, `text` for REG_SZ.
struct RegValue {
    DWORD type = REG_SZ;
    std::string text;
    DWORD number = 0;
};

struct RegistryFile {
    std::string path;
    bool present = false;
    // These stamps say which state of the file `keys` was parsed from, and mean something only
    // while `present` is true. A file renamed over the old one shows in the inode, an edit in
    // place in the size or the times.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    std::map<std::string, std::map<std::string, RegValue>> keys; // folded path -> folded name
};

// Holds only a path and no pointer into the cache, so an open key outlives a new parse. If its
// section has gone from the file by then, queries answer ERROR_FILE_NOT_FOUND.
struct OpenKey {
    std::string path; // folded, "hkey_local_machine\\software\\..."
};

// Opens and queries hold this for as long as they use what current() returns, because the next
// call may clear those maps.
std::mutex registryLock;
RegistryFile &cache() {
    static RegistryFile file;
    return file;
}

HandleTable<OpenKey> &keys() {
    static HandleTable<OpenKey> table(HandleFamily::RegKey);
    return table;
}

// ASCII case folding that leaves the trail bytes of double-byte characters alone.
std::string fold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // In code page 932 a trail byte can look like a capital letter. The pair 0x83 0x41 must
        // stay as it is: folding its second byte to 0x61 would make another character.
        if (IsDBCSLeadByte(c) && i + 1 < s.size()) {
            out += s[i];
            out += s[++i];
        } else {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : s[i];
        }
    }
    return out;
}

// The result is a view into the caller's text and lives no longer than that. Dropping '\r' at the
// end lets files with CRLF line ends read like the others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// "a\\\\b\\" -> "a\\b", folded.
std::string normalKeyPath(std::string_view path) {
    std::string out;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = trim(path.substr(i, j - i));
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            out += part;
        }
        // After the last part this is one past the end, which the loop's test allows for.
        i = j + 1;
    }
    return fold(out);
}

void parse(const std::string &text, RegistryFile &file) {
    file.keys.clear();
    // Points into file.keys. A std::map does not move its elements when others are added, so the
    // pointer stays good. While it is null, value lines are skipped.
    std::map<std::string, RegValue> *section = nullptr;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = trim(line);
        if (l.empty() || l.front() == ';' || l.front() == '#') continue;
        if (l.front() == '[') {
            // The last bracket closes the header, so a key name may contain ']' itself, and text
            // after it is ignored.
            size_t close = l.rfind(']');
            if (close == std::string_view::npos) {
                // Values under a broken header are dropped until the next good one; otherwise they
                // would land in the section before.
                section = nullptr;
                continue;
            }
            // Headers that fold to the same path share one map, where a later value replaces an
            // earlier one of the same name. A header without values still makes its key exist.
            section = &file.keys[normalKeyPath(l.substr(1, close - 1))];
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them. A line that starts
        // with '=' has the empty name, which a query with a null or empty name finds.
        size_t eq = l.find('=');
        if (!section || eq == std::string_view::npos) continue;
        std::string_view name = trim(l.substr(0, eq));
        std::string_view value = trim(l.substr(eq + 1));
        RegValue v;
        // The size is tested first because strncasecmp would otherwise read past the end of the
        // view.
        if (value.size() >= 6 && strncasecmp(value.data(), "dword:", 6) == 0) {
            std::string_view digits = value.substr(6);
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v.number, 16);
            // "dword:1F" gives 31. "dword:0x1F" is refused because from_chars stops at the 'x',
            // and "dword: 1F" because it skips no spaces. More than eight digits are refused even
            // when they are leading zeros.
            if (digits.empty() || digits.size() > 8 || r.ec != std::errc() ||
                r.ptr != digits.data() + digits.size())
                continue; // not a number: no value rather than a wrong one
            v.type = REG_DWORD;
        } else {
            // Kept as written: quotes stay and backslashes are not unescaped.
            v.text = value;
        }
        (*section)[fold(name)] = std::move(v);
    }
}

// The file's text, opened the way every reader opens a file: a name that
// meanwhile leads to a FIFO or a device gives none. The caller's last error
// stays as it was.
std::string settingsText(const std::string &path) {
    const DWORD error = GetLastError();
    std::string text;
    HANDLE f = createNativeFile(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (f != INVALID_HANDLE_VALUE) {
        char block[65536];
        DWORD got = 0;
        // Reading may go past the limit by up to one block. That is how the return below tells a
        // file that is too long, which gives no text at all instead of a cut one.
        while (text.size() <= static_cast<size_t>(MAX_REGISTRY_FILE) &&
               ReadFile(f, block, sizeof block, &got, nullptr) && got > 0)
            text.append(block, got);
        CloseHandle(f);
    }
    SetLastError(error);
    return text.size() > static_cast<size_t>(MAX_REGISTRY_FILE) ? std::string() : text;
}

// Brings the cache up to date with the file. Call with registryLock held.
RegistryFile &current() {
    RegistryFile &file = cache();
    // Worked out on each call, so a changed environment variable leads to another file at once.
    std::string path = registryFilePath();
    struct stat st;
    bool present = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (path == file.path && present == file.present &&
        (!present || (st.st_dev == file.dev && st.st_ino == file.ino && st.st_size == file.size &&
                      st.st_mtim.tv_sec == file.mtime.tv_sec && st.st_mtim.tv_nsec == file.mtime.tv_nsec &&
                      st.st_ctim.tv_sec == file.ctime.tv_sec && st.st_ctim.tv_nsec == file.ctime.tv_nsec)))
        return file;
    file.path = path;
    file.present = present;
    // Done before the test for presence, so that a deleted file leaves no old values behind.
    file.keys.clear();
    if (!present) return file;
    // The stamps come from the stat made before the read. If the file changes after that stat,
    // they no longer match and the next call reads it again. They are also set for a file that is
    // too large, which then counts as empty until it changes.
    file.dev = st.st_dev;
    file.ino = st.st_ino;
    file.size = st.st_size;
    file.mtime = st.st_mtim;
    file.ctime = st.st_ctim;
    if (st.st_size > MAX_REGISTRY_FILE) return file; // not a settings file
    parse(settingsText(path), file);
    return file;
}

// A key exists when it has a section or a deeper key has one.
bool keyExists(const RegistryFile &file, const std::string &path) {
    if (path.find('\\') == std::string::npos) return true; // a root
    // Paths with this prefix stand together in the map, but the first need not be the key or below
    // it: "a\b c" sorts before "a\b\c", as a space is less than a backslash. So the loop passes
    // over such siblings.
    for (auto it = file.keys.lower_bound(path);
         it != file.keys.end() && it->first.compare(0, path.size(), path) == 0; ++it)
        if (it->first.size() == path.size() || it->first[path.size()] == '\\') return true;
    return false;
}

// The two roots are fixed values outside the handle table, so they are compared before the lookup.
// The path is copied out and `out` stays untouched on failure.
bool basePath(HKEY key, std::string &out) {
    if (key == HKEY_CURRENT_USER) out = "hkey_current_user";
    else if (key == HKEY_LOCAL_MACHINE) out = "hkey_local_machine";
    else if (OpenKey *k = keys().get(handleValue(key))) out = k->path;
    else return false;
    return true;
}

} // namespace

// The first usable variable wins, and an empty one counts as unset. XDG_CONFIG_HOME must be
// absolute, while KBRAPI101_CONFIG is taken as it is. An empty result means no file, and current()
// then gives no keys.
std::string registryFilePath() {
    const char *config = std::getenv("KBRAPI101_CONFIG");
    if (config && *config) return config;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/kbrapi101/registry.ini";
    const char *home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/kbrapi101/registry.ini";
    return "";
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY *out) {
    if (!out) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *out = nullptr;
    std::lock_guard<std::mutex> g(registryLock);
    std::string path;
    if (!basePath(key, path)) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    // Empty parts vanish here, so a subkey of backslashes alone opens the key itself.
    if (subKey && *subKey) path = normalKeyPath(path + "\\" + subKey);
    if (!keyExists(current(), path)) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    auto k = std::make_unique<OpenKey>();
    k->path = path;
    uint32_t v = keys().add(std::move(k));
    if (!v) return static_cast<LSTATUS>(ERROR_NOT_ENOUGH_MEMORY);
    *out = handleFromValue<HKEY>(v);
    return static_cast<LSTATUS>(ERROR_SUCCESS);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY *out) {
    // Without a subkey the old call hands back the key it was given.
    if (out && (!subKey || !*subKey)) {
        std::string path;
        std::lock_guard<std::mutex> g(registryLock);
        if (!basePath(key, path)) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
        *out = key;
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    }
    // registryLock is not held here, as the branch above returns. That matters because
    // RegOpenKeyExA locks it itself and a std::mutex cannot be taken twice by one thread.
    return RegOpenKeyExA(key, subKey, 0, KEY_READ, out);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (reserved || (data && !size)) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(registryLock);
    std::string path;
    if (!basePath(key, path)) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    const RegistryFile &file = current();
    // A key that exists only through deeper ones can be opened but has no section, so any query on
    // it ends here.
    auto section = file.keys.find(path);
    if (section == file.keys.end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    auto value = section->second.find(fold(name ? name : ""));
    if (value == section->second.end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    const RegValue &v = value->second;
    BYTE bytes[4];
    const BYTE *from;
    DWORD needed;
    if (v.type == REG_DWORD) {
        // 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(v.number >> (8 * i)); // little-endian
        from = bytes;
        needed = 4;
    } else {
        // Points into the cache, so the copy below must happen while the lock is held.
        from = reinterpret_cast<const BYTE *>(v.text.c_str());
        // The terminating zero counts: "abc" needs 4 bytes.
        needed = static_cast<DWORD>(v.text.size() + 1);
    }
    // Set before the size tests, so the caller learns the type even when the buffer is missing or
    // too small.
    if (type) *type = v.type;
    if (!size) return static_cast<LSTATUS>(ERROR_SUCCESS);
    if (!data) {
        *size = needed;
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    }
    if (*size < needed) {
        *size = needed;
        return static_cast<LSTATUS>(ERROR_MORE_DATA);
    }
    std::memcpy(data, from, needed);
    *size = needed;
    return static_cast<LSTATUS>(ERROR_SUCCESS);
}

// The roots are not in the table, so closing one succeeds and changes nothing.
LSTATUS RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return static_cast<LSTATUS>(ERROR_SUCCESS);
    if (!keys().remove(handleValue(key))) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    return static_cast<LSTATUS>(ERROR_SUCCESS);
}

} // namespace win
