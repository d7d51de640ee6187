// The width array of a Japanese CID font: the advances of the face for every
// CID that the writer's CMaps reach with single-byte and ASCII characters,
// so that readers size such characters as the page shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win {
struct HDC__;
} // namespace win

namespace pdf {

// One run of CIDs and the Unicode characters they show.
struct CidRun {
    int32_t firstCid;
    std::u16string characters; // one a CID
};

// The runs the width array covers: ASCII of the UTF-16 CMap, the single
// bytes of the code page CMap and the half-width katakana of both.
const std::vector<CidRun> &singleByteCidRuns();

// Advances per 1000 em of each character of the face, measured on dc; 500
// for a character that cannot be measured.
std::vector<int32_t> measureAdvances(win::HDC__ *dc, const char *face, const std::u16string &characters);

// "[...]": runs of equal widths as "first last width", others as
// "first [widths]", CIDs rising. CIDs no run names take the default width.
std::string cidWidthArray(const std::vector<std::pair<int32_t, int32_t>> &widths);

// The widths of a face for every run of singleByteCidRuns, measured on dc.
std::vector<std::pair<int32_t, int32_t>> faceWidths(win::HDC__ *dc, const char *face);

// The CID the writer's CMaps give a character: a UTF-16 unit through
// UniJIS-UCS2-H (but for the bar, which takes the CID readers draw as a
// bar), a code of the system code page (one byte, or the lead byte high)
// through 90ms-RKSJ-H; with `vertical`, through the -V CMaps. 0 for a code
// the CMap does not map to a CID of the CID fonts' supplement.
int32_t unicodeCid(char16_t unit, bool vertical = false);
int32_t codePageCid(uint16_t code, bool vertical = false);
// Whether a CID font shows the UTF-16 unit as the face does: a character
// the CMap maps, but for the backslash, which readers show as their own
// faces have it. Characters beyond the basic plane go to face subsets.
bool cidFontReaches(char16_t c);

} // namespace pdf
