// Faces embedded as TrueType subsets: registration, the subset codes shown
// on the page, and the four objects of every subset at the document's end.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_packing.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_subset_objects.h"
#include "pdf/pdf_text_string.h"

namespace pdf {
namespace {

template <class... Args> std::string format(const char *pattern, Args... args) {
    char text[256];
    const int n = std::snprintf(text, sizeof text, pattern, args...);
    return std::string(text, static_cast<size_t>(n < 0 ? 0 : std::min<int>(n, sizeof text - 1)));
}

// A deflated stream; stored as it is when it does not shrink.
struct PackedStream {
    std::string bytes;
    bool deflated = false;
};

PackedStream pack(const std::string &data) {
    PackedStream out;
    const auto length = static_cast<int32_t>(data.size());
    out.bytes.resize(static_cast<size_t>(deflateBufferCapacity(length)));
    const int32_t packed = deflateBuffer(length, reinterpret_cast<const uint8_t *>(data.data()),
                                         reinterpret_cast<uint8_t *>(out.bytes.data()));
    if (packed > 0) {
        out.bytes.resize(static_cast<size_t>(packed));
        out.deflated = true;
    } else {
        out.bytes = data;
    }
    return out;
}

} // namespace

bool PdfDocument::isRegisteredFace(std::string_view face) const { return lastEmbeddedFace(face) >= 0; }

// The entry of the face for the selection's style, else its regular one.
int32_t PdfDocument::lastEmbeddedFace(std::string_view name) const {
    int32_t regular = -1;
    for (size_t i = faces_.size(); i-- > 0;) {
        if (faces_[i].faceName != name) continue;
        if (faces_[i].style == embedStyle_) return static_cast<int32_t>(i);
        if (faces_[i].style == 0 && regular < 0) regular = static_cast<int32_t>(i);
    }
    return regular;
}

// A bold or italic selection of an embedded face embeds the face's own bold
// or italic design when it has one, as the page image draws that; a face
// without one is emboldened and slanted from its regular design.
void PdfDocument::registerStyledFace(win::HDC__ *dc, const std::string &name, int32_t style) {
    const int32_t regular = lastEmbeddedFace(name);
    if (style == 0 || regular < 0 || faces_[static_cast<size_t>(regular)].style == style) return;
    const auto tried = std::make_pair(name, style);
    if (std::find(styledTried_.begin(), styledTried_.end(), tried) != styledTried_.end()) return;
    styledTried_.push_back(tried);
    FaceMeasure measure;
    if (measureFace(dc, name.c_str(), measure, style) != 0) return;
    const int32_t builtIn = builtInStyle(measure.tables) & style;
    if (builtIn == 0) return;
    std::shared_ptr<const FaceSource> source = readFaceSource(dc, name.c_str(), style);
    if (!source) return;
    addEmbeddedFace(name, std::move(source), measure, style);
}

int32_t builtInStyle(const FaceTables &t) {
    // A semibold or heavier weight is a bold design too (some faces set no
    // macStyle bit for it), as the platform takes it.
    const bool bold = (t.macStyle & 1) || t.weightClass >= kSemiboldWeight;
    return (bold ? kStyleBold : 0) | ((t.macStyle & 2) ? kStyleItalic : 0);
}

int32_t PdfDocument::addEmbeddedFace(const std::string &name, std::shared_ptr<const FaceSource> source,
                                     const FaceMeasure &measure, int32_t style) {
    // Names that stand for one installed face share its tables.
    for (const EmbeddedFace &other : faces_)
        if (other.source && sameFaceSource(*other.source, *source)) source = other.source;
    EmbeddedFace entry(name, std::move(source));
    entry.vertical = name.starts_with('@');
    entry.postScriptName = measure.tables.postScriptName;
    entry.metrics = measure.metrics;
    entry.values = measure.tables;
    entry.style = style;
    entry.builtInStyle = builtInStyle(measure.tables);
    const int32_t first = objectCount() + 1;
    for (int32_t i = 0; i < subsetObjectCount(entry); ++i)
        if (newObject() < 0) return -1;
    entry.subsets.front().objectNumber = first;
    faces_.push_back(std::move(entry));
    return 0;
}

bool PdfDocument::isRefusedFace(std::string_view name) const {
    for (const std::string &face : refusedFaces_)
        if (face == name) return true;
    return false;
}

void PdfDocument::makeFaceCurrent(int32_t index) {
    const EmbeddedFace &face = faces_[static_cast<size_t>(index)];
    metrics_ = face.metrics;
    faceEmbedded_ = true;
    currentFaceIndex_ = index;
    currentKind_ = kUtf16Text;
}

// A face is embedded only when it has outlines and every table its subsets
// are built from; registered before the document starts it is kept by name
// until the start.
int32_t PdfDocument::registerEmbeddedFace(win::HDC__ *dc, const char *face) {
    if (face && std::strcmp(face, "*") == 0) {
        embedEveryFace_ = true;
        return 0;
    }
    const std::string name = foldFaceName(face ? face : "");
    FaceMeasure measure;
    if (name.empty() || measureFace(dc, name.c_str(), measure) != 0) return -1;
    metrics_ = measure.metrics;
    std::shared_ptr<const FaceSource> source = readFaceSource(dc, name.c_str());
    if (!source) return -1;
    if (!started_) {
        pendingFaceDc_ = dc;
        pendingFaces_.push_back(name);
        return 0;
    }
    if (isRegisteredFace(name)) return 0;
    return addEmbeddedFace(name, std::move(source), measure, 0);
}

void PdfDocument::registerPendingFaces() {
    for (const std::string &face : pendingFaces_) registerEmbeddedFace(pendingFaceDc_, face.c_str());
}

// One character of the current embedded face; a new subset gets its four
// objects at once, and a character in another subset selects that subset.
int32_t PdfDocument::showEmbeddedChar(int32_t x, int32_t y, char16_t unit, char16_t partner, int32_t charType,
                                      char16_t ch, int16_t handedBack, int16_t *result) {
    if (currentFaceIndex_ < 0 || currentFaceIndex_ >= faceCount()) return -1;
    EmbeddedFace &face = faces_[static_cast<size_t>(currentFaceIndex_)];
    int32_t fontObject = 0;
    bool newSubset = false;
    const int32_t code = face.mapChar(unit, partner, objectCount(), &fontObject, &newSubset);
    if (newSubset)
        for (int32_t i = 0; i < subsetObjectCount(face); ++i) newObject();
    if (code == 0) {
        if (result) *result = handedBack;
        return -1;
    }
    // An upright full-width character of a vertical face goes through the
    // subset's vertical writing mode, so that readers take the column for a
    // line of text.
    const bool upright = face.vertical && charType == 2 && vertical_;
    if (upright) fontObject += kVerticalFontOffset;
    if (fontObject != currentFont_) writeFontSelection(fontObject, emittedSize());
    const int32_t advance =
        face.source ? glyphAdvance1000(*face.source, glyphForUnits(*face.source, unit, partner, face.vertical))
                    : 0;
    char operand[8];
    if (upright) {
        std::snprintf(operand, sizeof operand, "<%04x>", code - kFirstSubsetCode + 1);
        verticalFont_ = true;
        const int32_t shown = showText(x, y, operand, charType, ch, advance);
        verticalFont_ = false;
        return shown;
    }
    if (code == 0x20) std::snprintf(operand, sizeof operand, "<%02x>", code);
    else if (code == 0x27 || code == 0x28 || code == 0x29 || code == 0x5C)
        std::snprintf(operand, sizeof operand, "(\\%c)", static_cast<char>(code));
    else std::snprintf(operand, sizeof operand, "(%c)", static_cast<char>(code));
    return showText(x, y, operand, charType, ch, advance);
}

void PdfDocument::writeMapStream(PdfObject &map, int32_t number, const std::string &entries,
                                 const std::string &text) {
    PackedStream cmap = pack(text);
    encryptBytes(number, cmap.bytes);
    map.append("<<\r\n" + entries);
    map.append(format("%s/Length  %d\r\n>>\r\nstream\r\n", cmap.deflated ? "/Filter /FlateDecode\r\n" : "",
                      static_cast<int32_t>(cmap.bytes.size())));
    map.append(cmap.bytes);
    map.append("\r\nendstream\r\n");
    map.close();
}

void PdfDocument::writeSubsetObjects(const EmbeddedFace &face, const TrueTypeSubset &subset) {
    const int32_t o = subset.objectNumber;
    PdfObject *dictionary = objectAt(o), *descriptor = objectAt(o + 1), *map = objectAt(o + 2),
              *file = objectAt(o + 3);
    if (!dictionary || !descriptor || !map || !file || !face.source) return;
    const SubsetFont font = buildSubsetFont(*face.source, subset.chars, face.vertical);
    dictionary->append(subsetFontDictionary(face, subset, font));
    dictionary->close();
    descriptor->append(subsetFontDescriptor(face, subset));
    descriptor->close();

    writeToUnicodeMap(*map, o + 2, subsetToUnicodeMap(face, subset));

    PackedStream data = pack(font.file);
    encryptBytes(o + 3, data.bytes);
    file->append(format("<<\r\n%s/Length %d\r\n/Length1 %d\r\n>>\r\nstream\r\n",
                        data.deflated ? "/Filter /FlateDecode\r\n" : "",
                        static_cast<int32_t>(data.bytes.size()), static_cast<int32_t>(font.file.size())));
    file->append(data.bytes);
    file->append("\r\nendstream\r\n");
    file->close();
    if (face.vertical) writeVerticalSubsetObjects(face, subset, font);
}

int32_t PdfDocument::subsetObjectCount(const EmbeddedFace &face) const {
    return face.vertical ? kVerticalSubsetObjects : kSubsetObjects;
}

void PdfDocument::writeVerticalSubsetObjects(const EmbeddedFace &face, const TrueTypeSubset &subset,
                                             const SubsetFont &font) {
    const int32_t o = subset.objectNumber + kVerticalFontOffset;
    PdfObject *type0 = objectAt(o), *cid = objectAt(o + 1), *map = objectAt(o + 2);
    if (!type0 || !cid || !map) return;
    type0->append(subsetVerticalFont(face, subset));
    type0->close();

    std::string registry = "Adobe", ordering = "Identity";
    cid->append(subsetVerticalCidFontHead(face));
    if (encryptionOn_) {
        encryptBytes(o + 1, registry);
        encryptBytes(o + 1, ordering);
        cid->append("/Registry <" + hexEncode(registry) + ">\r\n/Ordering <" + hexEncode(ordering) + ">\r\n");
    } else {
        cid->append("/Registry (Adobe)\r\n/Ordering (Identity)\r\n");
    }
    cid->append(subsetVerticalCidFontTail(face, subset, font));
    cid->close();

    writeToUnicodeMap(*map, o + 2, subsetVerticalToUnicodeMap(face, subset));
}

void PdfDocument::writeEmbeddedFonts() {
    for (const EmbeddedFace &face : faces_)
        for (const TrueTypeSubset &subset : face.subsets) writeSubsetObjects(face, subset);
}

} // namespace pdf
