// Font selection: faces become standard Type1 fonts, non-embedded Japanese
// CID fonts or embedded subsets, each written once per document; every
// selection writes "Tf" and lists the font on the page that names it.
#include "pdf/pdf_font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pdf/pdf_cid_widths.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_number_format.h"
#include "pdf/pdf_text_string.h"

namespace pdf {
namespace {

// The system's Japanese Gothic face ("MS Gothic" in katakana), code page 932.
constexpr const char *kJapaneseFallbackFace = "MS \x83\x53\x83\x56\x83\x62\x83\x4e";
constexpr const char *kLatinFallbackFace = "Helvetica";
constexpr size_t kMaxFaceName = 256;
// The width of the CIDs a CID font's /W does not name (its /DW).
constexpr int32_t kDefaultCidWidth = 1000;
// Standard fonts are not measured; their cells take these proportions.
constexpr FontMetrics kStandardMetrics{1000, 1000, 200, 0};
// The family class and PANOSE bytes of a descriptor's /Style.
constexpr size_t kPanoseSize = 12;

} // namespace

std::string fontNameText(std::string_view postScriptName) {
    std::string name = escapeName(postScriptName);
    return name.empty() ? "Unnamed" : name;
}

int32_t per1000(int32_t value, int32_t unitsPerEm) {
    return unitsPerEm ? static_cast<int32_t>(int64_t(value) * 1000 / unitsPerEm) : 0;
}

bool isSerifFace(const FaceTables &t) {
    if (t.panose.size() < 4) return false;
    // Family classes 1-5 and 7 are serif designs, 8 sans serif; PANOSE serif
    // styles 2-10 of Latin text faces (family kind 2) have serifs.
    const int familyClass = static_cast<uint8_t>(t.panose[0]);
    if ((familyClass >= 1 && familyClass <= 5) || familyClass == 7) return true;
    if (familyClass == 8) return false;
    const int kind = static_cast<uint8_t>(t.panose[2]), serifStyle = static_cast<uint8_t>(t.panose[3]);
    return kind == 2 && serifStyle >= 2 && serifStyle <= 10;
}

int32_t descriptorFlags(const FaceTables &t) {
    int32_t flags = t.symbolic ? 4 : 32;
    if (t.fixedPitch) flags += 1;
    if (isSerifFace(t)) flags += 2;
    if (t.macStyle & 2) flags += 64;
    if (t.macStyle & 1) flags += 262144;
    return flags;
}

// A face written as a standard font has one entry per style: each serves
// its own style only.
bool PdfDocument::servesStyle(const PdfFont &font) const {
    return font.style < 0 || font.style == selectStyle_;
}

const PdfFont *PdfDocument::fontByNumber(int32_t number) const {
    for (const PdfFont &font : fonts_)
        if (font.objectNumber == number) return &font;
    return nullptr;
}

void PdfDocument::useFontResource(int32_t number) {
    if (pageOpen_ && !pages_.empty()) {
        pages_.back().addFont(number);
    } else if (std::find(pendingFonts_.begin(), pendingFonts_.end(), number) == pendingFonts_.end()) {
        pendingFonts_.push_back(number);
    }
}

// In font-size mode 1 the size is the cell height and the em is smaller by
// the internal leading: the em's share of the cell.
int32_t PdfDocument::emittedSize() const {
    const int64_t cell = int64_t(metrics_.ascent) + metrics_.descent;
    if (fontSizeMode_ == 1 && cell > 0)
        return static_cast<int32_t>(int64_t(fontSize_) * (cell - metrics_.internalLeading) / cell);
    return fontSize_;
}

void PdfDocument::writeFontSelection(int32_t number, int32_t size) {
    currentFont_ = number;
    lastEmittedSize_ = size;
    useFontResource(number);
    char tenths[kNumber1Size], text[64];
    formatTenths(size, tenths);
    std::snprintf(text, sizeof text, "/F%d %s Tf ", number, tenths);
    appendContent(text);
}

int32_t PdfDocument::writeBase14Font(const std::string &face) {
    const char *encoding = standardFontEncoding(face);
    if (!encoding) return 0;
    int32_t number = newObject();
    if (number < 0) return 0;
    PdfObject &object = objects_.back();
    object.append("<</Type /Font\r\n/Subtype /Type1\r\n/BaseFont /" + face + "\r\n/Encoding /");
    object.append(encoding);
    object.append("\r\n");
    if (isSymbolicStandardFont(face)) {
        object.append(">>\r\n");
        object.close();
    } else {
        openFontMaps(number, CodeSpace::SingleByte);
    }
    metrics_ = kStandardMetrics;
    return number;
}

// Descriptor, CIDFontType2 and the double-byte Type0 font, in three
// consecutive objects.
void PdfDocument::writeCidFonts(const FaceMeasure &measure, const std::string &postScriptName,
                                const std::vector<std::pair<int32_t, int32_t>> &widths) {
    const FaceTables &t = measure.tables;
    const std::string name = fontNameText(postScriptName);
    char text[256];

    const int32_t descriptor = newObject();
    if (descriptor < 0) return;
    const int32_t flags = descriptorFlags(t);
    std::snprintf(
        text, sizeof text,
        "<<\r\n/Ascent %d\r\n/CapHeight %d\r\n/Descent %d\r\n/Flags %d\r\n/FontBBox [%d %d %d %d]\r\n",
        per1000(t.typoAscender, t.unitsPerEm), per1000(t.capHeight, t.unitsPerEm),
        per1000(t.typoDescender, t.unitsPerEm), flags, per1000(t.xMin, t.unitsPerEm),
        per1000(t.yMin, t.unitsPerEm), per1000(t.xMax, t.unitsPerEm), per1000(t.yMax, t.unitsPerEm));
    objects_.back().append(text);
    objects_.back().append("/FontName /" + name + "\r\n");
    std::snprintf(text, sizeof text, "/ItalicAngle %d\r\n/StemV 80\r\n", t.italicAngle / 65536);
    objects_.back().append(text);
    // Readers without the face choose one of its kind by these.
    if (t.panose.size() == kPanoseSize) {
        std::string panose = t.panose;
        encryptBytes(descriptor, panose);
        objects_.back().append("/Style << /Panose <" + hexEncode(panose) + "> >>\r\n");
    }
    objects_.back().append("/Type /FontDescriptor\r\n>>\r\n");
    objects_.back().close();

    const int32_t cid = newObject();
    if (cid < 0) return;
    PdfObject &cidFont = objects_.back();
    cidFont.append("<<\r\n/BaseFont /" + name + "\r\n" + japan1SystemInfo(cid));
    std::snprintf(text, sizeof text,
                  "/DW %d\r\n/FontDescriptor %d 0 R\r\n/Subtype /CIDFontType2\r\n"
                  "/Type /Font\r\n",
                  kDefaultCidWidth, descriptor);
    cidFont.append(text);
    CidFontWidths open;
    open.object = cid;
    open.widths.insert(widths.begin(), widths.end());
    cidFonts_.push_back(std::move(open));

    const int32_t type0 = newObject();
    if (type0 < 0) return;
    std::snprintf(text, sizeof text, "\r\n/DescendantFonts [%d 0 R]\r\n", cid);
    objects_.back().append("<<\r\n/BaseFont /" + name + text);
    openFontMaps(type0, CodeSpace::CodePage);
}

int32_t PdfDocument::loadFontMetrics(win::HDC__ *dc, const std::string &face, bool registerOnly) {
    if (!standardFont_.empty() && !registerOnly) {
        // Written as the standard font, placed by the face itself, as the
        // page image draws it.
        FaceMeasure measure;
        const int32_t result = measureFace(dc, face.c_str(), measure);
        if (result < 0) return result;
        if (writeBase14Font(standardFont_) == 0) return 0;
        metrics_ = measure.metrics;
        lastPostScriptName_ = standardFont_;
        return 0;
    }
    if (standardFontEncoding(face)) {
        writeBase14Font(face);
        lastPostScriptName_ = face;
        // The text is placed by the face the system draws the name with, as
        // the other outputs show it; fixed proportions stand in without one.
        FaceMeasure measure;
        if (measureFace(dc, face.c_str(), measure) == 0) metrics_ = measure.metrics;
        return 0;
    }
    FaceMeasure measure;
    const int32_t result = measureFace(dc, face.c_str(), measure);
    if (result < 0) return result;
    metrics_ = measure.metrics;
    lastPostScriptName_ = measure.tables.postScriptName;
    if (!registerOnly) writeCidFonts(measure, lastPostScriptName_, faceWidths(dc, face.c_str()));
    return registerOnly && measure.selectedFace != face ? 1 : 0;
}

// The entry of the objects just written for a face: its Type0 font (or
// standard font) is the newest object.
const PdfFont &PdfDocument::addDoubleByteEntry(const std::string &face, bool standardStandIn) {
    PdfFont font;
    font.faceName = face;
    font.postScriptName = lastPostScriptName_;
    font.textKind = kDoubleByteText;
    font.objectNumber = objectCount();
    font.standard = standardStandIn || standardFontEncoding(face) != nullptr;
    font.style = standardStandIn ? selectStyle_ : -1;
    font.symbolFont = isSymbolicStandardFont(face);
    font.descendant = font.standard ? 0 : font.objectNumber - 1;
    font.metrics = metrics_;
    fonts_.push_back(font);
    return fonts_.back();
}

int32_t PdfDocument::cidFaceUtf16Entry(win::HDC__ *dc, const std::string &face) {
    for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it)
        if (it->textKind == kUtf16Text && it->faceName == face && !it->standard) return it->objectNumber;
    const FontMetrics line = metrics_;
    auto base = std::find_if(fonts_.begin(), fonts_.end(), [&](const PdfFont &font) {
        return font.textKind == kDoubleByteText && font.faceName == face && !font.standard;
    });
    PdfFont copy;
    if (base != fonts_.end()) {
        copy = *base;
    } else {
        const int32_t before = objectCount();
        const int32_t loaded = loadFontMetrics(dc, face, false);
        if (loaded < 0 || objectCount() == before) {
            metrics_ = line;
            return 0;
        }
        copy = addDoubleByteEntry(face, false);
    }
    metrics_ = line;
    return addUtf16Entry(copy, kUtf16Text);
}

