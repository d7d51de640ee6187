// Measuring a face through the platform's font layer: the metrics of a
// 100-unit cell and the values of its TrueType tables.
#include <string>

#include "pdf/pdf_font.h"
#include "platform/gdi_font.h"
#include "platform/win_gdi.h"
#include "platform/win_kernel.h"

namespace pdf {
namespace {

// The Unicode PostScript name in the system code page, at most 128 bytes.
std::string toCodePage(const std::u16string &units) {
    // The output buffer has room for 128 units of two bytes each. A failed conversion gives an
    // empty name.
    if (units.empty()) return {};
    char text[260] = {};
    int made = win::WideCharToMultiByte(win::CP_ACP, 0, units.data(), static_cast<int>(units.size()), text,
                                        sizeof text - 1, nullptr, nullptr);
    if (made <= 0) return {};
    return std::string(text, static_cast<size_t>(made < 128 ? made : 128));
}

} // namespace

int32_t measureFace(win::HDC__ *dc, const char *face, FaceMeasure &out, int32_t style) {
    out = FaceMeasure{};
    // A positive height asks for the cell height, internal leading included, so ascent and descent
    // are parts of a 100-unit cell.
    win::HFONT font = win::CreateFontA(100, 0, 0, 0, (style & kStyleBold) ? win::FW_BOLD : win::FW_NORMAL,
                                       (style & kStyleItalic) ? 1 : 0, 0, 0, win::DEFAULT_CHARSET,
                                       win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS, win::DEFAULT_QUALITY,
                                       win::DEFAULT_PITCH, face);
    if (!font) return -2;
    win::HGDIOBJ previous = win::SelectObject(dc, font);
    // Runs on both ways out once the font is selected. The old font goes back first, because a
    // font must not be deleted while a device context holds it.
    auto release = [&] {
        if (previous) win::SelectObject(dc, previous);
        win::DeleteObject(font);
    };
    char selected[201] = {};
    if (win::GetTextFaceA(dc, 200, selected) > 0) out.selectedFace = selected;
    out.japanese = faceHasJapanese(dc, out.selectedFace);

    // The first call only asks for the size: the structure is followed by name strings of varying
    // length, so its own size is not enough.
    const win::UINT needed = win::GetOutlineTextMetricsA(dc, 0, nullptr);
    std::string buffer(needed >= sizeof(win::OUTLINETEXTMETRICA) ? needed : 0, '\0');
    auto *outline = reinterpret_cast<win::OUTLINETEXTMETRICA *>(buffer.data());
    // Faces without outlines, such as bitmap fonts, end here; the selected face name and the
    // Japanese flag are already filled in.
    if (buffer.empty() || win::GetOutlineTextMetricsA(dc, needed, outline) == 0) {
        win::TEXTMETRICA plain{};
        const int32_t result =
            win::GetTextMetricsA(dc, &plain) && plain.tmCharSet != win::SHIFTJIS_CHARSET ? -1 : -2;
        release();
        return result;
    }
    const win::TEXTMETRICA &tm = outline->otmTextMetrics;
    out.metrics.ascent = tm.tmAscent;
    out.metrics.descent = tm.tmDescent;
    out.metrics.internalLeading = tm.tmInternalLeading;

    FaceTables &t = out.tables;
    // head comes first because its units per em are used for the cap height fallback and for the
    // scaled metrics below.
    readHeadTable(readFontTable(dc, "head"), t);
    readOs2Table(readFontTable(dc, "OS/2"), t);
    readPostTable(readFontTable(dc, "post"), t);
    readNameTable(readFontTable(dc, "name"), t);
    if (!t.postScriptUnits.empty()) t.postScriptName = toCodePage(t.postScriptUnits);
    const std::string cmap = readFontTable(dc, "cmap");
    // Skipped for a missing table so that the symbolic flag keeps its default of true.
    if (!cmap.empty()) readCmapTable(cmap, t);
    // For example, 1802 units in an em of 2048 become 879.
    out.metrics.typoAscender = t.unitsPerEm ? t.typoAscender * 1000 / t.unitsPerEm : 0;
    readHheaTable(readFontTable(dc, "hhea"), t.unitsPerEm, out.metrics);
    if (t.unitsPerEm > 0 && t.averageWidth > 0)
        out.metrics.emAverageWidth = static_cast<int32_t>(int64_t(t.averageWidth) * 10000 / t.unitsPerEm);
    release();
    return 0;
}

std::string readFontTable(win::HDC__ *dc, const char *tag) {
    const win::DWORD name = win::makeTableTag(tag[0], tag[1], tag[2], tag[3]);
    const win::DWORD size = win::GetFontData(dc, name, 0, nullptr, 0);
    // Besides a failed query and an empty table, anything above 64 MB is refused before memory is
    // allocated for it.
    if (size == static_cast<win::DWORD>(win::GDI_ERROR) || size == 0 || size > 0x4000000) return {};
    std::string bytes(size, '\0');
    if (win::GetFontData(dc, name, 0, bytes.data(), size) != size) return {};
    return bytes;
}

// The width comes back in the logical units of dc, and a failed measurement counts as 0.
int32_t measureCharA(win::HDC__ *dc, const char *bytes, int32_t count) {
    win::SIZE size{};
    if (!win::GetTextExtentPoint32A(dc, bytes, count, &size)) return 0;
    return size.cx;
}

} // namespace pdf
