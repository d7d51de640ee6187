// Small pictures and files shared by the image codec tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace imgtest {

inline size_t stride24(int w) { return (static_cast<size_t>(w) * 3 + 3) / 4 * 4; }

// A w x h picture whose every pixel differs: (r, g, b) of the pixel at
// column x, picture row y (0 = top).
inline void pixelAt(int x, int y, uint8_t *r, uint8_t *g, uint8_t *b) {
    *r = static_cast<uint8_t>(x * 37 + y * 11);
    *g = static_cast<uint8_t>(y * 53 + 7);
    *b = static_cast<uint8_t>((x ^ y) * 29);
}

// The picture as bottom-up 24-bit DIB rows (blue, green, red), pad bytes 0.
inline std::vector<uint8_t> makeDibRows(int w, int h) {
    std::vector<uint8_t> rows(stride24(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        uint8_t *row = rows.data() + (h - 1 - y) * stride24(w);
        for (int x = 0; x < w; ++x) pixelAt(x, y, &row[x * 3 + 2], &row[x * 3 + 1], &row[x * 3]);
    }
    return rows;
}

// A fresh folder for the files of one test, removed by the caller's choice.
inline std::string tempDir() {
    char templ[] = "/tmp/kbimgXXXXXX";
    char *d = mkdtemp(templ);
    return d ? std::string(d) : std::string("/tmp");
}

inline void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Output of a shell command (tools such as tiffinfo and pngcheck).
inline std::string run(const std::string &command, int *status = nullptr) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int s = pclose(p);
    if (status) *status = s;
    return out;
}

} // namespace imgtest