int32_t PdfDocument::findFont(const std::string &face, int32_t textKind) {
    if (const int32_t index = lastEmbeddedFace(face); index >= 0) {
        makeFaceCurrent(index);
        currentFace_ = face;
        return faces_[static_cast<size_t>(index)].subsets.front().objectNumber;
    }
    faceEmbedded_ = false;
    for (const PdfFont &font : fonts_) {
        if (font.textKind != textKind || font.faceName != face || !servesStyle(font)) continue;
        metrics_ = font.metrics;
        currentKind_ = textKind;
        currentFace_ = face;
        return font.objectNumber;
    }
    return 0;
}

int32_t PdfDocument::setFont(win::HDC__ *dc, const char *face, int32_t size, int32_t italic, int32_t bold,
                             int32_t width, int32_t angle, int32_t pitchAndFamily, int32_t charSet,
                             bool naturalWidth) {
    naturalWidth_ = naturalWidth;
    std::string name = substitutedFace(
        dc, foldFaceName(std::string_view(face ? face : "").substr(0, kMaxFaceName)), pitchAndFamily, charSet);
    // Every face after "*" is embedded, and every vertical face: readers
    // differ in the vertical forms a non-embedded face's vertical CMap
    // reaches, the embedded face carries the forms the page shows. A face
    // that cannot be embedded is written as a CID font and the caller hears
    // of it.
    const bool embed = embedEveryFace_ || name.starts_with('@');
    const int32_t previousEmbedStyle = embedStyle_;
    embedStyle_ = selectionStyle(bold, italic);
    int32_t refused = 0;
    if (embed && !standardFontEncoding(name) && !isRegisteredFace(name)) {
        if (!isRefusedFace(name) && registerEmbeddedFace(dc, name.c_str()) != 0) refusedFaces_.push_back(name);
        if (isRefusedFace(name)) refused = -1;
    }
    // Without a request for embedding the face decides: a face that cannot
    // be embedded this way stays a CID font, and nobody asked, so nobody
    // hears of it.
    const FaceWriting writing = embed || standardFontEncoding(name) || name.empty() ? FaceWriting::Cid
                                                                                    : writingOf(dc, name);
    if (writing == FaceWriting::Embedded && !isRegisteredFace(name) && !isRefusedFace(name) &&
        registerEmbeddedFace(dc, name.c_str()) != 0)
        refusedFaces_.push_back(name);
    if (isRegisteredFace(name)) registerStyledFace(dc, name, embedStyle_);
    const int32_t previousStyle = selectStyle_;
    selectStyle_ = writing == FaceWriting::Standard ? selectionStyle(bold, italic) : -1;
    textDc_ = dc;
    if (name == currentFace_ && size == fontSize_ && italic == fontItalic_ && bold == fontBold_ &&
        width == fontWidth_ && angle == fontAngle_)
        return refused;
    standardFont_.clear();
    const int32_t previousVertical = vertical_;
    const FontMetrics previousMetrics = metrics_;
    vertical_ = name.starts_with('@') ? 1 : 0;
    int32_t number = 0;
    for (int attempt = 0; attempt < 2 && number == 0; ++attempt) {
        number = findFont(name, kDoubleByteText);
        if (number) break;
        const int32_t before = objectCount();
        if (selectStyle_ >= 0) {
            FaceMeasure measure;
            if (measureFace(dc, name.c_str(), measure) == 0)
                standardFont_ = standardFontFor(measure.selectedFace, selectStyle_);
        }
        const int32_t result = loadFontMetrics(dc, name, false);
        const bool standardStandIn = !standardFont_.empty();
        standardFont_.clear();
        if (result >= 0) {
            if (objectCount() == before) break; // nothing could be written
            number = addDoubleByteEntry(name, standardStandIn).objectNumber;
            currentKind_ = kDoubleByteText;
            break;
        }
        name = result == -1 ? kLatinFallbackFace : kJapaneseFallbackFace;
        selectStyle_ = -1;
    }
    if (number == 0) {
        // Neither the face nor its fallback gave a font: the previous font
        // stays selected and the caller hears of the failure.
        vertical_ = previousVertical;
        metrics_ = previousMetrics;
        selectStyle_ = previousStyle;
        embedStyle_ = previousEmbedStyle;
        return -1;
    }
    const PdfFont *selected = fontByNumber(number);
    styleBuiltIn_ = faceEmbedded_ ? faces_[static_cast<size_t>(currentFaceIndex_)].builtInStyle
                    : selected && selected->style > 0 ? selected->style
                                                      : 0;
    currentFace_ = name;
    fontSize_ = size;
    writeFontSelection(number, emittedSize());
    fontItalic_ = italic;
    fontBold_ = bold;
    fontWidth_ = width;
    fontAngle_ = angle;
    return refused;
}

