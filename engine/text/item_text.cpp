/*
 * Rebuilds item texts from 32-byte pieces spread over consecutive records or value slots, then
 * draws them or, in a recording job, hands them to the user-character embedding. Version-1 steps
 * call the text box once; version-2 steps go through drawVersion2 and runPasses, which may call it
 * for a shadow, a frame and the text in turn. Each drawing step picks its text source in a fixed
 * order and sets utf16Text in the shared text context before drawing, so that the flag agrees with
 * the character width of the text it passes.
 */
#include "text/item_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/char_codes.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_attributes.h"
#include "core/text_context.h"
#include "draw/device_layer.h"
#include "platform/little_endian.h"
#include "platform/win.h"
#include "text/line_render.h"
#include "text/recorded_glyphs.h"
#include "text/text_box.h"
#include "text/text_chars.h"

namespace {

constexpr int32_t FRAME_BUFFER_BYTES = 2048;
constexpr size_t PIECE_OFFSET = offsetof(TextAttributes, textPiece);

bool singleLine(int32_t lineMode) { return lineMode >= 2 && lineMode <= 4; }

// A negative stored length counts as an empty text, so the buffer sizes derived from it cannot
// wrap to huge unsigned values.
int32_t itemLength(const uint8_t *item) {
    return std::max<int32_t>(0, readI16(item, offsetof(TextAttributes, textLength)));
}
int32_t itemLineMode(const uint8_t *item) { return item[offsetof(TextAttributes, lineMode)]; }

// Joins n bytes of pieces (piece k at piece(k)); returns the bytes written.
template <class PieceAt> int32_t joinPieces(int32_t lineMode, int32_t n, PieceAt piece, char *buffer) {
    int32_t out = 0;
    // A text of 70 bytes takes 32, 32 and 6 bytes from pieces 0, 1 and 2. With n = 0 piece is not
    // called at all, so a caller without any piece still gets an empty, terminated text.
    for (int32_t k = 0, left = n; left > 0; ++k, left -= 32) {
        const char *p = piece(k);
        const int32_t c = std::min(32, left);
        for (int32_t i = 0; i < c; ++i) {
            // Dropped bytes do not advance out, so the result can be shorter than n but never
            // longer; n + 1 bytes of buffer are enough.
            if (singleLine(lineMode) && (p[i] == '\r' || p[i] == '\n')) continue;
            buffer[out++] = p[i];
        }
    }
    buffer[out] = '\0';
    return out;
}

// One PIECE_OFFSET serves every record kind because each begins with the TextAttributes layout;
// only the stride from one record to the next differs.
int32_t joinItem(const uint8_t *item, int32_t stride, int32_t lineMode, char *buffer) {
    return joinPieces(
        lineMode, itemLength(item),
        [&](int32_t k) { return reinterpret_cast<const char *>(item + k * stride + PIECE_OFFSET); }, buffer);
}

// Takes the text between the first and second TAB: "abc<TAB>##0<TAB>x" leaves "##0". The whole
// text is joined into buffer first, so buffer must hold all of it and not just the mask.
int32_t maskOf(int32_t lineMode, const uint8_t *item, int32_t stride, char *buffer) {
    joinItem(item, stride, lineMode, buffer);
    char *tab = std::strchr(buffer, '\t');
    if (!tab) return 0;
    // Source and target overlap, which memmove allows. The extra byte carries the terminator
    // along, and the search for the second TAB then relies on it.
    std::memmove(buffer, tab + 1, std::strlen(tab + 1) + 1);
    if (char *next = std::strchr(buffer, '\t')) *next = '\0';
    return 1;
}

// A text buffer of n bytes and a terminator: in the frame up to 2048 bytes,
// else on the heap; null when the heap has no room.
class TextBuffer {
public:
    explicit TextBuffer(size_t bytes) : bytes_(bytes) {
        // Exactly 2048 bytes still fit the frame, which has one byte more for the terminator; 2049
        // bytes go to the heap.
        if (bytes > FRAME_BUFFER_BYTES) {
            heap_ = new (std::nothrow) char[bytes + 1];
            if (heap_) std::memset(heap_, 0, bytes + 1);
        }
    }
    ~TextBuffer() { delete[] heap_; }
    // The object owns heap_, and a copy would delete the same block twice.
    TextBuffer(const TextBuffer &) = delete;
    TextBuffer &operator=(const TextBuffer &) = delete;
    // The choice depends on the size alone, so a failed allocation shows up as null here instead
    // of falling back to the smaller frame. Callers test for null before they write.
    char *data() { return bytes_ > FRAME_BUFFER_BYTES ? heap_ : frame_; }
    bool onHeap() const { return bytes_ > FRAME_BUFFER_BYTES; }

private:
    size_t bytes_;
    char frame_[FRAME_BUFFER_BYTES + 1] = {};
    char *heap_ = nullptr;
};

bool isArabicLetter(char16_t u) { return u >= 0x0600 && u <= 0x08FF; }
bool isRunChar(char16_t u) {
    return isArabicLetter(u) || (u >= u'0' && u <= u'9') || (u >= 0xFF10 && u <= 0xFF19);
}

// Multibyte text to UTF-16 for Unicode mode; empty on failure.
std::u16string toUtf16(const char *text, int32_t bytes, int32_t capacity) {
    // At least one unit is allocated, so data() has room even when capacity is 0 or less.
    std::u16string out(static_cast<size_t>(std::max(capacity, 1)), u'\0');
    const int n = bytes > 0 ? win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, text, bytes,
                                                       out.data(), capacity)
                            : 0;
    // The conversion gets an explicit byte count and therefore writes no terminator; the returned
    // count sets the length. When it is 0 the string still holds only zeros, and cutting at the
    // first one makes it empty.
    if (n > 0 && n < capacity) out.resize(static_cast<size_t>(n));
    else out.assign(out.c_str());
    return out;
}

