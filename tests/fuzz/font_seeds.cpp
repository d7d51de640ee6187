// Writes seed font files for the TrueType fuzz target: font_seeds DIR makes
// DIR/ with subset fonts of installed faces, as the PDF writer builds them.
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/pdf_truetype.h"
#include "platform/gdi_font.h"
#include "platform/win.h"

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    const char *faces[] = {"Arial", "Times New Roman", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"};
    const std::vector<pdf::SubsetChar> chars = {
        {u' ', 0}, {u'A', 0}, {0x00E9, 0}, {0x6771, 0}, {0xD840, 0xDC0B}};
    int written = 0;
    for (const char *face : faces) {
        auto source = pdf::readFaceSource(dc, face);
        if (!source) continue;
        const pdf::SubsetFont font = pdf::buildSubsetFont(*source, chars);
        const std::string path = std::string(argv[1]) + "/face" + std::to_string(written++) + ".ttf";
        if (FILE *f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(font.file.data(), 1, font.file.size(), f);
            std::fclose(f);
        }
    }
    win::DeleteDC(dc);
    return written > 0 ? 0 : 1;
}