int32_t PdfDocument::useCurrentFontA() {
    int32_t candidate = 0;
    if (const int32_t index = lastEmbeddedFace(currentFace_); index >= 0) {
        // An embedded face counts as UTF-16 text, so its first subset is
        // selected again before each double-byte character.
        makeFaceCurrent(index);
        candidate = faces_[static_cast<size_t>(index)].subsets.front().objectNumber;
    } else {
        const PdfFont *font = nullptr;
        for (const PdfFont &entry : fonts_) {
            if (entry.textKind == kDoubleByteText && entry.faceName == currentFace_ && servesStyle(entry)) {
                font = &entry;
                break;
            }
        }
        if (!font) return 0;
        metrics_ = font->metrics;
        candidate = font->objectNumber;
    }
    const int32_t size = emittedSize();
    if (currentKind_ == kDoubleByteText && candidate == currentFont_ && size == lastEmittedSize_) return 0;
    writeFontSelection(candidate, size);
    currentKind_ = kDoubleByteText;
    return 0;
}

// The UTF-16 entries of a CID face are Type0 fonts over the face's own CID
// font; a standard font serves UTF-16 text itself, through WinAnsi codes.
int32_t PdfDocument::addUtf16Entry(const PdfFont &base, int32_t textKind) {
    PdfFont entry = base;
    entry.textKind = textKind;
    if (!base.standard) {
        if (base.descendant <= 0) return 0;
        const int32_t number = newObject();
        if (number < 0) return 0;
        char text[160];
        std::snprintf(text, sizeof text, "\r\n/DescendantFonts [%d 0 R]\r\n", base.descendant);
        objects_.back().append("<<\r\n/BaseFont /" + fontNameText(base.postScriptName) + text);
        openFontMaps(number, CodeSpace::Ucs2);
        entry.objectNumber = number;
    }
    fonts_.push_back(entry);
    return entry.objectNumber;
}

