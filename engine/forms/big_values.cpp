// Values of BIG items set by name for the page, kept in the items' value
// slots until the page ends: barcode data (kbSetFieldBarcode/Ex), an image
// file or image bytes (kbSetFieldImage, kbSetFieldImageData) and a chart
// text (kbSetFieldGraph).
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "barcode/barcode_checks.h"
#include "barcode/barcode_front.h"
#include "core/big_format.h"
#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_folders.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "forms/big_barcode_args.h"
#include "forms/field_values.h"
#include "forms/form_fields.h"
#include "forms/item_texts.h"
#include "forms/item_values.h"
#include "kbrapi101.h"
#include "platform/win.h"

using namespace form;

namespace {

// Counted in bytes after conversion to the job's ANSI text, without the NUL.
constexpr int32_t IMAGE_NAME_MAX = 256;
constexpr int32_t CHART_TEXT_MAX = KB_CHART_TEXT_MAX;
constexpr int32_t BIG_FIXED = 1;

// The lookup is shared with read-only users and returns a const slot. The layout passed here is
// not const, so its slots may be written.
BigValueSlot *mutableBigSlot(FormLayout &layout, int32_t index) {
    return const_cast<BigValueSlot *>(bigValueSlot(layout, index));
}

// Record `index` takes a value of `subKind` and is named `name`.
bool takesValue(const FormLayout &layout, int32_t index, int32_t subKind, std::string_view name) {
    const uint8_t *r = layoutRecord(layout, KIND_BIG, index);
    if (r == nullptr || !hasItemText(r, KIND_BIG) || readI16(r, BIG_SUB_KIND) != subKind) return false;
    const int32_t fixed = readI16(r, BIG_FIXED_CONTENT);
    // Barcode items take a value only when their fixed-content field is 0, while images and charts
    // refuse only BIG_FIXED and accept other numbers.
    if (subKind == BIG_SUB_BARCODE ? fixed != 0 : fixed == BIG_FIXED) return false;
    return storedFieldName(r, KIND_BIG) == name;
}

// The BIG items of `subKind` that take a value named `name`, in record order.
std::vector<int32_t> valueItems(const FormLayout &layout, int32_t subKind, std::string_view name) {
    std::vector<int32_t> out;
    // Without this test, a layout with no BIG records would be searched by its count alone.
    if (layout.items[KIND_BIG] == nullptr) return out;
    for (int32_t i = 0; i < layout.counts[KIND_BIG]; ++i)
        if (takesValue(layout, i, subKind, name)) out.push_back(i);
    return out;
}

// Replaces the item's value by a copy of `size` bytes (a text gets its NUL).
int32_t storeBigValue(FormLayout &layout, int32_t index, const void *bytes, size_t size, bool text) {
    BigValueSlot *slot = mutableBigSlot(layout, index);
    if (slot == nullptr) return FIELD_ERR_NO_FIELD;
    // One byte is requested even for empty data, because malloc(0) may return null and would then
    // look like a lack of memory.
    void *copy = std::malloc(size + (text ? 1 : 0) + (size == 0 ? 1 : 0));
    if (copy == nullptr) return ERR_OUT_OF_MEMORY;
    if (size > 0) std::memcpy(copy, bytes, size);
    if (text) static_cast<char *>(copy)[size] = 0;
    // The old value is released only once the copy exists, so a failed allocation leaves the item
    // as it was. The slot owns its block, which must come from malloc to match this free.
    std::free(slot->value);
    slot->value = copy;
    // A text ends at its NUL and carries a size of 0; only raw image bytes record their length
    // here.
    slot->dataSize = text ? 0 : static_cast<int32_t>(size);
    return 0;
}

// Null counts as length 0 and is refused like an empty name. The scan stops one byte past the
// limit, enough to tell that a name is too long without reading on to its end.
bool nameLengthOk(const char *name, size_t &length) {
    length = name != nullptr ? strnlen(name, FIELD_NAME_MAX + 1) : 0;
    return length >= 1 && length <= FIELD_NAME_MAX;
}

// The readable text of barcode data for item `index`, the data checked
// against the symbol the item draws: 0, -65 or -66 (-2 for a
// two-dimensional item whose parameters make no symbol of the data).
int32_t checkBarcodeFieldData(const FormLayout &layout, int32_t index, const char *data, char *text,
                              int32_t textSize) {
    // Type and parameters come from the item's own fields, as they do for drawing, so the data is
    // judged against the symbol that will be printed.
    const TextFields fields = splitTextFields(bigParameterText(layout, index));
    const BigBarcodeArgs args = bigBarcodeArgs(fields);
    const int32_t check = args.check == 1 ? 1 : 0;
    // This step also fills `text`, so the caller's readable text is there before the matrix check
    // runs. A result other than 0 ends the check early.
    if (const int32_t r = normalizeBarcodeData(args.type, check, data, text, textSize); r != 0) return r;
    return checkMatrixBarcodeData(args.type, args.params.c_str(), data);
}

// The readable text as the caller gets it: UTF-8 in UTF-8 mode.
std::string readableForCaller(const JobContext &job, const char *text) {
    if (job.stringMode != STRING_MODE_UTF8 || text[0] == 0) return text;
    const auto length = static_cast<int32_t>(std::strlen(text));
    // A single ANSI byte can become three UTF-8 bytes, as half-width katakana do, so 10 bytes need
    // up to 30 plus the NUL. The last byte is held back from the converter and stays 0, which ends
    // the string.
    std::vector<char> out(static_cast<size_t>(length) * 3 + 1, 0);
    // A failed conversion shows the caller an empty text; it does not stop the value from being
    // stored.
    if (ansiToUtf8(text, length, out.data(), static_cast<int32_t>(out.size()) - 1) != 0) return {};
    return std::string(out.data());
}

// The arguments of both barcode exports, which fill it by position, so the order of the members
// matters. `readable` may be null when the caller does not want the text.
struct BarcodeCall {
    int32_t handle;
    const char *name, *data;
    char *readable;
    int32_t readableSize;
    bool sizeGiven; // kbSetFieldBarcodeEx: a text that does not fit stores nothing
};

// Tests the arguments, starts the page, checks the data against the item and only then stores or
// records it. The readable text is handed out last, so on an error the caller's buffer has not
// been touched.
int32_t setFieldBarcode(const BarcodeCall &call) {
    const char *dataArgument = call.data != nullptr ? call.data : "";
    if (call.name == nullptr) return ERR_BAD_ARGUMENT;
    JobContext *job = liveJob(call.handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    // Tested on the UTF-8 input, since after the conversion below a character the code page lacks
    // could no longer be told apart.
    if (job->stringMode == STRING_MODE_UTF8 && !utf8HoldsInCodePage(dataArgument)) return ERR_BARCODE_CHAR;
    const AnsiArgument nameA(call.name, job->stringMode), dataA(dataArgument, job->stringMode);
    const char *data = dataA.get() != nullptr ? dataA.get() : "";
    // The limit applies to the converted bytes, so a UTF-8 argument may itself be longer than
    // this.
    if (strnlen(data, BIG_BARCODE_DATA_MAX + 1) > static_cast<size_t>(BIG_BARCODE_DATA_MAX))
        return ERR_BAD_ARGUMENT;
    size_t nameLength = 0;
    if (!nameLengthOk(nameA.get(), nameLength)) return ERR_BAD_ARGUMENT;
    if (const int32_t page = beginPageIfNeeded(call.handle); page != 0) return page;
    // Starting the page may change the job table's contents, so the job is looked up again and the
    // earlier pointer is not used past this point.
    job = liveJob(call.handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    FormLayout &layout = job->formLayouts[0];
    const std::vector<int32_t> items =
        valueItems(layout, BIG_SUB_BARCODE, std::string_view(nameA.get(), nameLength));
    if (items.empty()) return FIELD_ERR_NO_FIELD;
    // When several items share the name, only the first in record order is checked and set. The
    // image and chart setters go through every match.
    const int32_t item = items.front();

    char text[KB_BARCODE_TEXT_LIMIT] = {};
    // Empty data skips the symbol check and is stored as an empty value, with an empty readable
    // text.
    if (data[0] != 0) {
        const int32_t r = checkBarcodeFieldData(layout, item, data, text, KB_BARCODE_TEXT_LIMIT);
        if (r < 0) return r;
    }
    const std::string shown = readableForCaller(*job, text);
    // Strictly less, because the NUL needs a byte as well: 13 characters fit a buffer of 14 but
    // not one of 13.
    const bool fits = shown.size() < static_cast<size_t>(call.readableSize);
    // Returns the size needed, NUL included, so 13 characters in a buffer of 13 bytes give 14.
    // This comes before the value is stored, so the caller can repeat the call with a larger
    // buffer; the page has been started by then.
    if (call.sizeGiven && !shown.empty() && !fits) return static_cast<int32_t>(shown.size() + 1);

    // While recording, the call goes to the recorder and the item's slot is left alone.
    if (isRecording(*job)) {
        if (const int32_t r = recordSetFieldBarcode(call.handle, nameA.get(), data); r != 0) return r;
    } else if (const int32_t r = storeBigValue(layout, item, data, std::strlen(data), true); r != 0) {
        return r;
    }
    // Without a given size, a text that does not fit is left out here, although the value is
    // already set and the result is 0.
    if (call.readable != nullptr && fits) std::memcpy(call.readable, shown.c_str(), shown.size() + 1);
    return 0;
}

// The file named by the caller, looked for first in the image folder.
int32_t checkImageFile(int32_t handle, const char *fileName) {
    char path[FOLDER_PATH_SIZE] = {};
    // Only the base name is looked up in the image folder, so "c:\pics\a.bmp" is tried there as
    // "a.bmp" first. When no folder is set or the path does not fit, the name is tried as given.
    if (makePathInFolder(handle, FOLDER_IMAGES, fileName, path) == 0 &&
        win::GetFileAttributesA(path) != win::INVALID_FILE_ATTRIBUTES)
        return 0;
    return win::GetFileAttributesA(fileName) != win::INVALID_FILE_ATTRIBUTES ? 0 : KB_ERR_IMAGE_NOT_FOUND;
}

// Sets the file name on each matching item. The items are handled one after another, so an error
// part way leaves the earlier ones set.
int32_t setFieldImage(int32_t handle, const char *nameArgument, const char *fileArgument) {
    if (nameArgument == nullptr) return ERR_BAD_ARGUMENT;
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    const AnsiArgument nameA(nameArgument, job->stringMode),
        fileA(fileArgument != nullptr ? fileArgument : "", job->stringMode);
    const char *file = fileA.get() != nullptr ? fileA.get() : "";
    const size_t fileLength = strnlen(file, IMAGE_NAME_MAX + 1);
    size_t nameLength = 0;
    if (fileLength > static_cast<size_t>(IMAGE_NAME_MAX) || !nameLengthOk(nameA.get(), nameLength))
        return ERR_BAD_ARGUMENT;
    if (const int32_t page = beginPageIfNeeded(handle); page != 0) return page;
    job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    FormLayout &layout = job->formLayouts[0];
    const std::vector<int32_t> items =
        valueItems(layout, BIG_SUB_IMAGE, std::string_view(nameA.get(), nameLength));
    for (const int32_t item : items) {
        // Inside the loop, so an unknown field name is reported as such and not as a missing
        // image. An empty file name is not looked for and stores an empty value.
        if (file[0] != 0 && checkImageFile(handle, file) != 0) return KB_ERR_IMAGE_NOT_FOUND;
        if (isRecording(*job)) {
            if (const int32_t r = recordSetFieldImage(handle, nameA.get(), file); r != 0) return r;
        } else if (const int32_t r = storeBigValue(layout, item, file, fileLength, true); r != 0) {
            return r;
        }
    }
    return items.empty() ? FIELD_ERR_NO_FIELD : 0;
}

// Follows the same path as setFieldImage, but copies the bytes themselves, so the caller may
// release its buffer after the call when the value goes into a slot.
int32_t setFieldImageData(int32_t handle, const char *nameArgument, int32_t size, const void *data) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    // Null data is accepted with size 0, which stores an empty block.
    if (size < 0 || nameArgument == nullptr || (size > 0 && data == nullptr)) return ERR_BAD_ARGUMENT;
    const AnsiArgument nameA(nameArgument, job->stringMode);
    size_t nameLength = 0;
    if (!nameLengthOk(nameA.get(), nameLength)) return ERR_BAD_ARGUMENT;
    if (const int32_t page = beginPageIfNeeded(handle); page != 0) return page;
    job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    FormLayout &layout = job->formLayouts[0];
    const std::vector<int32_t> items =
        valueItems(layout, BIG_SUB_IMAGE, std::string_view(nameA.get(), nameLength));
    for (const int32_t item : items) {
        if (isRecording(*job)) {
            if (const int32_t r =
                    recordSetFieldImageData(handle, nameA.get(), size, static_cast<const uint8_t *>(data));
                r < 0)
                return r;
        } else if (const int32_t r = storeBigValue(layout, item, data, static_cast<size_t>(size), false);
                   r != 0) {
            return r;
        }
    }
    return items.empty() ? FIELD_ERR_NO_FIELD : 0;
}

int32_t setFieldGraph(int32_t handle, const char *nameArgument, const char *textArgument) {
    const char *textIn = textArgument != nullptr ? textArgument : "";
    if (nameArgument == nullptr) return ERR_BAD_ARGUMENT;
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    // The limit is applied to the text as the caller passed it, before conversion, unlike the
    // barcode data.
    if (strnlen(textIn, CHART_TEXT_MAX + 1) > static_cast<size_t>(CHART_TEXT_MAX)) return ERR_BAD_ARGUMENT;
    const AnsiArgument nameA(nameArgument, job->stringMode), textA(textIn, job->stringMode);
    const char *text = textA.get() != nullptr ? textA.get() : "";
    size_t nameLength = 0;
    if (!nameLengthOk(nameA.get(), nameLength)) return ERR_BAD_ARGUMENT;
    if (const int32_t page = beginPageIfNeeded(handle); page != 0) return page;
    job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    FormLayout &layout = job->formLayouts[0];
    const std::vector<int32_t> items =
        valueItems(layout, BIG_SUB_CHART, std::string_view(nameA.get(), nameLength));
    for (const int32_t item : items) {
        if (isRecording(*job)) {
            // The text is taken as it is: neither the recorder path nor the slot path looks at its
            // fields here.
            if (const int32_t r = recordSetFieldGraph(handle, nameA.get(), text); r != 0) return r;
        } else if (const int32_t r = storeBigValue(layout, item, text, std::strlen(text), true); r != 0) {
            return r;
        }
    }
    // An unknown name is reported only after the page has been started.
    return items.empty() ? FIELD_ERR_NO_FIELD : 0;
}

} // namespace

// There is no size argument, so `readableText`, when given, has to have room for
// KB_BARCODE_TEXT_LIMIT bytes.
extern "C" KB_API int32_t kbSetFieldBarcode(int32_t handle, const char *name, const char *data,
                                            char *readableText) {
    return guardExport(ERR_BAD_ARGUMENT, [&] {
        return setFieldBarcode({handle, name, data, readableText, KB_BARCODE_TEXT_LIMIT, false});
    });
}

extern "C" KB_API int32_t kbSetFieldBarcodeEx(int32_t handle, const char *name, const char *data,
                                              char *readableText, int32_t readableTextSize) {
    return guardExport(ERR_BAD_ARGUMENT, [&] {
        // A negative size would turn into a huge one in the unsigned comparison that decides
        // whether the text fits. Size 0 is allowed and serves to ask for the size needed.
        if (readableTextSize < 0) return ERR_BAD_ARGUMENT;
        return setFieldBarcode({handle, name, data, readableText, readableTextSize, true});
    });
}

extern "C" KB_API int32_t kbSetFieldImage(int32_t handle, const char *name, const char *fileName) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setFieldImage(handle, name, fileName); });
}

extern "C" KB_API int32_t kbSetFieldImageData(int32_t handle, const char *name, int32_t size,
                                              const void *data) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setFieldImageData(handle, name, size, data); });
}

extern "C" KB_API int32_t kbSetFieldGraph(int32_t handle, const char *name, const char *text) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setFieldGraph(handle, name, text); });
}
