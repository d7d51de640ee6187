/*
 * Finds a data field by name, runs the given value through the field's mask and stores the result
 * in the job's value slots. The byte path cuts the result into fixed pieces spread over
 * consecutive slots, while the wide path keeps it as one allocated UTF-16 text on the first slot.
 * In both paths a page is begun before the name is looked up, and an active recorder gets the call
 * before the value is stored. Calls in UTF-8 mode are converted and join the wide path. Releasing
 * the values also drops the job's field overrides.
 */
#include "forms/field_values.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/form_layout.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "forms/date_mask.h"
#include "forms/field_chars.h"
#include "forms/field_item_mask.h"
#include "forms/field_overrides.h"
#include "forms/fill_mask.h"
#include "forms/item_values.h"
#include "forms/number_mask.h"
#include "kbrapi101.h"
#include "text/item_text.h"

using namespace form;

namespace {

// Item texts up to this length work in fixed buffers of the following size;
// a date picture's output is bounded by the work buffer of its item.
constexpr int32_t WORK_TEXT_FIXED = 2048;
constexpr size_t WORK_BUFFER_FIXED = 2064;

int formVersionOf(const JobContext &job) { return readI16(job.formHeader, HDR_VERSION); }

// Limit for a date picture's output in the wide path: a record length of 100 gives 2063, one of
// 3000 gives 3000. A missing record counts as length 0.
size_t workOutputMax(const FormLayout &layout, int kind, int32_t item) {
    const uint8_t *record = layoutRecord(layout, kind, item);
    const int32_t length = record ? readI16(record, TEXT_LENGTH) : 0;
    return length <= WORK_TEXT_FIXED ? WORK_BUFFER_FIXED - 1 : static_cast<size_t>(length);
}

// Bytes a system-code-page value of the field may take: its records' pieces.
size_t fieldCapacity(const FormLayout &layout, int kind, int32_t item) {
    // A longer item text takes more records, and so has more slots for its value; the product is
    // capped at FIELD_VALUE_MAX.
    const size_t bytes = static_cast<size_t>(itemTextRecords(layout, kind, item)) * FIELD_PIECE_SIZE;
    return bytes < FIELD_VALUE_MAX ? bytes : FIELD_VALUE_MAX;
}

// Clearing the pointer after free makes a second call harmless. The text must come from malloc, as
// it does in storeValueW.
void dropTextW(DataValueSlot &s) {
    std::free(s.textW);
    s.textW = nullptr;
}

// Writes a value over as many slots as it needs, starting at `slot`, with its length kept in the
// first one. `item` determines the capacity and `slot` the place; the callers in setFieldTextWide
// and setFieldTextAnsi pass the same index for both. The checks come before the first change, so a
// refused value leaves the old one in place.
int32_t storeValue(FormLayout &layout, int kind, int32_t item, int32_t slot, const std::string &text) {
    DataValueSlot *slots = dataValueSlots(layout, kind);
    if (slots == nullptr || slot < 0 || slot >= layout.counts[kind]) return FIELD_ERR_NO_FIELD;
    if (text.size() > fieldCapacity(layout, kind, item)) return FIELD_ERR_DOES_NOT_FIT;
    DataValueSlot &first = slots[slot];
    // A wide text left from an earlier call must go, or the slot would hold two values at once.
    dropTextW(first);
    first.length = static_cast<int16_t>(text.size());
    // An empty value resets the first slot only; with length 0 the pieces in later slots are not
    // read by getDataValueText.
    if (text.empty()) {
        std::memset(first.piece, 0, sizeof first.piece);
        return 0;
    }
    // A text of two full pieces and one byte fills three slots. Clearing before the copy leaves
    // zeros after that last byte, not remains of an older value.
    for (size_t at = 0, i = static_cast<size_t>(slot); at < text.size(); at += FIELD_PIECE_SIZE, ++i) {
        DataValueSlot &s = slots[i];
        std::memset(s.piece, 0, sizeof s.piece);
        const size_t n = std::min<size_t>(FIELD_PIECE_SIZE, text.size() - at);
        std::memcpy(s.piece, text.data() + at, n);
    }
    return 0;
}

// Unlike storeValue, this keeps the whole text in one block owned by the first slot, so the limit
// is FIELD_VALUE_MAX units and not the item's record count. `length` counts UTF-16 units here,
// without the terminator.
int32_t storeValueW(FormLayout &layout, int kind, int32_t slot, const std::u16string &text) {
    DataValueSlot *slots = dataValueSlots(layout, kind);
    if (slots == nullptr || slot < 0 || slot >= layout.counts[kind]) return FIELD_ERR_NO_FIELD;
    if (text.size() > FIELD_VALUE_MAX) return FIELD_ERR_DOES_NOT_FIT;
    char16_t *copy = nullptr;
    if (!text.empty()) {
        copy = static_cast<char16_t *>(std::malloc((text.size() + 1) * sizeof(char16_t)));
        // Allocation happens before the old text is dropped, so running out of memory keeps the
        // previous value.
        if (copy == nullptr) return FIELD_ERR_MEMORY;
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    }
    DataValueSlot &first = slots[slot];
    dropTextW(first);
    first.textW = copy;
    first.length = static_cast<int16_t>(text.size());
    // Ends the byte form at its first position, so bytes of an earlier value do not show there.
    first.piece[0] = 0;
    return 0;
}

// Chooses the formatter by the field's mask: date first, then the '@' and '&' fillers, and the
// number mask for whatever neither filler takes. A formatter may deliver text together with an
// error code; outside the date case that text is still stored and the code returned.
int32_t setValue(int32_t handle, int kind, int32_t item, int32_t slot, const char *valueText) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    FormLayout &layout = job->formLayouts[0];
    const uint8_t *record = layoutRecord(layout, kind, item);
    if (record == nullptr) return FIELD_ERR_NO_FIELD;
    const std::string_view value(valueText ? valueText : "");