int32_t PdfDocument::useCurrentFontW(int32_t textKind) {
    int32_t candidate = 0;
    if (const int32_t index = lastEmbeddedFace(currentFace_); index >= 0) {
        makeFaceCurrent(index);
        candidate = faces_[static_cast<size_t>(index)].subsets.front().objectNumber;
        textKind = kUtf16Text;
    }
    for (auto it = fonts_.rbegin(); !candidate && it != fonts_.rend(); ++it) {
        if (it->textKind == textKind && it->faceName == currentFace_ && servesStyle(*it)) {
            candidate = it->objectNumber;
            metrics_ = it->metrics;
            break;
        }
    }
    if (!candidate) {
        auto base = std::find_if(fonts_.begin(), fonts_.end(), [&](const PdfFont &font) {
            return font.textKind == kDoubleByteText && font.faceName == currentFace_ && servesStyle(font);
        });
        if (base == fonts_.end()) return 0;
        const PdfFont copy = *base;
        candidate = addUtf16Entry(copy, textKind);
        if (!candidate) return 0;
        metrics_ = copy.metrics;
    }
    const int32_t size = emittedSize();
    if (currentKind_ == textKind && candidate == currentFont_ && size == lastEmittedSize_) return 0;
    writeFontSelection(candidate, size);
    currentKind_ = textKind;
    return 0;
}

