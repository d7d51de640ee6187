/*
 * Reads properties, boxes and label numbers back from the job's first form layout. The property
 * exports go through readFieldProperty, which finds the field by name, kind by kind, and lets a
 * helper for that kind work out which numbered field of the item's text holds the answer. The box
 * exports scan the records themselves in fieldPointText. Negative results are errors and go
 * straight back to the caller, while a property that the found field lacks is a success with empty
 * text.
 */
#include "forms/field_getters.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "core/export_guard.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "forms/field_values.h"
#include "forms/form_fields.h"
#include "forms/getter_texts.h"
#include "forms/item_texts.h"
#include "kbrapi101.h"

using namespace form;

namespace {

constexpr int DATA_BOX = 44; // x, y, width, height of DATA and DATA2
constexpr int ITEM_BOX = 12; // of GRID and BIG
constexpr size_t GRID_COLUMN_NAME_MAX = 30;

// For DATA and DATA2 the property number is itself the number of the text field.
std::string dataProperty(std::string_view text, int property) {
    return property >= PROPERTY_FIRST && property <= PROPERTY_THIRD ? textField(text, property) : std::string();
}

// Positions after the first two fields depend on the column count. With 3 columns the third
// property is field 5 * 3 + 6 = 21, and the name of column 2 is field 15 + 20 - 1 = 34. The count
// is held in 64 bits so that these products do not wrap. A column outside 1 to the count gives
// empty text, not an error.
std::string gridProperty(std::string_view spec, int property, int32_t column) {
    const int64_t columns = leadingInteger(textField(spec, 1));
    switch (property) {
    case PROPERTY_SECOND:
    case PROPERTY_ROWS: return textField(spec, 2);
    case PROPERTY_THIRD: return textField(spec, 5 * columns + 6);
    case PROPERTY_COLUMNS: return textField(spec, 1);
    case PROPERTY_COLUMN_NAME:
        return column >= 1 && column <= columns ? textField(spec, 5 * columns + 10 * int64_t{column} - 1)
                                                : std::string();
    default: return {};
    }
}

// The wanted field follows blocks whose sizes the chart itself states, so both counts are read
// first. With k = 13, 2 series and 3 items, the item count is in field 13 + 14 + 1 = 28 and the
// result is field 13 + 14 + 6 + 2 = 35. Scatter charts have it at a fixed distance from k: field
// 21, or 45 when k is 37.
std::string graphProperty(std::string_view parameters) {
    const int64_t k = chartSeriesField(parameters);
    if (leadingInteger(textField(parameters, 1)) == CHART_SCATTER) return textField(parameters, k + 8);
    const int64_t n = leadingInteger(textField(parameters, k));
    const int64_t m = leadingInteger(textField(parameters, k + 7 * n + 1));
    return textField(parameters, k + 7 * n + 2 * m + 2);
}

// BIG items answer the third property alone; its field depends on the sub-kind stored in the
// record.
std::string bigProperty(const uint8_t *record, std::string_view parameters, int property) {
    if (property != PROPERTY_THIRD) return {};
    switch (readI16(record, BIG_SUB_KIND)) {
    case BIG_BARCODE: return textField(parameters, 14);
    case BIG_IMAGE: return textField(parameters, 3);
    case BIG_GRAPH: return graphProperty(parameters);
    default: return {};
    }
}

bool validName(std::string_view name) { return !name.empty() && name.size() <= FIELD_NAME_MAX; }

// A null name becomes an empty one, because a string_view must not be built from a null pointer;
// validName then refuses it in readFieldProperty.
std::string_view nameArgument(const char *name) { return name ? std::string_view(name) : std::string_view(); }

// The box of the first DATA, DATA2, GRID or variable BIG field of the name
// as "left,top,right,bottom" in 0.01 mm; false when there is none.
bool fieldPointText(const FormLayout &layout, std::string_view name, std::string &text) {
    // The order decides which field wins when kinds share a name. DATA comes before DATA2 here,
    // the reverse of readFieldProperty.
    static constexpr int kinds[] = {KIND_DATA, KIND_DATA2, KIND_GRID, KIND_BIG};
    for (int kind : kinds) {
        for (int32_t i = 0; i < layout.counts[kind] && layout.items[kind]; ++i) {
            const uint8_t *record = layoutRecord(layout, kind, i);
            if (!hasItemText(record, kind) || storedFieldName(record, kind) != name) continue;
            if (kind == KIND_BIG && readI16(record, BIG_FIXED_CONTENT) != 0) continue;
            const int box = kind == KIND_DATA || kind == KIND_DATA2 ? DATA_BOX : ITEM_BOX;
            const int64_t x = readI32(record, box), y = readI32(record, box + 4);
            // The far edges are added up in twips and converted once. With x = 1 and width = 1 the
            // edges become 1 and 3, whereas converting each part first would give 1 and 2.
            const int64_t right = x + readI32(record, box + 8), bottom = y + readI32(record, box + 12);
            // twipsToHundredthMm in 64 bits, so that x + width cannot wrap.
            auto mm100 = [](int64_t v) { return v * 1764 / 1000; };
            // 1440 twips, one inch, become 1440 * 1764 / 1000 = 2540. snprintf keeps the text
            // within KB_FIELD_POINT_SIZE, terminator included.
            char out[KB_FIELD_POINT_SIZE];
            std::snprintf(out, sizeof out, "%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64, mm100(x), mm100(y),
                          mm100(right), mm100(bottom));
            text = out;
            return true;
        }
    }
    return false;
}

} // namespace