// Shadow, frame and main passes of a version-2 item.
template <class Char> int32_t runPasses(int32_t handle, JobContext &job, TextContext &tc,
                                        const TextAttributes2 &record, int16_t outlineFlag, const Char *text,
                                        int32_t alignment) {
    const uint8_t *fx = record.effects;
    // The passes differ only in the flags set in tc before each call; record, text and alignment
    // stay the same.
    auto box = [&]() {
        if constexpr (sizeof(Char) == 2)
            return drawTextBox2W(handle, tc, record, fx, outlineFlag, text, alignment);
        else return drawTextBox2A(handle, tc, record, fx, outlineFlag, text, alignment);
    };
    // The caller's clip setting is kept here because the shadow and frame passes switch clipping
    // off, and tc outlives this call.
    const int32_t clip = tc.clipTextToBox;
    const bool pdf = isPdf(job);
    int32_t result = 0;
    bool mainPass = true;
    // The shadow goes first and the text last, so that later passes paint over earlier ones. Each
    // pass flag is cleared right after its own call; left set, it would carry over into the next
    // pass.
    if (fx[form::FX_SHADOW_ON]) {
        tc.clipTextToBox = 0;
        tc.shadowPass = 1;
        box();
        tc.shadowPass = 0;
        if (pdf) endRasterItem(handle);
    }
    if (fx[form::FX_FRAME_ON]) {
        tc.clipTextToBox = 0;
        tc.framePass = 1;
        box();
        tc.framePass = 0;
        // A shaded frame replaces the main pass. Any other kind leaves it to follow, and a PDF job
        // then closes the frame's raster item here.
        if (fx[form::FX_FRAME_KIND] == form::FRAME_KIND_SHADED) mainPass = false;
        else if (pdf) endRasterItem(handle);
    }
    // The soft shadows stand in for the text itself.
    if (mainPass && fx[form::FX_SHADOW_ON] && fx[form::FX_SHADOW_KIND] >= 7 && fx[form::FX_SHADOW_KIND] <= 10)
        mainPass = false;
    // Only this pass supplies the result. The results of the shadow and frame passes are dropped,
    // and 0 is returned when the main pass is skipped.
    if (mainPass) {
        tc.clipTextToBox = clip;
        result = box();
    }
    tc.clipTextToBox = clip;
    return result;
}

// Vertical faces turn surrogate pairs sideways, which the effect engines
// cannot; they get a space instead.
void spaceOutPairs(std::u16string &text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both halves must be present: a pair shrinks from two units to one space, while a lone
        // surrogate is copied unchanged. The length test keeps the look at i + 1 inside the text.
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(u' ');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    text.swap(out);
}