void PdfDocument::noteCidShown(int32_t cid, char16_t unit) {
    const PdfFont *font = fontByNumber(currentFont_);
    if (cid <= 0 || vertical_ || !font || font->standard) return;
    for (CidFontWidths &open : cidFonts_) {
        if (open.object != font->descendant) continue;
        if (!open.widths.contains(cid))
            open.widths.emplace(cid,
                                measureAdvances(textDc_, font->faceName.c_str(), std::u16string(1, unit))[0]);
        return;
    }
}

void PdfDocument::openFontMaps(int32_t object, CodeSpace space) {
    OpenFontMaps open;
    open.object = object;
    open.space = space;
    open.vertical = space != CodeSpace::SingleByte && vertical_;
    fontMaps_.push_back(std::move(open));
}

void PdfDocument::noteCodeShown(uint32_t code, int32_t cid, std::u16string_view text) {
    for (OpenFontMaps &open : fontMaps_) {
        if (open.object != currentFont_) continue;
        if (!open.codes.contains(code)) open.codes.emplace(code, ShownCode{cid, std::u16string(text)});
        break;
    }
    if (cid > 0 && text.size() == 1) noteCidShown(cid, text.front());
}

// Each open entry gets its encoding (CID entries) and ToUnicode map as new
// objects, and is closed.
void PdfDocument::writeFontMaps() {
    for (const OpenFontMaps &open : fontMaps_) {
        const bool cid = open.space != CodeSpace::SingleByte;
        const int32_t encoding = cid ? newObject() : 0;
        if (encoding > 0)
            writeMapStream(*objectAt(encoding), encoding, encodingEntries(encoding, open),
                           encodingCMap(open.space, open.vertical, open.codes));
        const int32_t map = newObject();
        if (map > 0) writeToUnicodeMap(*objectAt(map), map, toUnicodeCMap(open.space, open.codes));
        PdfObject *font = objectAt(open.object);
        if (!font) continue;
        char text[96];
        if (cid) {
            if (encoding > 0) std::snprintf(text, sizeof text, "/Encoding %d 0 R\r\n", encoding);
            else std::snprintf(text, sizeof text, "/Encoding /%s\r\n", encodingName(open.space, open.vertical));
            font->append(text);
        }
        if (map > 0) {
            std::snprintf(text, sizeof text, "/ToUnicode %d 0 R\r\n", map);
            font->append(text);
        }
        font->append(cid ? "/Subtype /Type0\r\n/Type /Font\r\n>>\r\n" : ">>\r\n");
        font->close();
    }
    fontMaps_.clear();
}