    std::string mask;
    if (kind == KIND_DATA2 && record[DATA2_BUTTON_STYLE] >= SELECTION_BUTTON_STYLE)
        mask = "&"; // a selection button holds one byte
    else if (kind == KIND_DATA2) getData2ItemMask(layout, item, mask);
    else getDataItemMask(layout, item, mask);

    const MaskKind mk = maskKind(mask);
    // Such a field takes no value: the call succeeds and the stored value stays as it was.
    if (mk == MaskKind::Ignore) return 0;
    std::string out;
    if (mk == MaskKind::Date) {
        const int r = fillDateMask(job, mask, value, out, fieldCapacity(layout, kind, item));
        if (r != 0) return r;
        return storeValue(layout, kind, item, slot, out);
    }
    // A filler answers FILL_NOT_THIS_KIND for a mask it does not handle, which passes the mask on
    // to the next one and, after both, to the number mask.
    for (auto fill : {fillAtMask, fillAmpMask}) {
        const int r = fill(job->truncateValues, mask, value, out);
        if (r == FILL_NOT_THIS_KIND) continue;
        // Finished output is stored even when empty, which clears the field; after another result
        // only non-empty output is stored. A storage error takes precedence over the filler's
        // code.
        if (r == FILL_DONE || !out.empty()) {
            const int32_t s = storeValue(layout, kind, item, slot, out);
            if (s != 0) return s;
            return r == FILL_DONE ? 0 : r;
        }
        return r;
    }
    // value.data() is zero-terminated here because the view spans a whole C string.
    const int code = numberMaskCode(formatNumberMask(mask.c_str(), value.data(), out, job->maskOptionChar));
    if (!out.empty()) {
        // Numbers are padded to the mask's width: "12" under a mask of six bytes is stored with
        // four leading blanks.
        const int32_t s = storeValue(layout, kind, item, slot, rightAligned(out, mask.size()));
        return s != 0 ? s : code;
    }
    // No output and no error means an empty number, which clears the field; with an error the old
    // value stays.
    if (code == 0) return storeValue(layout, kind, item, slot, out);
    return code;
}