int64_t chartSeriesField(std::string_view parameters) { return textField(parameters, 13) == "V7" ? 37 : 13; }

int32_t readFieldProperty(const FormLayout &layout, int filter, int property, int32_t column,
                          std::string_view name, std::string &text) {
    // Cleared before any check, so that an error does not leave an older text with the caller.
    text.clear();
    if (!validName(name)) return ERR_BAD_ARGUMENT;
    if (filter != FIELD_FILTER_GRID) {
        int32_t index = findNamedItem(layout, KIND_DATA2, name);
        int kind = KIND_DATA2;
        if (index < 0) {
            index = findNamedItem(layout, KIND_DATA, name);
            kind = KIND_DATA;
        }
        // The first kind with a matching name ends the search, even if it has no such property: a
        // DATA field hides a GRID of the same name and gives empty text and 0.
        if (index >= 0) {
            text = dataProperty(readItemText(layout, kind, index), property);
            return 0;
        }
    }
    // Grids are searched under every filter, BIG items under FIELD_FILTER_ALL alone.
    if (const int32_t index = findNamedItem(layout, KIND_GRID, name); index >= 0) {
        text = gridProperty(readGridSpec(layout, index), property, column);
        return 0;
    }
    if (filter == FIELD_FILTER_ALL) {
        if (const int32_t index = findNamedItem(layout, KIND_BIG, name); index >= 0) {
            text =
                bigProperty(layoutRecord(layout, KIND_BIG, index), bigParameterText(layout, index), property);
            return 0;
        }
    }
    return FIELD_ERR_NO_FIELD;
}

extern "C" KB_API int32_t kbGetFieldString(int32_t handle, const char *name, int32_t property, int32_t size,
                                           char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        // A null buffer is accepted when size is 0 or less.
        if (buffer == nullptr && size > 0) return GETTER_NO_BUFFER;
        // Checked here because readFieldProperty reports an unsuitable property as success with
        // empty text.
        if (property < PROPERTY_FIRST || property > PROPERTY_THIRD) return ERR_BAD_ARGUMENT;
        // Has to stay in scope until the lookup is done, since nameArgument returns a view and not
        // a copy.
        const AnsiArgument ansiName(name, job->stringMode);
        std::string text;
        const int32_t r = readFieldProperty(job->formLayouts[0], FIELD_FILTER_ALL, property, 0,
                                            nameArgument(ansiName.get()), text);
        if (r < 0) return r;
        return handOutText(resultText(*job, text), size, buffer, true);
    });
}