// The dictionary entries of an embedded encoding CMap, its collection's
// strings encrypted as the CID font's are.
std::string PdfDocument::encodingEntries(int32_t number, const OpenFontMaps &open) const {
    return std::string("/Type /CMap\r\n/CMapName /") + encodingName(open.space, open.vertical) + "\r\n" +
           japan1SystemInfo(number) + (open.vertical ? "/WMode 1\r\n" : "/WMode 0\r\n");
}

// The /CIDSystemInfo entry of the Adobe-Japan1 collection, its strings
// encrypted as object `number`'s are.
std::string PdfDocument::japan1SystemInfo(int32_t number) const {
    std::string entry = "/CIDSystemInfo <<\r\n";
    if (encryptionOn_) {
        std::string ordering = "Japan1", registry = "Adobe";
        encryptBytes(number, ordering);
        encryptBytes(number, registry);
        entry += "/Ordering <" + hexEncode(ordering) + ">\r\n/Registry <" + hexEncode(registry) + ">\r\n";
    } else {
        entry += "/Ordering (Japan1)\r\n/Registry (Adobe)\r\n";
    }
    return entry + "/Supplement 4\r\n>>\r\n";
}

void PdfDocument::writeCidWidths() {
    for (const CidFontWidths &open : cidFonts_) {
        PdfObject *cidFont = objectAt(open.object);
        if (!cidFont) continue;
        // CIDs of the default width need no entry.
        std::vector<std::pair<int32_t, int32_t>> widths;
        for (const auto &entry : open.widths)
            if (entry.second != kDefaultCidWidth) widths.push_back(entry);
        cidFont->append("/W");
        cidFont->append(cidWidthArray(widths));
        cidFont->append("\r\n>>\r\n");
        cidFont->close();
    }
    cidFonts_.clear();
}

void PdfDocument::getFontMetrics(int32_t *ascent, int32_t *descent, int32_t *internalLeading,
                                 int32_t *typoAscender) const {
    if (ascent) *ascent = metrics_.ascent;
    if (descent) *descent = metrics_.descent;
    if (internalLeading) *internalLeading = metrics_.internalLeading;
    if (typoAscender) *typoAscender = metrics_.typoAscender;
}

} // namespace pdf
