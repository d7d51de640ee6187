// Document settings, numbered objects, pages, page tree, outlines and the
// byte layout of the finished file.
#include "pdf/pdf_document.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "pdf/pdf_text_string.h"
#include "platform/win_kernel.h"

namespace pdf {
namespace {

// Builds short pieces only: the result is cut at 159 characters, since snprintf returns the length
// it wanted rather than the length it wrote. An encoding error gives a negative count, which the
// clamp turns into an empty string. Text of open length is joined with append instead.
template <class... Args> std::string format(const char *pattern, Args... args) {
    char text[160];
    int n = std::snprintf(text, sizeof text, pattern, args...);
    return std::string(text, static_cast<size_t>(std::clamp(n, 0, int(sizeof text) - 1)));
}

// Bounded copy into a fixed settings field; the field always stays terminated.
void copyField(char *field, size_t fieldSize, const char *text) {
    // One byte is kept back for the terminator, so longer text is cut to fieldSize - 1 bytes. A
    // null text empties the field.
    size_t length = text ? strnlen(text, fieldSize - 1) : 0;
    std::memcpy(field, text ? text : "", length);
    field[length] = 0;
}

// A new password leaves nothing of the one it replaces.
void copyPassword(char *field, size_t fieldSize, const char *text) {
    // The copy overwrites only as many bytes as the new text has, so the whole field is zeroed
    // first; otherwise the end of a longer old password would stay behind the terminator.
    win::SecureZeroMemory(field, fieldSize);
    copyField(field, fieldSize, text);
}

// Null or text without leading digits gives 0, and reading stops at the first character that is no
// digit: "12x" gives 12.
int32_t parseDecimal(const char *text) {
    return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
}

// A number already listed counts as success, so callers can register a resource at each use. The
// list keeps the order of first use.
int32_t addUnique(std::vector<int32_t> &list, int32_t number) {
    if (std::find(list.begin(), list.end(), number) != list.end()) return 0;
    try {
        list.push_back(number);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

std::string nameObject(std::string_view text) { return "/" + escapeName(text); }

} // namespace

// ---- PdfPage and PdfPageTree ----

int32_t PdfPage::addContent(int32_t number) {
    // Unlike fonts and images, content streams are not checked for duplicates. Their order
    // matters, because a viewer runs the streams of /Contents one after the other.
    try {
        contents.push_back(number);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

int32_t PdfPage::addFont(int32_t number) { return addUnique(fonts, number); }
int32_t PdfPage::addImage(int32_t number) { return addUnique(images, number); }

// The kind is the key: once a page has a pattern of that kind, a later call with another object
// number changes nothing.
int32_t PdfPage::addPattern(int32_t kind, int32_t number) {
    if (std::find(patternKinds.begin(), patternKinds.end(), kind) != patternKinds.end()) return 0;
    try {
        // Both lists are read by the same index. Reserving room in both before either grows means
        // the two push_backs below cannot throw, so the lists never differ in length.
        patternKinds.reserve(patternKinds.size() + 1);
        patternNumbers.reserve(patternNumbers.size() + 1);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    patternKinds.push_back(kind);
    patternNumbers.push_back(number);
    return 0;
}

void PdfPage::setTitle(std::u16string_view text) { title.assign(text); }

// Rebuilds the text from the page's lists, so content and resources must be registered before
// endPage calls this. Empty resource groups are left out.
void PdfPage::buildDictionary() {
    std::string &d = dictionary;
    d = "<<\r\n/Contents [";
    for (int32_t number : contents) d += format(" %d 0 R", number);
    d += format(" ]\r\n/MediaBox [ 0 0 %d %d ]\r\n", width, height);
    d += format("/CropBox [ %d %d %d %d ]\r\n", 0, 0, width, height);
    // The literal 4 and 6 are the page tree and the pattern colour space, and must stay in step
    // with kPagesObject and kPatternColorSpaceObject.
    d += "/Parent 4 0 R\r\n/Resources <<\r\n/ColorSpace << /Cs5 6 0 R >>\r\n";
    if (!patternKinds.empty()) {
        d += "/Pattern <<\r\n";
        for (size_t i = 0; i < patternKinds.size(); ++i)
            d += format("/P%d %d 0 R\r\n", patternKinds[i], patternNumbers[i]);
        d += ">>\r\n";
    }
    if (!fonts.empty()) {
        d += "/Font <<\r\n";
        // A font's resource name carries its object number, so font object 12 becomes "/F12 12 0
        // R". Content that selects a font has to use the same name; images follow the same scheme
        // with /Im.
        for (int32_t number : fonts) d += format("/F%d %d 0 R\r\n", number, number);
        d += ">>\r\n";
    }
    d += "/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\r\n";
    if (!images.empty()) {
        d += "/XObject <<\r\n";
        for (int32_t number : images) d += format("/Im%d %d 0 R\r\n", number, number);
        d += ">>\r\n";
    }
    d += ">>\r\n/Type /Page\r\n>>\r\n";
}

int32_t PdfPageTree::addKid(int32_t number) {
    try {
        kids.push_back(number);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

void PdfPageTree::buildText() {
    text = format("<<\r\n/Count %d\r\n/Kids [", static_cast<int32_t>(kids.size()));
    for (int32_t number : kids) text += format(" %d 0 R", number);
    text += " ]\r\n/Type /Pages\r\n>>\r\n";
}

// ---- PdfDocument ----

PdfDocument::PdfDocument() {
    copyField(producer_, sizeof producer_, kDefaultProducer);
    resetGraphicsCache();
}

// The settings outlive clearDocument, so the passwords and the derived keys are wiped separately
// here.
PdfDocument::~PdfDocument() {
    clearDocument();
    win::SecureZeroMemory(ownerPassword_, sizeof ownerPassword_);
    win::SecureZeroMemory(userPassword_, sizeof userPassword_);
    security_.wipe();
}

// Object numbers start at 1 while the vector starts at 0; a number outside the list gives null.
// The pointer is good only until the next newObject, which may move the whole vector.
PdfObject *PdfDocument::objectAt(int32_t number) {
    if (number < 1 || number > objectCount()) return nullptr;
    return &objects_[static_cast<size_t>(number - 1)];
}

// A number is simply the object's position plus one, so objects are never removed or reordered
// once handed out. The caller appends the body and calls close.
int32_t PdfDocument::newObject() {
    int32_t number = objectCount() + 1;
    try {
        objects_.emplace_back();
        objects_.back().bytes = format("%d 0 obj\r\n", number);
    } catch (const std::bad_alloc &) {
        // If the entry was added but its opening text could not be stored, the entry goes again,
        // so that the next call gets the same number.
        if (objectCount() == number) objects_.pop_back();
        return -1;
    }
    return number;
}

// Codes not listed are ignored and still return 0. Passwords, revision and permissions are read by
// startDocument and have no effect on a document already running, while the Info strings are read
// again by finishDocument.
int32_t PdfDocument::setProperty(int32_t code, const char *text) {
    switch (code) {
    case 20: copyPassword(ownerPassword_, sizeof ownerPassword_, text); break;
    case 21: copyPassword(userPassword_, sizeof userPassword_, text); break;
    case 22: copyField(author_, sizeof author_, text); break;
    case 23: copyField(creator_, sizeof creator_, text); break;
    case 24: copyField(title_, sizeof title_, text); break;
    case 25: copyField(subject_, sizeof subject_, text); break;
    case 26: copyField(keywords_, sizeof keywords_, text); break;
    case 27: copyField(producer_, sizeof producer_, text); break;
    case 28: copyField(trapped_, sizeof trapped_, text); break;
    // The face is looked up on the context that code 30 stored, so code 30 has to come before code
    // 29.
    case 29: return registerEmbeddedFace(win::handleFromValue<win::HDC>(static_cast<uint32_t>(fontDc_)), text);
    case 30: fontDc_ = parseDecimal(text); break;
    // Any value but 2 selects revision 3, including null and unreadable text.
    case 41: securityRevision_ = parseDecimal(text) == 2 ? 2 : 3; break;
    case 42: allowPrint_ = parseDecimal(text) != 0; break;
    case 43: allowModify_ = parseDecimal(text) != 0; break;
    case 44: allowCopy_ = parseDecimal(text) != 0; break;
    case 45: allowAnnotations_ = parseDecimal(text) != 0; break;
    case 70: boldStrokeRule_ = parseDecimal(text); break;
    default: break;
    }
    return 0;
}

// The values serve the pages to come and also the latest page. They reach that page's MediaBox
// only before endPage, which writes its dictionary.
int32_t PdfDocument::setPageGeometry(int32_t width, int32_t height, int32_t marginLeft, int32_t marginTop,
                                     int32_t areaWidth, int32_t areaHeight) {
    pageWidth_ = width;
    pageHeight_ = height;
    pageFurther_[0] = marginLeft;
    pageFurther_[1] = marginTop;
    pageFurther_[2] = areaWidth;
    pageFurther_[3] = areaHeight;
    if (!pages_.empty()) {
        PdfPage &page = pages_.back();
        page.width = width;
        page.height = height;
        std::copy(std::begin(pageFurther_), std::end(pageFurther_), page.further);
    }
    return 0;
}

int32_t PdfDocument::setPageTitle(const char16_t *title) {
    if (pages_.empty()) return 0;
    // A u16string_view must not be built from null, so null becomes an empty title, and the page's
    // bookmark then gets no /Title.
    std::u16string_view text = title ? std::u16string_view(title) : std::u16string_view();
    pages_.back().setTitle(text);
    return 0;
}

// Drops what belongs to one document. Settings, page geometry and pendingFaces_ stay, because they
// are given before startDocument, which calls this first.
void PdfDocument::clearDocument() {
    documentTitle_.clear();
    hasDocumentTitle_ = false;
    path_.clear();
    path_.shrink_to_fit();
    content_.clear();
    content_.shrink_to_fit();
    objects_.clear();
    pages_.clear();
    hatchKinds_.clear();
    hatchNumbers_.clear();
    images_.clear();
    lastImage_ = 0;
    pendingImages_.clear();
    pageOpen_ = false;
    fonts_.clear();
    cidFonts_.clear();
    fontMaps_.clear();
    pendingFonts_.clear();
    faces_.clear();
    refusedFaces_.clear();
    currentFaceIndex_ = -1;
    faceEmbedded_ = false;
    pageTree_.kids.clear();
    pageTree_.text.clear();
    currentPage_ = 0;
    currentContent_ = 0;
    finished_ = false;
}

// Every key is computed from the settings of the moment the document starts.
void PdfDocument::setupEncryption() {
    // A number left from an earlier document would make the trailer point to an object that is no
    // encryption dictionary.
    encryptObject_ = 0;
    security_.wipe();
    // One password of the two is enough to turn encryption on; with both empty the file is written
    // plain.
    if (!*ownerPassword_ && !*userPassword_) {
        encryptionOn_ = 0;
        return;
    }
    encryptionOn_ = 1;
    PermissionSwitches allowed;
    allowed.print = allowPrint_ != 0;
    allowed.modify = allowModify_ != 0;
    allowed.copy = allowCopy_ != 0;
    allowed.annotations = allowAnnotations_ != 0;
    permissions_ = permissionWord(securityRevision_, allowed);
    // The order is fixed by the PDF key scheme: the file key is derived from the owner entry, the
    // permissions and the file ID, and the user entry from the file key.
    initSecurity(security_, securityRevision_, permissions_, ownerPassword_, userPassword_);
    makeFileId(security_, {author_, creator_, producer_, title_, subject_, keywords_});
    computeOwnerKey(security_);
    computeFileKey(security_);
    computeUserKey(security_);
    writeSecurityTexts(security_);
}

// Encrypts in place without changing the length. The object number is part of the key, so it must
// be that of the object the bytes are written to; the generation is 0, as in each "N 0 obj".
void PdfDocument::encryptBytes(int32_t objectNumber, std::string &bytes) const {
    if (!encryptionOn_ || bytes.empty()) return;
    auto *data = reinterpret_cast<uint8_t *>(bytes.data());
    encryptData(security_, objectNumber, 0, bytes.size(), data, data);
}

int32_t PdfDocument::startDocument(const char *title) {
    started_ = 1;
    clearDocument();
    setupEncryption();
    // The catalog, info, outlines and page tree are filled at the end; a
    // document without all of its first objects is none.
    for (int32_t i = 0; i < kPatternColorSpaceObject; ++i) {
        if (newObject() <= 0) {
            clearDocument();
            started_ = 0;
            return -1;
        }
    }
    // These two objects never change, so they are closed at once; the other reserved ones stay
    // open until finishDocument.
    PdfObject &resources = *objectAt(kPatternResourcesObject);
    resources.append("<< /ProcSet [/PDF] >>\r\n");
    resources.close();
    PdfObject &colourSpace = *objectAt(kPatternColorSpaceObject);
    colourSpace.append("[/Pattern /DeviceRGB]\r\n");
    colourSpace.close();
    // This title names the top bookmark only. The Info dictionary's /Title comes from property 24.
    if (title && *title) {
        documentTitle_ = title;
        hasDocumentTitle_ = true;
    }
    if (!embedEveryFace_) registerPendingFaces();
    return 0;
}

int32_t PdfDocument::newPage() {
    pages_.emplace_back();
    int32_t number = newObject();
    currentPage_ = number;
    // Kids and pages_ grow together, and finishDocument relies on it: kids[i] is the object number
    // of pages_[i].
    pageTree_.addKid(number);
    // A viewer starts each page with the default graphics state, so values cached from the
    // previous page would wrongly suppress operators this page needs.
    resetGraphicsCache();
    PdfPage &page = pages_.back();
    page.width = pageWidth_;
    page.height = pageHeight_;
    std::copy(std::begin(pageFurther_), std::end(pageFurther_), page.further);
    pageOpen_ = true;
    for (int32_t image : pendingImages_) page.addImage(image);
    pendingImages_.clear();
    for (int32_t font : pendingFonts_) page.addFont(font);
    pendingFonts_.clear();
    return 0;
}

// Call it once for each page, after its content is complete: it appends the dictionary to the
// page's object and closes it.
int32_t PdfDocument::endPage() {
    if (pages_.empty()) return 0;
    pageOpen_ = false;
    PdfPage &page = pages_.back();
    page.buildDictionary();
    if (PdfObject *object = objectAt(currentPage_)) {
        object->append(page.dictionary);
        object->close();
    }
    return 0;
}

// A text string for the Info dictionary or a bookmark. Info strings and
// encrypted titles are uppercase hex of the bytes; plain titles are lowercase
// "%04x" units, which is the same text in the other case.
std::string PdfDocument::textString(std::u16string_view units, int32_t objectNumber, bool lowercase) const {
    std::string bytes = utf16TextBytes(units);
    if (encryptionOn_) {
        // Encryption works on the raw bytes and must come before the hex encoding, since a viewer
        // decodes the hex first and decrypts after.
        encryptBytes(objectNumber, bytes);
        return hexEncode(bytes);
    }
    std::string hex = hexEncode(bytes);
    if (lowercase)
        for (char &c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

// Fills the reserved objects, then adds the outline items, font data and encryption dictionary.
// finished_ turns true only at the very end, so an early return of -1 leaves the document marked
// unfinished.
int32_t PdfDocument::finishDocument() {
    started_ = 0;
    finished_ = false;
    if (objectCount() < kPatternColorSpaceObject) return 0; // never started
    const bool hasPage = !pages_.empty();
    const int32_t firstPage = hasPage ? pageTree_.kids.front() : 0;
    const int32_t firstHeight = hasPage ? pages_.front().height : 0;
    const auto pageCount = static_cast<int32_t>(pages_.size());

    PdfObject &catalog = *objectAt(kCatalogObject);
    catalog.append("<<\r\n");
    if (hasPage) catalog.append(format("/OpenAction [ %d 0 R /Fit ]\r\n", firstPage));
    catalog.append("/Outlines 3 0 R\r\n/PageMode /UseNone\r\n/Pages 4 0 R\r\n/Type /Catalog\r\n>>\r\n");
    catalog.close();

    PdfObject &info = *objectAt(kInfoObject);
    info.append("<<\r\n");
    const std::pair<const char *, const char *> strings[] = {{"Title", title_},     {"Author", author_},
                                                             {"Subject", subject_}, {"Keywords", keywords_},
                                                             {"Creator", creator_}, {"Producer", producer_}};
    for (const auto &[key, value] : strings) {
        if (!*value) continue;
        info.append(format("/%s <", key));
        info.append(textString(toUtf16Text(value), kInfoObject, false));
        info.append(">\r\n");
    }
    win::SYSTEMTIME now{};
    win::GetLocalTime(&now);
    std::string date = format("D:%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                              now.wMinute, now.wSecond);
    // Encrypted bytes may include parentheses or backslashes, which would break a literal string,
    // so they go out as hex. Both dates share one text because they are equal and lie in the same
    // object, hence under the same key.
    if (encryptionOn_) {
        std::string sealed = date;
        encryptBytes(kInfoObject, sealed);
        std::string hex = hexEncode(sealed);
        info.append("/CreationDate <" + hex + ">\r\n/ModDate <" + hex + ">\r\n");
    } else {
        info.append("/CreationDate (" + date + ")\r\n/ModDate (" + date + ")\r\n");
    }
    // Trapped is a name (/True, /False or /Unknown), never a string.
    if (*trapped_) info.append("/Trapped " + nameObject(trapped_) + "\r\n");
    info.append(">>\r\n");
    info.close();

    // The outlines object is written before the bookmark exists, so its number is predicted here
    // and checked when the object is made.
    const int32_t bookmark = objectCount() + 1;
    PdfObject &outlines = *objectAt(kOutlinesObject);
    outlines.append("<<\r\n/Type /Outlines\r\n");
    // The count covers the top bookmark and the page items below it: 4 for three pages.
    outlines.append(
        format("/Count %d\r\n/First %d 0 R\r\n/Last %d 0 R\r\n>>\r\n", pageCount + 1, bookmark, bookmark));
    outlines.close();

    pageTree_.buildText();
    PdfObject &pagesObject = *objectAt(kPagesObject);
    pagesObject.append(pageTree_.text);
    pagesObject.close();

    // An outline item without a title given has no /Title.
    if (newObject() != bookmark) return -1;
    {
        PdfObject &top = *objectAt(bookmark);
        top.append("<<\r\n");
        if (hasDocumentTitle_)
            top.append("/Title <" + textString(toUtf16Text(documentTitle_), bookmark, true) + ">\r\n");
        top.append("/Parent 3 0 R\r\n");
        if (hasPage) top.append(format("/Dest [%d 0 R /XYZ null %d null]\r\n", firstPage, firstHeight));
        // The page items are also named ahead: with bookmark 20 and three pages they must become
        // 21 to 23. No object may therefore be created between the bookmark and the loop below,
        // nor within the loop besides the items.
        if (pageCount > 0)
            top.append(format("/First %d 0 R\r\n/Last %d 0 R\r\n", bookmark + 1, bookmark + pageCount));
        top.append(format("/Count %d\r\n>>\r\n", pageCount));
        top.close();
    }

    writeEmbeddedFonts();
    writeCidWidths();

    for (int32_t i = 0; i < pageCount; ++i) {
        const int32_t number = newObject();
        if (number <= 0) return -1;
        const PdfPage &page = pages_[static_cast<size_t>(i)];
        std::u16string_view title = page.title;
        if (title.size() > kMaxBookmarkTitleUnits) title = title.substr(0, kMaxBookmarkTitleUnits);
        PdfObject &item = *objectAt(number);
        item.append("<<\r\n");
        if (!title.empty()) item.append("/Title <" + textString(title, number, true) + ">\r\n");
        item.append(format("/Parent %d 0 R\r\n", bookmark));
        item.append(format("/Dest [%d 0 R /XYZ null %d null]\r\n", pageTree_.kids[static_cast<size_t>(i)],
                           page.height));
        if (i + 1 < pageCount) item.append(format("/Next %d 0 R\r\n", number + 1));
        if (i > 0) item.append(format("/Prev %d 0 R\r\n", number - 1));
        item.append(">>\r\n");
        item.close();
    }
    // The CMaps need every code shown, so they wait until now; after the last outline item they
    // cannot disturb the numbering of /Next and /Prev.
    writeFontMaps();

    // The encryption dictionary itself is appended unencrypted, because a viewer must read it
    // before it has a key.
    if (encryptionOn_) {
        encryptObject_ = newObject();
        if (encryptObject_ <= 0) return -1;
        PdfObject &encrypt = *objectAt(encryptObject_);
        encrypt.append(encryptDictionary(security_));
        encrypt.close();
    }
    finished_ = true;
    return 0;
}

// The cross-reference table and trailer of the laid-out file, whose objects
// end at `xref`.
std::string PdfDocument::fileTail(size_t xref) const {
    const auto count = static_cast<int32_t>(objects_.size());
    // The table has one entry more than there are objects: entry 0, the head of the free list.
    std::string tail = format("xref\r\n0 %d\r\n0000000000 65535 f\r\n", count + 1);
    tail.reserve(tail.size() + static_cast<size_t>(count) * 20 + 200);
    size_t at = std::strlen(kFileHeader);
    for (const PdfObject &object : objects_) {
        // Each entry must be exactly 20 bytes, line end included (10 + 1 + 5 + 1 + 1 + 2), as
        // viewers find entries by multiplying. The offset starts behind the file header and grows
        // by each object's size, so writePieces must put out the same bytes in the same order.
        tail += format("%010lu 00000 n\r\n", static_cast<unsigned long>(at));
        at += object.bytes.size();
    }
    tail += "trailer\r\n<<\r\n";
    if (encryptionOn_ && encryptObject_ > 0)
        tail += format("/Encrypt %d 0 R\r\n/ID [ <%s> <%s> ]\r\n", encryptObject_, security_.fileIdText,
                       security_.fileIdText);
    tail += format("/Root 1 0 R\r\n/Info 2 0 R\r\n/Size %d\r\n>>\r\n", count + 1);
    tail += format("startxref\r\n%lu\r\n%%%%EOF\r\n", static_cast<unsigned long>(xref));
    // The zero byte counts in tail.size() and so belongs to the file and to the size writeFile
    // returns.
    tail.push_back('\0');
    return tail;
}

size_t PdfDocument::objectsEnd() const {
    size_t offset = std::strlen(kFileHeader);
    for (const PdfObject &object : objects_) offset += object.bytes.size();
    return offset;
}

// With a null buffer it only returns the size, so a caller can ask, allocate that many bytes and
// call again. It returns 0 without objects or when the size does not fit an int32_t.
int32_t PdfDocument::writeFile(uint8_t *buffer) const {
    if (objects_.empty()) return 0;
    const size_t xref = objectsEnd();
    const std::string tail = fileTail(xref);
    const size_t total = xref + tail.size();
    if (total > 0x7FFFFFFF) return 0;
    if (buffer) {
        uint8_t *out = buffer;
        writePieces([&](const uint8_t *bytes, size_t size) {
            out = std::copy_n(bytes, size, out);
            return true;
        });
    }
    return static_cast<int32_t>(total);
}

// Puts out the header, each object and the tail. Without objects it succeeds and never calls put.
// The tail is a local string, so put must copy whatever it wants to keep.
bool PdfDocument::writePieces(const std::function<bool(const uint8_t *, size_t)> &put) const {
    if (objects_.empty()) return true;
    const auto text = [&](std::string_view t) {
        return put(reinterpret_cast<const uint8_t *>(t.data()), t.size());
    };
    const std::string tail = fileTail(objectsEnd());
    if (!text(kFileHeader)) return false;
    for (const PdfObject &object : objects_)
        if (!text(object.bytes)) return false;
    return text(tail);
}

} // namespace pdf