// A non-null wide selects the UTF-16 path and narrow is then ignored; otherwise narrow must be a
// terminated text. The wide text may be altered in place, so the caller passes a copy of its own.
int32_t drawVersion2(int32_t handle, JobContext &job, TextContext &tc, const TextAttributes2 &record,
                     int16_t outlineFlag, std::u16string *wide, const char *narrow, int32_t alignment) {
    // Recordings keep the text's user-defined characters, not its drawing.
    if (isRecording(job))
        return wide ? embedUserCharsW(handle, wide->c_str()) : embedUserCharsA(handle, narrow);
    if (wide) {
        const uint8_t *fx = record.effects;
        if (job.verticalFaceFlag == 1 && (fx[form::FX_SHADOW_ON] || fx[form::FX_FRAME_ON]))
            spaceOutPairs(*wide);
        return runPasses(handle, job, tc, record, outlineFlag, wide->c_str(), alignment);
    }
    return runPasses(handle, job, tc, record, outlineFlag, narrow, alignment);
}

} // namespace

int32_t getTextItemText(const uint8_t *item, char *buffer) {
    joinItem(item, TEXT_ITEM_SIZE, itemLineMode(item), buffer);
    return 1;
}

int32_t getText2ItemText(const uint8_t *item, char *buffer) {
    joinItem(item, TEXT2_ITEM_SIZE, itemLineMode(item), buffer);
    return 1;
}

int32_t getText2ItemTextW(const uint8_t *item, char16_t *buffer) {
    const int32_t n = itemLength(item);
    const int32_t lineMode = itemLineMode(item);
    // The pieces hold little-endian units; a unit may straddle two pieces.
    std::vector<uint8_t> bytes;
    // Bytes are gathered first and CR and LF are tested on whole units later. Dropping single
    // bytes would damage units that merely contain them, such as U+0D05, stored as 05 0D.
    bytes.reserve(static_cast<size_t>(n));
    for (int32_t k = 0, left = n; left > 0; ++k, left -= 32) {
        const uint8_t *p = item + static_cast<size_t>(k) * TEXT2_ITEM_SIZE + PIECE_OFFSET;
        bytes.insert(bytes.end(), p, p + std::min(32, left));
    }
    int32_t out = 0;
    // The bound i + 1 leaves out an odd last byte: 5 bytes give two units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = readU16(bytes.data(), i);
        if (singleLine(lineMode) && (u == u'\r' || u == u'\n')) continue;
        buffer[out++] = u;
    }
    buffer[out] = 0;
    return 1;
}

int32_t getDataValueText(int32_t lineMode, const DataValueSlot *slot, char *buffer) {
    // A null slot or a negative length gives n = 0, so the slot array is not touched and buffer
    // becomes an empty text.
    const int32_t n = slot ? std::max<int32_t>(0, slot->length) : 0;
    joinPieces(
        lineMode, n, [&](int32_t k) { return slot[k].piece; }, buffer);
    return 1;
}

int32_t getDataItemMask(int32_t lineMode, const uint8_t *item, char *buffer) {
    return maskOf(lineMode, item, DATA_ITEM_SIZE, buffer);
}
int32_t getData2ItemMask(int32_t lineMode, const uint8_t *item, char *buffer) {
    return maskOf(lineMode, item, DATA2_ITEM_SIZE, buffer);
}
// Gives the same result as getDataItemMask: buffer is written from its start, and what it held
// before is lost.
int32_t appendDataItemMask(int32_t lineMode, const uint8_t *item, char *buffer) {
    return maskOf(lineMode, item, DATA_ITEM_SIZE, buffer);
}
int32_t appendData2ItemMask(int32_t lineMode, const uint8_t *item, char *buffer) {
    return maskOf(lineMode, item, DATA2_ITEM_SIZE, buffer);
}

int32_t byteWidthW(const char16_t *text) {
    int32_t w = 0;
    // A null text has width 0, just like an empty one.
    for (const char16_t *p = text; p && *p; ++p) w += isFullWidthW(*p) ? 2 : 1;
    return w;
}

int32_t truncateToByteWidth(char16_t *destination, const char16_t *source, int32_t width) {
    int32_t remaining = width, used = 0, out = 0;
    destination[0] = 0;
    for (const char16_t *p = source; p && *p && used < width; ++p) {
        const int32_t w = isFullWidthW(*p) ? 2 : 1;
        // A full-width unit is not split: with width 3 and two full-width units, the first leaves
        // 1 column, the second needs 2, and the result is one unit of width 2.
        if (w == 2 && remaining < 2) break;
        destination[out++] = *p;
        // Terminating after each unit keeps destination a valid string wherever the loop stops. A
        // width of 0 or less leaves it empty.
        destination[out] = 0;
        used += w;
        remaining -= w;
    }
    return 0;
}

