// How a face is written when nothing asks for embedding: Japanese faces as
// non-embedded Japanese CID fonts (readers have Japanese faces of their
// own), faces that share a standard font's widths as that standard font,
// every other face as TrueType subsets, so that no reader draws a Latin
// face with a Japanese one. A character the font written cannot show goes
// where the face the page's own text output draws it with writes its own
// text: that face's CID font where it reaches the character, else a subset
// of the face.
#include <cstdio>
#include <cstring>

#include "pdf/pdf_cid_widths.h"
#include "pdf/pdf_document.h"
#include "platform/gdi_font.h"
#include "platform/win_font_link.h"
#include "platform/win_gdi.h"

namespace pdf {
namespace {

// Faces made to the standard fonts' widths, and the fonts they stand for.
constexpr const char *kHelvetica[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                       "Helvetica-BoldOblique"};
constexpr const char *kTimes[4] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
constexpr const char *kCourier[4] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};

struct StandardFace {
    const char *selectedFace; // the installed face, as the system names it
    const char *const *fonts; // by style: regular, bold, italic, bold italic
};
constexpr StandardFace kStandardFaces[] = {
    {"Liberation Sans", kHelvetica}, {"Arimo", kHelvetica}, {"Nimbus Sans", kHelvetica},
    {"Liberation Serif", kTimes},    {"Tinos", kTimes},     {"Nimbus Roman", kTimes},
    {"Liberation Mono", kCourier},   {"Cousine", kCourier}, {"Nimbus Mono PS", kCourier},
};

// A character of the face's own that only Japanese faces have (hiragana A).
constexpr win::UINT kJapaneseProbe = 0x3042;

int32_t clampIndex(int32_t style) { return style < 0 ? 0 : style & 3; }

} // namespace

std::string standardFontFor(std::string_view selectedFace, int32_t style) {
    for (const StandardFace &f : kStandardFaces)
        if (selectedFace == f.selectedFace) return f.fonts[clampIndex(style)];
    return {};
}

FaceWriting faceWriting(const FaceMeasure &measure) {
    if (measure.japanese) return FaceWriting::Cid;
    if (!standardFontFor(measure.selectedFace, 0).empty()) return FaceWriting::Standard;
    return FaceWriting::Embedded;
}

bool faceHasJapanese(win::HDC__ *dc, std::string_view selectedFace) {
    if (selectedFace.starts_with('@')) selectedFace.remove_prefix(1);
    char face[201] = {};
    return win::GetCharFaceA(dc, kJapaneseProbe, sizeof face, face) > 0 && selectedFace == face;
}

FaceWriting PdfDocument::writingOf(win::HDC__ *dc, const std::string &face) {
    if (auto it = writings_.find(face); it != writings_.end()) return it->second;
    FaceMeasure measure;
    // A face without outlines keeps the writer's own fallbacks.
    const FaceWriting writing = measureFace(dc, face.c_str(), measure) == 0 ? faceWriting(measure)
                                                                            : FaceWriting::Cid;
    writings_.emplace(face, writing);
    return writing;
}

namespace {

// The face the platform selects for a logical font of these values.
std::string selectedFace(win::HDC__ *dc, const std::string &face, int32_t pitchAndFamily, int32_t charSet) {
    win::HFONT font = win::CreateFontA(100, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, static_cast<win::DWORD>(charSet),
                                       win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS, win::DEFAULT_QUALITY,
                                       static_cast<win::DWORD>(pitchAndFamily), face.c_str());
    if (!font) return {};
    char selected[201] = {};
    if (win::HGDIOBJ previous = win::SelectObject(dc, font)) {
        win::GetTextFaceA(dc, sizeof selected, selected);
        win::SelectObject(dc, previous);
    }
    win::DeleteObject(font);
    return selected;
}

} // namespace

std::string PdfDocument::substitutedFace(win::HDC__ *dc, const std::string &face, int32_t pitchAndFamily,
                                         int32_t charSet) {
    if (!dc || face.empty() || (pitchAndFamily == win::DEFAULT_PITCH && charSet == win::DEFAULT_CHARSET))
        return face;
    const auto key = std::make_tuple(face, pitchAndFamily, charSet);
    if (auto it = substitutes_.find(key); it != substitutes_.end()) return it->second;
    const std::string asked = selectedFace(dc, face, pitchAndFamily, charSet);
    const std::string measured = selectedFace(dc, face, win::DEFAULT_PITCH, win::DEFAULT_CHARSET);
    const std::string out = asked.empty() || asked == measured ? face : asked;
    substitutes_.emplace(key, out);
    return out;
}

