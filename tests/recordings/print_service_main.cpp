// A print service for the tests, as a process of its own: it creates the job
// store, writes "ready" into its folder, and takes the stored jobs out into
// jobs/<id>.rec until a file "stop" appears; then it drains the store once
// more and writes the store's counters into "summary".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "recordings/store_peer.h"

namespace fs = std::filesystem;

static void drain(peer::ServiceStore &store, const fs::path &jobs) {
    for (const peer::TakenJob &j : store.takeAll()) {
        const fs::path tmp = jobs / (std::to_string(j.id) + ".tmp");
        std::ofstream(tmp, std::ios::binary)
            .write(reinterpret_cast<const char *>(j.bytes.data()),
                   static_cast<std::streamsize>(j.bytes.size()));
        // An id seen twice keeps both, so the test can tell.
        fs::path name = jobs / (std::to_string(j.id) + ".rec");
        for (int n = 1; fs::exists(name); ++n)
            name = jobs / (std::to_string(j.id) + "." + std::to_string(n) + ".dup");
        fs::rename(tmp, name);
    }
}

int main(int argc, char **argv) {
    if (argc != 5) return 2;
    const auto area = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto slots = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const fs::path dir = argv[3];
    const int pauseMs = std::atoi(argv[4]);
    fs::create_directories(dir / "jobs");
    peer::ServiceStore store;
    if (!store.create(area, slots)) return 3;
    std::ofstream(dir / "ready") << "ready\n";
    while (!fs::exists(dir / "stop")) {
        drain(store, dir / "jobs");
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    drain(store, dir / "jobs");
    store.lock();
    const uint32_t stored = peer::get32(store.header(), 16), rejected = peer::get32(store.header(), 20);
    store.unlock();
    std::ofstream(dir / "summary") << stored << " " << rejected << "\n";
    return 0;
}
