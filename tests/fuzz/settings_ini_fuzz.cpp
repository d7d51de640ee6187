// libFuzzer target over the settings file (the registry read from an INI
// file): each input becomes the file KBRAPI101_CONFIG names, and the keys
// and values the engine reads are looked up, together with every section and
// value name the input itself holds, through the registry calls and the
// engine's own readers of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_packing.h"
#include "fuzz_support.h"

namespace {

struct Query {
    win::HKEY root;
    std::string key, value;
};

void lookUp(const Query &q) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(q.root, q.key.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return;
    win::DWORD type = 0, size = 0;
    win::RegQueryValueExA(key, q.value.c_str(), nullptr, &type, nullptr, &size);
    std::vector<win::BYTE> small(8), big(size > 0 && size < (1u << 20) ? size : 1);
    win::DWORD smallSize = static_cast<win::DWORD>(small.size()), bigSize = static_cast<win::DWORD>(big.size());
    win::RegQueryValueExA(key, q.value.c_str(), nullptr, &type, small.data(), &smallSize);
    win::RegQueryValueExA(key, q.value.c_str(), nullptr, &type, big.data(), &bigSize);
    win::HKEY sub = nullptr;
    if (win::RegOpenKeyA(key, "", &sub) == win::ERROR_SUCCESS && sub != key) win::RegCloseKey(sub);
    win::RegCloseKey(key);
}

// Section names and value names as they appear in the text, at most a few.
std::vector<Query> queriesOf(std::string_view text) {
    std::vector<Query> out;
    std::string section;
    size_t start = 0;
    while (start < text.size() && out.size() < 16) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            section = std::string(line.substr(
                1, line.find(']') == std::string_view::npos ? line.size() - 1 : line.find(']') - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || section.empty()) continue;
        // The section path's first part names the root.
        const size_t slash = section.find('\\');
        const std::string root = section.substr(0, slash);
        const std::string rest = slash == std::string::npos ? "" : section.substr(slash + 1);
        const win::HKEY hkey = root.size() == 18 ? win::HKEY_LOCAL_MACHINE : win::HKEY_CURRENT_USER;
        out.push_back({hkey, rest, std::string(line.substr(0, eq))});
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::MemoryFile file(data, size);
    if (!file.path()) return 0;
    setenv("KBRAPI101_CONFIG", file.path(), 1);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    lookUp({win::HKEY_LOCAL_MACHINE, "Software\\KOBA\\ZudUva", "MemSize"});
    lookUp({win::HKEY_LOCAL_MACHINE, "Software\\KOBA\\ZudUva", "MaxRdfNum"});
    lookUp({win::HKEY_LOCAL_MACHINE, "Software\\KOBA\\ZudUva", "PackKey"});
    lookUp({win::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device"});
    for (const Query &q : queriesOf(text)) lookUp(q);
    // The engine's own reader of a setting: the key of packed bytes.
    const uint8_t plain[64] = {}; // shrinks when deflated
    uint8_t packed[256], unpacked[128];
    const int32_t n = packBytes(static_cast<int32_t>(sizeof plain), plain, packed);
    if (n > 0 && unpackBytes(n, packed, static_cast<int32_t>(sizeof unpacked), unpacked) != sizeof plain)
        __builtin_trap(); // the same key both ways
    unsetenv("KBRAPI101_CONFIG");
    return 0;
}