PdfDocument::CharFace PdfDocument::charFace(char32_t c) {
    const auto key = std::make_pair(currentFace_, c);
    if (auto it = charFaces_.find(key); it != charFaces_.end()) return it->second;
    CharFace out;
    win::HFONT font = win::CreateFontA(100, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET,
                                       win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS, win::DEFAULT_QUALITY,
                                       win::DEFAULT_PITCH, currentFace_.c_str());
    if (font && textDc_) {
        win::HGDIOBJ previous = win::SelectObject(textDc_, font);
        char own[201] = {}, face[201] = {};
        win::GetTextFaceA(textDc_, sizeof own, own);
        if (win::GetCharFaceA(textDc_, static_cast<win::UINT>(c), sizeof face, face) > 0) {
            out.face = face;
            // The selected face's name carries the vertical face's '@'.
            const char *ownName = own[0] == '@' ? own + 1 : own;
            out.own = out.face == ownName;
        }
        if (previous) win::SelectObject(textDc_, previous);
    }
    if (font) win::DeleteObject(font);
    charFaces_.emplace(key, out);
    return out;
}

int32_t PdfDocument::showElsewhere(int32_t x, int32_t y, char16_t unit, char16_t partner, int32_t charType,
                                   int16_t handedBack, int16_t *result) {
    const char32_t c = partner ? 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(partner) - 0xDC00)
                               : char32_t(unit);
    const CharFace where = charFace(c);
    if (where.face.empty()) {
        if (result) *result = handedBack;
        return -1;
    }
    // A character of a face whose own text is the non-embedded CID font goes
    // there too, where that font reaches it; vertical faces and every face
    // after "*" are embedded.
    if (!where.own && !partner && !vertical_ && !embedEveryFace_ && cidFontReaches(unit) &&
        writingOf(textDc_, where.face) == FaceWriting::Cid)
        if (const int32_t shown = showInCidFont(x, y, where.face, unit, charType); shown != -2) return shown;
    // A vertical face's characters from another face stand in their
    // vertical forms, as the page image sets them.
    const std::string face = currentFace_.starts_with('@') ? "@" + where.face : where.face;
    const FontMetrics line = metrics_;
    const bool wasEmbedded = faceEmbedded_;
    const int32_t wasIndex = currentFaceIndex_;
    const int32_t wasBuiltIn = styleBuiltIn_;
    const int32_t wasEmbedStyle = embedStyle_;
    if (!isRegisteredFace(face) && !isRefusedFace(face) && registerEmbeddedFace(textDc_, face.c_str()) != 0)
        refusedFaces_.push_back(face);
    // The line's bold and italic: the other face's own bold or italic design
    // where it has one, else its regular one stroked and slanted.
    embedStyle_ = selectionStyle(fontBold_, fontItalic_);
    if (isRegisteredFace(face)) registerStyledFace(textDc_, face, embedStyle_);
    // The character sits on the current face's line at its size, as the
    // page's text output sets a fallback glyph; a styled design without it
    // leaves it to the regular one, as the page image takes it.
    int32_t shown = -1;
    lineBoldShift_ = emboldened();
    for (int32_t style : {embedStyle_, 0}) {
        embedStyle_ = style;
        const int32_t index = lastEmbeddedFace(face);
        if (index < 0) break;
        makeFaceCurrent(index);
        metrics_ = line;
        styleBuiltIn_ = faces_[static_cast<size_t>(index)].builtInStyle;
        shown = showEmbeddedChar(x, y, unit, partner, charType, unit, handedBack, result);
        if (shown != -1 || style == 0) break;
    }
    lineBoldShift_.reset();
    if (shown == -1 && result) *result = handedBack;
    metrics_ = line;
    faceEmbedded_ = wasEmbedded;
    currentFaceIndex_ = wasIndex;
    styleBuiltIn_ = wasBuiltIn;
    embedStyle_ = wasEmbedStyle;
    // The next character of the current face selects its font again.
    currentKind_ = -1;
    return shown;
}

int32_t PdfDocument::showInCidFont(int32_t x, int32_t y, const std::string &face, char16_t unit,
                                   int32_t charType) {
    const int32_t entry = cidFaceUtf16Entry(textDc_, face);
    if (entry == 0) return -2;
    const bool wasEmbedded = faceEmbedded_;
    const int32_t wasBuiltIn = styleBuiltIn_;
    // The line's bold shift; the CID font's one design is stroked and
    // slanted for the line's bold and italic, as the page image grows it.
    lineBoldShift_ = emboldened();
    faceEmbedded_ = false;
    styleBuiltIn_ = 0;
    if (entry != currentFont_ || emittedSize() != lastEmittedSize_) writeFontSelection(entry, emittedSize());
    char operand[8];
    std::snprintf(operand, sizeof operand, "<%04x>", unit);
    noteCodeShown(unit, unicodeCid(unit), std::u16string_view(&unit, 1));
    const int32_t shown = showText(x, y, operand, charType, unit);
    lineBoldShift_.reset();
    faceEmbedded_ = wasEmbedded;
    styleBuiltIn_ = wasBuiltIn;
    // The next character of the current face selects its font again.
    currentKind_ = -1;
    return shown;
}

} // namespace pdf