int32_t drawTextItemText(int32_t handle, TextContext *context, const uint8_t *item, int32_t fontFlag) {
    JobContext *job = lookupJobContext(handle);
    if (!job || !context || !item) return 0;
    const int32_t n = itemLength(item);
    TextBuffer buffer(static_cast<size_t>(n));
    char *text = buffer.data();
    if (!text) return -1;
    getTextItemText(item, text);
    // Recordings keep the text's user-defined characters, not its drawing.
    if (isRecording(*job)) return embedUserCharsA(handle, text);
    context->utf16Text = 0;
    TextAttributes a;
    // The item is a raw byte pointer, so its attributes are copied into a real structure instead
    // of being read through a cast.
    std::memcpy(&a, item, sizeof a);
    return drawTextBoxA(handle, *context, a, static_cast<int16_t>(fontFlag), text);
}

// The source is chosen in this order: the given text, a UTF-16 value, a multibyte value, and last
// the mask stored in the item. A given text is taken as multibyte.
int32_t drawDataItemText(int32_t handle, TextContext *context, const uint8_t *item, const DataValueSlot *slot,
                         const void *text, int32_t fontFlag) {
    JobContext *job = lookupJobContext(handle);
    if (!job || !context || !item) return 0;
    TextAttributes a;
    std::memcpy(&a, item, sizeof a);
    const int16_t flag = static_cast<int16_t>(fontFlag);
    if (text) {
        if (isRecording(*job)) return embedUserCharsA(handle, static_cast<const char *>(text));
        context->utf16Text = 0;
        return drawTextBoxA(handle, *context, a, flag, static_cast<const char *>(text));
    }
    const bool hasValue = slot && slot->length > 0;
    // An empty first piece together with textW marks a UTF-16 value. The length must be positive
    // too; a slot of length 0 falls through to the item's mask.
    if (hasValue && slot->piece[0] == '\0' && slot->textW) {
        if (isRecording(*job)) return embedUserCharsW(handle, slot->textW);
        context->utf16Text = 1;
        return drawTextBoxW(handle, *context, a, flag, slot->textW);
    }
    const int32_t n = hasValue ? slot->length : itemLength(item);
    TextBuffer buffer(static_cast<size_t>(n));
    char *joined = buffer.data();
    if (!joined) return -1;
    if (hasValue) getDataValueText(a.lineMode, slot, joined);
    else getDataItemMask(a.lineMode, item, joined); // a text without TAB is drawn whole
    if (isRecording(*job)) return embedUserCharsA(handle, joined);
    context->utf16Text = 0;
    return drawTextBoxA(handle, *context, a, flag, joined);
}