// Follows setValue step by step but stores UTF-16. The '@' and '&' fillers work on the wide value
// itself, while the date and number formatters take its system-code-page form and their output is
// widened again.
int32_t setValueW(int32_t handle, int kind, int32_t item, int32_t slot, const char16_t *valueText) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    FormLayout &layout = job->formLayouts[0];
    if (layoutRecord(layout, kind, item) == nullptr) return FIELD_ERR_NO_FIELD;
    const std::u16string_view value(valueText ? valueText : u"");

    std::string mask;
    if (kind == KIND_DATA2) getData2ItemMask(layout, item, mask);
    else getDataItemMask(layout, item, mask);
    const std::u16string maskW = ansiToWide(mask);
    // With a mask that begins with '!' nothing is stored; the result is -1 for DATA and 0 for
    // DATA2.
    if (!maskW.empty() && maskW[0] == u'!') return kind == KIND_DATA ? -1 : 0;
    const std::string valueA = wideToAnsi(value);

    std::string out;
    if (maskKind(mask) == MaskKind::Date) {
        const int r = fillDateMask(job, mask, valueA, out, workOutputMax(layout, kind, item));
        if (r != 0) return r;
        return storeValueW(layout, kind, slot, ansiToWide(out));
    }
    std::u16string outW;
    for (auto fill : {fillAtMaskW, fillAmpMaskW}) {
        const int r = fill(job->truncateValues, maskW, value, outW);
        if (r == FILL_NOT_THIS_KIND) continue;
        if (r == FILL_DONE || !outW.empty()) {
            const int32_t s = storeValueW(layout, kind, slot, outW);
            if (s != 0) return s;
            return r == FILL_DONE ? 0 : r;
        }
        return r;
    }
    const int code = numberMaskCode(formatNumberMask(mask.c_str(), valueA.c_str(), out, job->maskOptionChar));
    if (!out.empty()) {
        const int32_t s = storeValueW(layout, kind, slot, ansiToWide(rightAligned(out, mask.size())));
        return s != 0 ? s : code;
    }
    // As in setValue, an empty result without an error clears the field; the empty text leaves the
    // slot without an allocation.
    if (code == 0) return storeValueW(layout, kind, slot, std::u16string());
    return code;
}

// Returns limit + 1 for a longer text, so callers detect it by comparing with the limit and no
// byte beyond that is read.
size_t boundedLength(const char *text, size_t limit) { return strnlen(text, limit + 1); }

// The same bound for UTF-16: with a limit of 40 it looks at 41 units at most and returns 41 if
// none of them is zero.
size_t boundedLengthW(const char16_t *text, size_t limit) {
    size_t n = 0;
    while (n <= limit && text[n] != 0) ++n;
    return n;
}

} // namespace