extern "C" KB_API int32_t kbGetFieldLong(int32_t handle, const char *name, int32_t property) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        if (property != PROPERTY_COLUMNS && property != PROPERTY_ROWS) return ERR_BAD_ARGUMENT;
        const AnsiArgument ansiName(name, job->stringMode);
        std::string text;
        // The grid filter keeps a DATA or BIG field of the same name from being found in place of
        // the grid.
        const int32_t r = readFieldProperty(job->formLayouts[0], FIELD_FILTER_GRID, property, 0,
                                            nameArgument(ansiName.get()), text);
        if (r < 0) return r;
        return leadingInteger(text);
    });
}

extern "C" KB_API int32_t kbGetGridColName(int32_t handle, const char *name, int32_t column, char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        if (buffer == nullptr) return GETTER_NO_BUFFER;
        std::string text;
        // All kinds are searched, so a DATA or DATA2 field of this name is met before the grid and
        // yields an empty column name.
        const int32_t r = readFieldProperty(job->formLayouts[0], FIELD_FILTER_ALL, PROPERTY_COLUMN_NAME, column,
                                            nameArgument(name), text);
        if (r < 0) return r;
        // A name over 30 bytes is not copied; its length is returned instead, so 31 or more means
        // an untouched buffer and 0 means the name was handed out.
        if (text.size() > GRID_COLUMN_NAME_MAX) return static_cast<int32_t>(text.size());
        copyText(text, buffer);
        return 0;
    });
}

extern "C" KB_API int32_t kbGetFieldPoint(int32_t handle, const char *name, char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        if (buffer == nullptr) return GETTER_NO_BUFFER;
        const AnsiArgument ansiName(name, job->stringMode);
        std::string text;
        if (!fieldPointText(job->formLayouts[0], nameArgument(ansiName.get()), text)) return FIELD_ERR_NO_FIELD;
        // There is no size argument: the caller's buffer has to be KB_FIELD_POINT_SIZE bytes, the
        // limit fieldPointText formats to.
        copyText(text, buffer);
        return 0;
    });
}

extern "C" KB_API int32_t kbGetFieldPointEx(int32_t handle, const char *name, int32_t size, char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        // Unlike kbGetFieldString, a null buffer is refused here whatever the size.
        if (buffer == nullptr) return GETTER_NO_BUFFER;
        const AnsiArgument ansiName(name, job->stringMode);
        std::string text;
        if (!fieldPointText(job->formLayouts[0], nameArgument(ansiName.get()), text)) return FIELD_ERR_NO_FIELD;
        return handOutText(text, size, buffer, false);
    });
}

extern "C" KB_API int32_t kbGetLabelInfo(int32_t handle, int32_t *labelSheet, int32_t *columns, int32_t *rows,
                                         int32_t *width, int32_t *height, int32_t *gapX, int32_t *gapY) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        // The two arrays run in parallel, so a value added or moved in one needs the same change
        // in the other.
        int32_t *out[] = {labelSheet, columns, rows, width, height, gapX, gapY};
        static constexpr int offsets[] = {SI_LABEL_SHEET,  SI_LABEL_COLUMNS, SI_LABEL_ROWS, SI_LABEL_WIDTH,
                                          SI_LABEL_HEIGHT, SI_LABEL_GAP_X,   SI_LABEL_GAP_Y};
        // All pointers are checked before the first write, so a null one leaves every output
        // unchanged.
        for (int32_t *p : out)
            if (p == nullptr) return GETTER_NO_BUFFER;
        for (size_t i = 0; i < std::size(out); ++i) *out[i] = sectionInfoValue(job->formLayouts[0], offsets[i]);
        return 0;
    });
}
