// The PDF file under construction: numbered objects, pages, page tree,
// document settings and the drawing state of the current page. Reached from
// the rest of the engine only through pdf_facade.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "pdf/pdf_dib.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_font_maps.h"
#include "pdf/pdf_format.h"
#include "pdf/pdf_security.h"
#include "pdf/pdf_truetype.h"

namespace pdf {

// One numbered object: its text (and stream data), from "N 0 obj" to "endobj".
struct PdfObject {
    std::string bytes;

    void append(std::string_view text) { bytes.append(text); }
    void close() { bytes.append("endobj\r\n\r\n"); }
};

// Adding to a list reports -1 when memory runs out, 0 otherwise.
struct PdfPage {
    std::string dictionary;
    int32_t width = 0, height = 0;
    int32_t further[4] = {0, 0, 0, 0};
    std::u16string title;
    std::vector<int32_t> contents;
    std::vector<int32_t> fonts;
    std::vector<int32_t> images;
    std::vector<int32_t> patternKinds;
    std::vector<int32_t> patternNumbers;

    int32_t addContent(int32_t number);
    int32_t addFont(int32_t number);
    int32_t addImage(int32_t number);
    int32_t addPattern(int32_t kind, int32_t number);
    void setTitle(std::u16string_view text);
    void buildDictionary();
};

struct PdfPageTree {
    std::string text;
    std::vector<int32_t> kids;

    int32_t addKid(int32_t number);
    void buildText();
};

struct PdfColor {
    int32_t r = -1, g = -1, b = -1;
};

// One image XObject written, keyed by its name and raster operation.
struct PdfImageEntry {
    std::string name;
    uint32_t rop = 0;
    int32_t objectNumber = 0;
};

class PdfDocument {
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // ---- document, objects and file layout ----
    int32_t setProperty(int32_t code, const char *text);
    int32_t setPageGeometry(int32_t width, int32_t height, int32_t marginLeft, int32_t marginTop,
                            int32_t areaWidth, int32_t areaHeight);
    int32_t setPageTitle(const char16_t *title);
    int32_t startDocument(const char *title);
    int32_t newPage();
    int32_t endPage();
    int32_t finishDocument();
    int32_t writeFile(uint8_t *buffer) const;
    // The same file handed to `put` piece by piece, in order; false as soon
    // as `put` is.
    bool writePieces(const std::function<bool(const uint8_t *, size_t)> &put) const;
    void clearDocument();
    int32_t newObject();
    void setResolution(int32_t dpi) { resolution_ = dpi; }
    void setFontSizeMode(int32_t mode) { fontSizeMode_ = mode; }