int32_t drawText2ItemText(int32_t handle, TextContext *context, const uint8_t *item, const uint8_t *attributes,
                          int32_t fontFlag) {
    JobContext *job = lookupJobContext(handle);
    if (!job || !context || !item || !attributes) return 0;
    TextAttributes2 record;
    std::memcpy(&record, attributes, sizeof record);
    const int16_t flag = static_cast<int16_t>(fontFlag);
    // The stored length counts bytes for UTF-16 texts as well, so n bytes hold n / 2 units.
    const int32_t n = itemLength(item);
    try {
        // The encoding flag and the text come from item, while the drawing attributes come from
        // the separate record in attributes.
        if (readI16(item, offsetof(TextAttributes2, utf16Text)) == 1) {
            context->utf16Text = 1;
            std::u16string wide(static_cast<size_t>(n) * 2 + 4, u'\0');
            getText2ItemTextW(item, wide.data());
            // The string was made larger than the text and padded with zeros; cutting it at the
            // terminator makes size() the real length, which spaceOutPairs loops over.
            wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
            return drawVersion2(handle, *job, *context, record, flag, &wide, nullptr, record.base.alignment);
        }
        TextBuffer buffer(static_cast<size_t>(n));
        char *text = buffer.data();
        if (!text) return -1;
        getText2ItemText(item, text);
        context->utf16Text = 0;
        if (jobUnicodeMode(handle)) {
            context->utf16Text = 1;
            std::u16string wide = toUtf16(text, n, n * 2 + 4);
            return drawVersion2(handle, *job, *context, record, flag, &wide, nullptr, record.base.alignment);
        }
        return drawVersion2(handle, *job, *context, record, flag, nullptr, text, record.base.alignment);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int32_t drawData2ItemText(int32_t handle, TextContext *context, const uint8_t *item, const uint8_t *attributes,
                          const DataValueSlot *slot, const char *text, int32_t fontFlag, int32_t alignment) {
    JobContext *job = lookupJobContext(handle);
    if (!job || !context || !item || !attributes) return 0;
    TextAttributes2 record;
    std::memcpy(&record, attributes, sizeof record);
    const int16_t flag = static_cast<int16_t>(fontFlag);
    try {
        const bool hasValue = slot && slot->length > 0;
        // Unlike in drawDataItemText, a UTF-16 slot of length 0 is accepted here and ends the step
        // with 0 below, so the mask is not drawn in its place.
        if (!text && slot && slot->piece[0] == '\0' && slot->textW) {
            // A UTF-16 value, Arabic runs in display order.
            const int32_t n = std::max<int32_t>(0, slot->length);
            if (n == 0) return 0;
            // textW must have n readable units. The value is then cut at its first NUL, if there
            // is one.
            std::u16string value(slot->textW, slot->textW + n);
            value.resize(std::char_traits<char16_t>::length(value.c_str()));
            std::u16string copy(static_cast<size_t>(n) + 1, u'\0');
            if (reorderArabicRuns(slot->textW, copy.data(), n) == 1) {
                copy.resize(std::char_traits<char16_t>::length(copy.c_str()));
                value.swap(copy);
            }
            context->utf16Text = 1;
            return drawVersion2(handle, *job, *context, record, flag, &value, nullptr, alignment);
        }
        // A string of its own keeps the text alive after the TextBuffer of the inner block is
        // gone.
        std::string joined;
        if (text) {
            joined = text;
        } else {
            const int32_t n = hasValue ? slot->length : itemLength(item);
            TextBuffer buffer(static_cast<size_t>(n));
            char *b = buffer.data();
            if (!b) return -1;
            if (hasValue) getDataValueText(record.base.lineMode, slot, b);
            else getData2ItemMask(record.base.lineMode, item, b);
            joined = b;
        }
        context->utf16Text = 0;
        if (jobUnicodeMode(handle)) {
            context->utf16Text = 1;
            const int32_t len = static_cast<int32_t>(joined.size());
            // A byte yields at most one unit, so a capacity of 2 * len + 2 stays above the count
            // and toUtf16 can trust the returned length.
            std::u16string wide = toUtf16(joined.c_str(), len, 2 * len + 2);
            return drawVersion2(handle, *job, *context, record, flag, &wide, nullptr, alignment);
        }
        return drawVersion2(handle, *job, *context, record, flag, nullptr, joined.c_str(), alignment);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// Each letter goes to the front, and pending digits are put in front as one group before the next
// letter: with letters A, B, C, the run A B 1 2 C becomes C 1 2 B A. The length stays the same and
// no terminator is written, so destination needs count units. The run is copied out last.
void reverseArabicRun(const char16_t *run, int32_t count, char16_t *destination) {
    std::u16string built, pending;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t u = run[i];
        if (isArabicLetter(u)) {
            built.insert(0, pending);
            pending.clear();
            built.insert(built.begin(), u);
        } else {
            pending.push_back(u);
        }
    }
    built.insert(0, pending);
    std::copy(built.begin(), built.end(), destination);
}

int32_t reorderArabicRuns(const char16_t *source, char16_t *destination, int32_t count) {
    int32_t n = 0;
    while (n < count && source[n]) ++n;
    // Leaving before anything is written is what keeps destination untouched for the result 0.
    if (std::none_of(source, source + n, isArabicLetter)) return 0;
    // Runs of any length are turned whole.
    std::u16string run;
    bool letters = false;
    int32_t out = 0;
    // Writes the collected run at out and empties it. A run of digits alone is copied as it is,
    // and an empty run does nothing, so two separators in a row are harmless.
    auto flush = [&]() {
        if (letters) reverseArabicRun(run.data(), static_cast<int32_t>(run.size()), destination + out);
        else std::copy(run.begin(), run.end(), destination + out);
        out += static_cast<int32_t>(run.size());
        run.clear();
        letters = false;
    };
    for (int32_t i = 0; i < n; ++i) {
        const char16_t u = source[i];
        if (isRunChar(u)) {
            run.push_back(u);
            letters = letters || isArabicLetter(u);
        } else {
            // A separator ends the run and keeps its own place: A B, space, C D becomes B A,
            // space, D C. Words are turned one by one and their order does not change.
            flush();
            destination[out++] = u;
        }
    }
    flush();
    destination[out] = 0;
    return 1;
}