// Blanks go in front; a text already as wide as `width` or wider comes back uncut.
std::string rightAligned(std::string text, size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// The does-not-fit result is tested first because it has its own code; other negative results
// become a mask error, and zero or positive ones count as success.
int numberMaskCode(int r) {
    return r == NUMBER_DOES_NOT_FIT ? FIELD_ERR_DOES_NOT_FIT : r < 0 ? FIELD_ERR_MASK : 0;
}

// Only DATA and DATA2 values have this slot layout, so other kinds give null, which storeValue and
// storeValueW report as no field.
DataValueSlot *dataValueSlots(FormLayout &layout, int kind) {
    if (kind != KIND_DATA && kind != KIND_DATA2) return nullptr;
    return reinterpret_cast<DataValueSlot *>(layout.values[kind]);
}

// The position of the TAB is also the name's length: "City" followed by a TAB gives 4. The result
// 0 means no usable name, be it that a zero byte comes first, the text starts with the TAB, or the
// first chunk has none.
int findFieldNameEnd(const uint8_t *text) {
    for (int i = 0; i < TEXT_CHUNK_SIZE; ++i) {
        if (text[i] == 0) return 0;
        if (text[i] == '\t') return i;
    }
    return 0;
}

// The form's version decides which single kind is searched, and `kind` is set even when nothing is
// found. Names compare byte for byte, case included, and of several fields with the same name the
// first is returned.
int32_t findDataField(const JobContext &job, std::string_view name, int &kind) {
    kind = formVersionOf(job) < FORM_VERSION_701 ? KIND_DATA : KIND_DATA2;
    if (name.empty()) return -1;
    const FormLayout &layout = job.formLayouts[0];
    if (layout.items[kind] == nullptr || layout.values[kind] == nullptr) return -1;
    for (int32_t i = 0; i < layout.counts[kind]; ++i) {
        const uint8_t *record = layoutRecord(layout, kind, i);
        // Records not in use or without text are passed over, as their text bytes need not hold a
        // name.
        if (readI16(record, ITEM_IN_USE) != 1 || readI16(record, TEXT_LENGTH) <= 0) continue;
        const uint8_t *text = record + TEXT_CHUNK;
        if (text[0] != static_cast<uint8_t>(name[0])) continue;
        // Equal length is required, so "Name" does not find "Name2". As the wanted name is not
        // empty, a record without a name, whose length is 0, cannot match.
        if (findFieldNameEnd(text) != static_cast<int>(name.size())) continue;
        if (std::memcmp(text, name.data(), name.size()) == 0) return i;
    }
    return -1;
}

// Puts a value stored in pieces together again: byte i lies in slot i / FIELD_PIECE_SIZE at
// position i % FIELD_PIECE_SIZE. `available` is the number of slots that may be read from `slot`
// on.
std::string getDataValueText(int lineMode, const DataValueSlot *slot, int32_t available) {
    std::string text;
    if (slot == nullptr || available <= 0 || slot->length <= 0) return text;
    // The stored length is cut to what the available slots can hold, so the loop stays inside
    // them.
    const size_t length =
        std::min<size_t>(static_cast<size_t>(slot->length), static_cast<size_t>(available) * FIELD_PIECE_SIZE);
    for (size_t i = 0; i < length; ++i) {
        const char c = slot[i / FIELD_PIECE_SIZE].piece[i % FIELD_PIECE_SIZE];
        // From line mode 2 on, line breaks are dropped, so the result can be shorter than the
        // stored length.
        if (lineMode >= 2 && (c == '\r' || c == '\n')) continue;
        text.push_back(c);
    }
    return text;
}

int32_t setDataValue(int32_t handle, int32_t item, int32_t slot, const char *value) {
    return setValue(handle, KIND_DATA, item, slot, value);
}
int32_t setData2Value(int32_t handle, int32_t item, int32_t slot, const char *value) {
    return setValue(handle, KIND_DATA2, item, slot, value);
}
int32_t setDataValueW(int32_t handle, int32_t item, int32_t slot, const char16_t *value) {
    return setValueW(handle, KIND_DATA, item, slot, value);
}
int32_t setData2ValueW(int32_t handle, int32_t item, int32_t slot, const char16_t *value) {
    return setValueW(handle, KIND_DATA2, item, slot, value);
}

// Grid and BIG slots have their own layouts and release functions. For DATA and DATA2 the wide
// text is freed and the length set to 0, which makes the value read as empty; the piece bytes and
// the slot array itself stay.
void releaseValueSlotTexts(int32_t kind, uint8_t *slots, int32_t count) {
    if (kind == KIND_GRID) return releaseGridValueSlots(slots, count);
    if (kind == KIND_BIG) return releaseBigValueSlots(slots, count);
    if (slots == nullptr || (kind != KIND_DATA && kind != KIND_DATA2)) return;
    auto *s = reinterpret_cast<DataValueSlot *>(slots);
    for (int32_t i = 0; i < count; ++i) {
        dropTextW(s[i]);
        s[i].length = 0;
    }
}

int32_t freeFieldValues(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    clearFieldOverrides(handle);
    FormLayout &layout = job->formLayouts[0];
    // Kinds without a value array are skipped, and a job that is gone counts as already freed.
    for (int k = 0; k < FORM_KIND_COUNT; ++k)
        if (layout.values[k] != nullptr) releaseValueSlotTexts(k, layout.values[k], layout.counts[k]);
    return 0;
}

static int32_t setFieldTextWide(int32_t handle, const uint16_t *nameUnits, const uint16_t *valueUnits) {
    try {
        if (nameUnits == nullptr) return ERR_BAD_ARGUMENT;
        const auto *name = reinterpret_cast<const char16_t *>(nameUnits);
        const auto *value = valueUnits ? reinterpret_cast<const char16_t *>(valueUnits) : u"";
        JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        const size_t units = boundedLengthW(name, FIELD_NAME_MAX);
        if (units < 1 || units > FIELD_NAME_MAX) return ERR_BAD_ARGUMENT;
        // The page start precedes the lookup, so a page may be begun even if the field then turns
        // out not to exist.
        const int32_t page = beginPageIfNeeded(handle);
        if (page != 0) return page;
        // Field names in the form are compared as bytes, so the wide name is converted to the
        // system code page first.
        const std::string nameA = wideToAnsi(std::u16string_view(name, units));
        int kind = 0;
        const int32_t item = findDataField(*job, nameA, kind);
        if (item < 0) return FIELD_ERR_NO_FIELD;
        // Recording does not replace storing here: the value is set as well, unless the recorder
        // reports an error, which ends the call before the stored value changes.
        if (isRecording(*job)) {
            if (const int32_t rc = recordSetFieldTextW(handle, name, value); rc != 0) return rc;
        }
        return kind == KIND_DATA2 ? setData2ValueW(handle, item, item, value)
                                  : setDataValueW(handle, item, item, value);
    } catch (const std::bad_alloc &) {
        return FIELD_ERR_MEMORY;
    }
}

static int32_t setFieldTextAnsi(int32_t handle, const char *name, const char *value) {
    try {
        if (name == nullptr) return ERR_BAD_ARGUMENT;
        if (value == nullptr) value = "";
        JobContext *job = liveJob(handle);
        // A missing job falls through to the handle check further down. In UTF-8 mode the name's
        // length is checked by the wide function, in UTF-16 units.
        if (job != nullptr && job->stringMode == STRING_MODE_UTF8) {
            // UTF-8 values are kept as UTF-16.
            const auto toWide = [](const char *text) {
                const size_t bytes = std::strlen(text);
                // The bound keeps the byte count within the int32_t arguments of the conversion
                // below.
                if (bytes > 0x3FFFFFF0u) throw std::bad_alloc();
                // UTF-16 needs no more units than UTF-8 has bytes, so this size suffices; the one
                // extra unit stays zero and ends the text.
                std::vector<char16_t> wide(bytes + 1, u'\0');
                if (bytes > 0)
                    utf8ToUtf16(text, static_cast<int32_t>(bytes), wide.data(), static_cast<int32_t>(bytes));
                return wide;
            };
            const std::vector<char16_t> nameW = toWide(name);
            const std::vector<char16_t> valueW = toWide(value);
            return kbSetFieldTextW(handle, reinterpret_cast<const uint16_t *>(nameW.data()),
                                   reinterpret_cast<const uint16_t *>(valueW.data()));
        }
        if (job == nullptr) return ERR_BAD_HANDLE;
        const size_t bytes = boundedLength(name, FIELD_NAME_MAX);
        if (bytes < 1 || bytes > FIELD_NAME_MAX) return ERR_BAD_ARGUMENT;
        const int32_t page = beginPageIfNeeded(handle);
        if (page != 0) return page;
        int kind = 0;
        const int32_t item = findDataField(*job, std::string_view(name, bytes), kind);
        if (item < 0) return FIELD_ERR_NO_FIELD;
        if (isRecording(*job)) {
            // The recorder gets the value as the caller gave it, before the mask is applied.
            if (const int32_t rc = recordSetFieldText(handle, name, value); rc != 0) return rc;
        }
        return kind == KIND_DATA2 ? setData2Value(handle, item, item, value)
                                  : setDataValue(handle, item, item, value);
    } catch (const std::bad_alloc &) {
        return FIELD_ERR_MEMORY;
    }
}

extern "C" KB_API int32_t kbSetFieldTextW(int32_t handle, const uint16_t *nameUnits,
                                          const uint16_t *valueUnits) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setFieldTextWide(handle, nameUnits, valueUnits); });
}

extern "C" KB_API int32_t kbSetFieldText(int32_t handle, const char *name, const char *value) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setFieldTextAnsi(handle, name, value); });
}