    // ---- page content, paths and graphics state ----
    int32_t beginPageContent();
    int32_t endPageContent();
    void appendContent(std::string_view text);
    void appendContentBytes(const uint8_t *bytes, int32_t count);
    void appendPath(std::string_view text) { path_.append(text); }
    void clearPath() { path_.clear(); }
    int32_t moveTo(int32_t x, int32_t y);
    int32_t lineTo(int32_t x, int32_t y);
    // Coordinates in device units, hundredths and thousandths of them.
    int32_t rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t rectangle100(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t rectangle1000(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t arc(int32_t kind, int32_t continueFlag, int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t startX, int32_t startY, int32_t endX, int32_t endY);
    int32_t polygon(const int32_t *points, int32_t count);
    int32_t polyline(const int32_t *points, int32_t count);
    int32_t polyBezier(const int32_t *points, int32_t count);
    int32_t polyBezierTo(const int32_t *points, int32_t count);
    int32_t paintPath();
    int32_t strokePath();
    // Drawing between these is cut at the box (device units): the state is
    // saved with the clip and restored at its end, where the caches take
    // back what they held at its start. A second beginClip ends the first.
    int32_t beginClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t endClip();
    int32_t setLineWidth(int32_t width);
    int32_t setDashStyle(int32_t style);
    int32_t setLineCap(int32_t cap);
    int32_t setLineJoin(int32_t join);
    int32_t setPenColor(uint32_t colour);
    int32_t setBrushColor(uint32_t colour);
    int32_t setStrokeColor(uint32_t colour);
    int32_t setFillColor(uint32_t colour);
    int32_t setTextColor(uint32_t colour);
    int32_t setBackgroundColor(uint32_t colour);
    int32_t setBackgroundMode(int32_t mode);
    int32_t setArcDirection(int32_t direction);
    int32_t setFillKind(int32_t fillCode);
    int32_t getFillKind() const { return fillKind_; }
    void writeFillColor(int32_t r, int32_t g, int32_t b, bool useCache);
    void writeStrokeColor(int32_t r, int32_t g, int32_t b);
    std::string writeDash() const;
    void usePattern(int32_t kind);
    int32_t makeHatchPattern(int32_t kind);
    void resetGraphicsCache();

    void formatDeviceY(int32_t y, char *out) const;
    void formatDeviceY100(int32_t y, char *out) const;
    void formatDeviceY1000(int32_t y, char *out) const;

    // ---- images ----
    int32_t drawNamedImage(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                           const DibInfoHeader *header, const DibColour *colourTable, const void *bits,
                           uint32_t rop);
    int32_t drawImage(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                      const DibInfoHeader *header, const DibColour *colourTable, const void *bits,
                      uint32_t rop);
    // A 24-bit bitmap with a soft mask of one byte a pixel (0 transparent,
    // 255 opaque) in the bitmap's own row order; results as drawNamedImage.
    int32_t drawMaskedImage(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                            const DibInfoHeader *header, const void *bits, const uint8_t *mask, uint32_t rop);
    int32_t findImage(std::string_view name, uint32_t rop) const;
    int32_t addImage(std::string_view name, int32_t width, int32_t height, int32_t bitsPerPixel,
                     int32_t byteCount, const uint8_t *samples, uint32_t rop);
    int32_t writeImageObject(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t byteCount,
                             const uint8_t *samples, uint32_t rop);
    int32_t placeImage(int32_t number, int32_t x, int32_t y, int32_t width, int32_t height);
    // The object number written, or -1.
    int32_t writeSampleObject(int32_t width, int32_t height, bool grey, int32_t byteCount,
                              const uint8_t *samples, uint32_t rop, int32_t softMask);
    int32_t lastImage() const { return lastImage_; }

    // ---- fonts ----
    int32_t setFont(win::HDC__ *dc, const char *face, int32_t size, int32_t italic, int32_t bold, int32_t width,
                    int32_t angle, int32_t pitchAndFamily = 0, int32_t charSet = 1, bool naturalWidth = false);
    int32_t useCurrentFontA();
    int32_t useCurrentFontW(int32_t textKind = kUtf16Text);
    int32_t registerEmbeddedFace(win::HDC__ *dc, const char *face);
    int32_t isFontEmbedded() const { return faceEmbedded_ ? 1 : 0; }
    void getFontMetrics(int32_t *ascent, int32_t *descent, int32_t *internalLeading,
                        int32_t *typoAscender) const;
    int32_t loadFontMetrics(win::HDC__ *dc, const std::string &face, bool registerOnly);
    int32_t findFont(const std::string &face, int32_t textKind);
    bool isRegisteredFace(std::string_view face) const;
    int32_t writeBase14Font(const std::string &face);
    int32_t currentFont() const { return currentFont_; }
    int32_t faceCount() const { return static_cast<int32_t>(faces_.size()); }
    const EmbeddedFace &face(int32_t index) const { return faces_[static_cast<size_t>(index)]; }
    std::string_view currentFace() const { return currentFace_; }
    const FontMetrics &currentMetrics() const { return metrics_; }

    // ---- text ----
    int32_t showCharA(int32_t x, int32_t y, const char *bytes, int32_t count, int16_t *result);
    int32_t showCharW(int32_t x, int32_t y, const char16_t *units, int32_t count, int16_t *result);
    int32_t drawTextRun(win::HDC__ *dc, int32_t x, int32_t y, const char *text, int32_t length);
    int32_t setTextOutline(int32_t on) {
        textOutline_ = on ? 1 : 0;
        return 0;
    }
    // One character's text objects; `advance` is its glyph's advance per
    // 1000 em, 0 for the usual width of its type.
    int32_t showText(int32_t x, int32_t y, std::string_view operand, int32_t charType, char16_t ch,
                     int32_t advance = 0);

    // Read-only views for the tests and the later writers.
    int32_t objectCount() const { return static_cast<int32_t>(objects_.size()); }
    const PdfObject &object(int32_t number) const { return objects_[number - 1]; }
    int32_t pageCount() const { return static_cast<int32_t>(pages_.size()); }
    const PdfPage &page(int32_t index) const { return pages_[index]; }
    std::string_view content() const { return content_; }
    std::string_view path() const { return path_; }
    bool started() const { return started_ != 0; }
    // The document was finished whole: its file can be written.
    bool finished() const { return finished_; }
    bool encrypted() const { return encryptionOn_ != 0; }
    const PdfSecurity &security() const { return security_; }
    bool contentOpen() const { return !content_.empty(); }

private:
    std::string fileTail(size_t xref) const;
    size_t objectsEnd() const;
    enum class RectangleUnit { Unit, Hundredth, Thousandth };
    // The one writer behind rectangle, rectangle100 and rectangle1000.
    int32_t rectangleIn(RectangleUnit unit, int32_t left, int32_t top, int32_t right, int32_t bottom);
    PdfObject *objectAt(int32_t number);
    std::string textString(std::u16string_view units, int32_t objectNumber, bool lowercase) const;
    void appendPoint(const char *format, int32_t x, int32_t y);
    void appendPathPoint(const char *format, double x, double y);
    void setupEncryption();
    void encryptBytes(int32_t objectNumber, std::string &bytes) const;
    void registerPendingFaces();
    void registerStyledFace(win::HDC__ *dc, const std::string &name, int32_t style);
    int32_t addEmbeddedFace(const std::string &name, std::shared_ptr<const FaceSource> source,
                            const FaceMeasure &measure, int32_t style);
    void writeEmbeddedFonts();
    void writeSubsetObjects(const EmbeddedFace &face, const TrueTypeSubset &subset);
    // A CMap as the stream object `number` (its dictionary's own entries
    // first), packed and encrypted as the document's other streams.
    void writeMapStream(PdfObject &map, int32_t number, const std::string &entries, const std::string &text);
    void writeToUnicodeMap(PdfObject &map, int32_t number, const std::string &text) {
        writeMapStream(map, number, std::string(), text);
    }
    void writeVerticalSubsetObjects(const EmbeddedFace &face, const TrueTypeSubset &subset,
                                    const SubsetFont &font);
    int32_t subsetObjectCount(const EmbeddedFace &face) const;
    int32_t lastEmbeddedFace(std::string_view name) const;
    bool isRefusedFace(std::string_view name) const;
    void makeFaceCurrent(int32_t index);
    int32_t showEmbeddedChar(int32_t x, int32_t y, char16_t unit, char16_t partner, int32_t charType,
                             char16_t ch, int16_t handedBack, int16_t *result);
    // The face the page's text output draws a character of the current face
    // with, as the platform reports it; empty when none has it.
    struct CharFace {
        bool own = false; // the current face's own selected face
        std::string face;
    };
    CharFace charFace(char32_t c);
    FaceWriting writingOf(win::HDC__ *dc, const std::string &face);
    // The installed face the platform draws a name with under the logical
    // font's pitch and family and character set, when they choose another
    // face than the writer's own measuring would; else the name itself.
    std::string substitutedFace(win::HDC__ *dc, const std::string &face, int32_t pitchAndFamily,
                                int32_t charSet);
    // A character the current font cannot show, shown in a subset of the
    // face the page's text output draws it with, on the current face's line
    // and size; handed back when no face has it.
    int32_t showElsewhere(int32_t x, int32_t y, char16_t unit, char16_t partner, int32_t charType,
                          int16_t handedBack, int16_t *result);
    bool boldByStroke() const;
    bool servesStyle(const PdfFont &font) const;
    bool slantedByMatrix() const;
    int32_t convertAndPlace(const char *name, int32_t x, int32_t y, int32_t width, int32_t height,
                            const DibInfoHeader *header, const DibColour *colourTable, const void *bits,
                            uint32_t rop);
    // Resources named by content written while no page is open go to the
    // next page.
    void useImageResource(int32_t number);
    void useFontResource(int32_t number);
    int32_t emittedSize() const;
    struct CellMetrics {
        double em = 0, ascent = 0, descent = 0; // device units
    };
    CellMetrics cellMetrics() const;
    bool emboldened() const;
    double horizontalScale() const;
    std::string textMatrix(int32_t x, int32_t y, bool turned, int32_t advance) const;
    void writeFontSelection(int32_t number, int32_t size);
    const PdfFont *fontByNumber(int32_t number) const;
    void writeCidFonts(const FaceMeasure &measure, const std::string &postScriptName,
                       const std::vector<std::pair<int32_t, int32_t>> &widths);
    // The current CID font shows `cid` with the character `unit`: its width
    // joins the font's width array.
    void noteCidShown(int32_t cid, char16_t unit);
    void writeCidWidths();
    // The current font entry shows `code` (with `cid` for a CID entry) for
    // the characters `text`: the code joins the entry's CMaps.
    void noteCodeShown(uint32_t code, int32_t cid, std::u16string_view text);
    void openFontMaps(int32_t object, CodeSpace space);
    void writeFontMaps();
    int32_t addUtf16Entry(const PdfFont &base, int32_t textKind);
    const PdfFont &addDoubleByteEntry(const std::string &face, bool standardStandIn);
    // The UTF-16 entry of a face written as a non-embedded CID font, made
    // (with the face's CID font objects) on first use; the current metrics
    // stay. 0 when the face cannot be written so.
    int32_t cidFaceUtf16Entry(win::HDC__ *dc, const std::string &face);
    // A character of another face that writes its own text as a CID font,
    // shown through that font on the current face's line and size.
    int32_t showInCidFont(int32_t x, int32_t y, const std::string &face, char16_t unit, int32_t charType);

    // Page geometry in points; y coordinates are measured from the height.
    // The engine sets it from the form; A4 portrait until then.
    int32_t pageWidth_ = 595, pageHeight_ = 842;
    int32_t pageFurther_[4] = {0, 0, 0, 0};

    char ownerPassword_[kPasswordFieldSize] = {};
    char userPassword_[kPasswordFieldSize] = {};
    char author_[kInfoFieldSize] = {};
    char creator_[kInfoFieldSize] = {};
    char producer_[kInfoFieldSize] = {};
    char title_[kInfoFieldSize] = {};
    char subject_[kInfoFieldSize] = {};
    char keywords_[kInfoFieldSize] = {};
    char trapped_[kInfoFieldSize] = {};

    int32_t permissions_ = 0;
    int32_t securityRevision_ = 3;
    int32_t allowPrint_ = 1, allowModify_ = 1, allowCopy_ = 1, allowAnnotations_ = 1;
    int32_t fontDc_ = 0;
    int32_t encryptionOn_ = 0;
    int32_t encryptObject_ = 0;
    PdfSecurity security_;

    // Graphics state and its caches.
    int32_t lineWidthCache_ = 1;
    int32_t penStyleCache_ = 0;
    int32_t capCache_ = -1, joinCache_ = -1;
    int32_t fillKind_ = 0;
    PdfColor pen_;
    PdfColor background_{255, 255, 255};
    PdfColor fillCache_;
    PdfColor strokeCache_;
    PdfColor text_{0, 0, 0};
    PdfColor stroke_;
    int32_t backgroundMode_ = 2;
    // The caches when the open clip saved the state.
    struct SavedCaches {
        int32_t lineWidth, penStyle, cap, join;
        PdfColor fill, stroke;
        int32_t font, fontSize;
    };
    std::optional<SavedCaches> clipSaved_;

    // Font selection values.
    int32_t fontSize_ = 100, fontItalic_ = 0, fontBold_ = 0, fontWidth_ = 100, fontAngle_ = 0;
    bool naturalWidth_ = false; // the selection keeps the face's own width in font-size mode 1
    std::string currentFace_;
    int32_t vertical_ = 0;
    int32_t currentFont_ = -1;
    int32_t currentKind_ = -1;
    int32_t lastEmittedSize_ = 0;
    bool faceEmbedded_ = false;
    FontMetrics metrics_;
    std::string lastPostScriptName_;
    std::vector<PdfFont> fonts_;
    // A Japanese CID font stays open until the document's end, when it gets
    // the widths of its face's single-byte CIDs and of every CID it showed.
    struct CidFontWidths {
        int32_t object = 0;
        std::map<int32_t, int32_t> widths; // CID to its advance per 1000 em
    };
    std::vector<CidFontWidths> cidFonts_;
    // The font entries that get their CMaps at the document's end (every
    // entry but the Symbol and ZapfDingbats fonts, whose own encodings name
    // their glyphs): each stays open until then.
    struct OpenFontMaps {
        int32_t object = 0;
        CodeSpace space = CodeSpace::SingleByte;
        bool vertical = false;
        ShownCodes codes;
    };
    std::vector<OpenFontMaps> fontMaps_;
    std::string encodingEntries(int32_t number, const OpenFontMaps &open) const;
    std::string japan1SystemInfo(int32_t number) const;
    std::vector<int32_t> pendingFonts_;
    std::vector<EmbeddedFace> faces_;
    int32_t currentFaceIndex_ = -1;
    std::vector<std::string> refusedFaces_; // faces this document could not embed
    std::vector<std::string> pendingFaces_; // registered before the document started
    // The style of the standard font a face is written as (-1 for other
    // faces), for the selection being made and the one in place.
    int32_t selectStyle_ = -1;
    int32_t styleBuiltIn_ = 0;
    int32_t embedStyle_ = 0; // the selection's style, for the entries of embedded faces
    std::vector<std::pair<std::string, int32_t>> styledTried_;
    bool verticalFont_ = false; // the character goes through a font in vertical writing mode
    // Whether the line a character from another face is shown in has its
    // bold glyphs shifted (set only while such a character is shown).
    std::optional<bool> lineBoldShift_;
    std::string standardFont_;     // the standard font the face being loaded is written as
    win::HDC__ *textDc_ = nullptr; // the context the last selection measured on
    std::map<std::string, FaceWriting> writings_;
    std::map<std::pair<std::string, char32_t>, CharFace> charFaces_;
    std::map<std::tuple<std::string, int32_t, int32_t>, std::string> substitutes_;
    win::HDC__ *pendingFaceDc_ = nullptr;

    std::vector<PdfObject> objects_;
    int32_t currentContent_ = 0;
    int32_t currentPage_ = 0;
    std::vector<PdfPage> pages_;
    PdfPageTree pageTree_;

    std::string content_;
    std::string path_;
    std::string documentTitle_;
    bool hasDocumentTitle_ = false;
    int32_t arcDirection_ = 1;
    int32_t textOutline_ = 0;
    std::vector<int32_t> hatchKinds_;
    std::vector<int32_t> hatchNumbers_;
    std::vector<PdfImageEntry> images_;
    int32_t lastImage_ = 0;
    std::vector<int32_t> pendingImages_;
    bool pageOpen_ = false;
    int32_t resolution_ = 0;
    int32_t started_ = 0;
    bool finished_ = false;
    bool embedEveryFace_ = false;
    int32_t boldStrokeRule_ = 0;
    int32_t fontSizeMode_ = 0;
};

} // namespace pdf
