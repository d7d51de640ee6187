// An engine process for the store tests: it opens `count` recording jobs
// (kind 7) one after the other, each with a document named "<tag>-<n>" and
// a chart text of varying length, and prints each kbClose result with the
// document name.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kbrapi101.h"
#include "platform/win.h"

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    const int count = std::atoi(argv[1]);
    const std::string tag = argv[2];
    win::HDC printer = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    unsigned seed = 0;
    for (char c : tag) seed = seed * 31 + static_cast<unsigned char>(c);
    for (int i = 0; i < count; ++i) {
        const int32_t h =
            kbCreate(KB_KIND_RECORDING, 0, reinterpret_cast<KBHDC>(printer), 0, 21000, 29700, nullptr);
        if (h <= 0) {
            std::printf("open-failed %s-%d\n", tag.c_str(), i);
            continue;
        }
        const std::string doc = tag + "-" + std::to_string(i);
        kbStartDoc(h, doc.c_str(), nullptr);
        seed = seed * 1103515245u + 12345u;
        std::string values;
        const int n = 50 + static_cast<int>((seed >> 8) % 2000);
        unsigned x = seed;
        for (int k = 0; k < n; ++k) {
            x = x * 1103515245u + 12345u;
            values.push_back(static_cast<char>('0' + (x >> 16) % 10));
        }
        kbDrawGraph(h, KB_CHART_HORIZONTAL_BARS, 1000, 1000, 5000, 5000, values.c_str(), "", "0,0,0",
                    "All,255,,,1", "");
        kbEndPage(h);
        kbEndDoc(h);
        std::printf("%d %s %d\n", kbClose(h), doc.c_str(), n);
    }
    win::DeleteDC(printer);
    return 0;
}
