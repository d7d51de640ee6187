// libFuzzer target: collection files from anywhere played by the collection
// player onto a printer document of the virtual printer, which is given up
// every few hundred inputs, so its file never takes its name and stays
// small. The file's head, table and pages are all the input's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "jobs/collection_player.h"
#include "kbrapi101.h"
#include "platform/win.h"

namespace {

constexpr int INPUTS_PER_DOCUMENT = 500;

struct Player {
    int32_t job = 0;
    int inputs = 0;
    std::string folder, file, output;
    Player() {
        char made[] = "/tmp/kbcmffuzzXXXXXX";
        if (!mkdtemp(made)) std::abort();
        folder = made;
        file = folder + "/input.cmf";
        output = folder + "/printed.pdf";
        win::HDC printer = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
        job = kbOpen(KB_KIND_PRINTER, 0, reinterpret_cast<KBHDC>(printer), 0);
        // Straight to the printer, no page bitmap.
        if (job <= 0 || kbSetLong(job, KB_LONG_DIRECT_MODE, KB_DIRECT_ON) != 0) std::abort();
        startDocument();
    }
    ~Player() {
        kbAbortDoc(job);
        std::remove(file.c_str());
        rmdir(folder.c_str());
    }
    // One document for many inputs.
    void startDocument() {
        if (kbStartDoc(job, "fuzz", output.c_str()) != 0) std::abort();
        kbEndPage(job);
    }
    void next() {
        if (++inputs % INPUTS_PER_DOCUMENT != 0) return;
        kbAbortDoc(job);
        startDocument();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Player player;
    FILE *f = std::fopen(player.file.c_str(), "wb");
    if (!f) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    playCollectionFile(player.job, "", "fuzz", player.file.c_str(), 10, 0, 0);
    player.next();
    return 0;
}
