/*
 * Builds two texts from the named fields of the job's first form layout and exports them with
 * their sizes. Both start from namedFields, which scans one kind's records. The name list is
 * sorted by the order number in each record and prefixes each name with a mark for its kind, while
 * the form field list is grouped by kind, one line for each field. kbGetFieldLength gives the
 * buffer size for kbGetFieldName, which first rewrites out-of-range order numbers in the layout
 * itself.
 */
#include "forms/field_lists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/export_guard.h"
#include "core/form_layout.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/result_codes.h"
#include "forms/computed_fields.h"
#include "forms/field_getters.h"
#include "forms/field_item_mask.h"
#include "forms/form_fields.h"
#include "forms/getter_texts.h"
#include "forms/item_texts.h"
#include "kbrapi101.h"

using namespace form;

namespace {

// Stored names can be one byte longer; listedName cuts them, and the size sum uses the same limit.
constexpr size_t LISTED_NAME_MAX = 30;
constexpr int GRID_ORDER = 28;
constexpr int BIG_ORDER = 32;
// Covers the one-digit mark and the closing TAB of a DATA entry.
constexpr int DATA_NAME_EXTRA = 2;   // per DATA and DATA2 field in kbGetFieldLength
// Grid and chart marks also carry two counts: "2(12,34)" and the TAB take 9 of these 11 bytes.
constexpr int OTHER_NAME_EXTRA = 11; // per GRID and BIG field

// Barcode types 1 to 5 and chart types 1 to 7 as the field-list text names
// them (code page 932).
const char *const BARCODE_NAMES[] = {"JAN13", "JAN8", "CODE39", "NW7", "ITF"};
const char *const CHART_NAMES[] = {
    "\x89\xA1\x96\x5F",                 // horizontal bars
    "\x8F\x63\x96\x5F",                 // vertical bars
    "\x89\x7E",                         // pie
    "\x83\x8C\x81\x5B\x83\x5F\x81\x5B", // radar
    "\x96\xCA",                         // area
    "\x8E\x55\x95\x7A\x90\x7D",         // scatter
    "\x90\xDC\x82\xEA\x90\xFC",         // line
};

// A found record and its place in the kind's array. It owns neither the record nor the name, so it
// must not outlive the layout's arrays.
struct NamedField {
    int kind;
    int32_t index;
    // Writable even when found through a const layout, because normaliseCalcOrders stores through
    // it.
    uint8_t *record;
    std::string_view name; // as stored (up to 31 bytes)
};

int orderOffset(int kind) { return kind == KIND_GRID ? GRID_ORDER : kind == KIND_BIG ? BIG_ORDER : DATA_ORDER; }

std::string listedName(const NamedField &f) { return std::string(f.name.substr(0, LISTED_NAME_MAX)); }

// The named records of `kind` in array order; BIG records only when their
// content is the caller's, and of `subKind` when that is not 0.
std::vector<NamedField> namedFields(const FormLayout &layout, int kind, int subKind = 0) {
    std::vector<NamedField> out;
    // A kind without an array counts as empty, whatever its count says.
    if (layout.items[kind] == nullptr) return out;
    for (int32_t i = 0; i < layout.counts[kind]; ++i) {
        uint8_t *record = layout.items[kind] + static_cast<size_t>(i) * itemRecordSize(kind);
        if (!hasItemText(record, kind)) continue;
        const std::string_view name = storedFieldName(record, kind);
        // Unnamed records are left out of every list here.
        if (name.empty()) continue;
        if (kind == KIND_BIG) {
            if (readI16(record, BIG_FIXED_CONTENT) != 0) continue;
            if (subKind != 0 && readI16(record, BIG_SUB_KIND) != subKind) continue;
        }
        out.push_back({kind, i, record, name});
    }
    return out;
}

// DATA, DATA2, GRID and variable BIG fields, in that order.
std::vector<NamedField> listedFields(const FormLayout &layout) {
    // This order also settles ties, since nameList sorts it with a stable sort.
    std::vector<NamedField> all;
    for (int kind : {KIND_DATA, KIND_DATA2, KIND_GRID, KIND_BIG}) {
        std::vector<NamedField> some = namedFields(layout, kind);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// Gives "(items,series)", the item count first although the series count is read first. With k =
// 13 and 2 series the item count is in field 13 + 14 + 1 = 28; a 3 there gives "(3,2)". Scatter
// charts keep the starting values, "(1,1)".
std::string chartCounts(std::string_view parameters) {
    int64_t m = 1, n = 1;
    if (leadingInteger(textField(parameters, 1)) != CHART_SCATTER) {
        const int64_t k = chartSeriesField(parameters);
        n = leadingInteger(textField(parameters, k));
        m = leadingInteger(textField(parameters, k + 7 * n + 1));
        // A missing or negative item count is shown as 1; the series count is passed on as read.
        if (m <= 0) m = 1;
    }
    std::string counts(1, '(');
    counts.append(std::to_string(m)).append(1, ',').append(std::to_string(n)).append(1, ')');
    return counts;
}

// The field's entry in the name list; empty for a grid without columns or
// rows, which is not listed.
std::string nameEntry(const FormLayout &layout, const NamedField &f) {
    // The mark comes directly before the name: 1 for DATA and DATA2, 2 with columns and rows for a
    // grid, 3 for a barcode, 5 with its counts for a chart and 4 for other BIG items. A grid
    // "Items" of 3 columns and 10 rows becomes "2(3,10)Items" and a TAB.
    std::string mark;
    switch (f.kind) {
    case KIND_GRID: {
        const std::string spec = readGridSpec(layout, f.index);
        const int32_t columns = leadingInteger(textField(spec, 1)), rows = leadingInteger(textField(spec, 2));
        if (columns <= 0 || rows <= 0) return {};
        mark.assign("2(")
            .append(std::to_string(columns))
            .append(1, ',')
            .append(std::to_string(rows))
            .append(1, ')');
        break;
    }
    case KIND_BIG: {
        const int subKind = readI16(f.record, BIG_SUB_KIND);
        if (subKind == BIG_BARCODE) mark.assign(1, '3');
        else if (subKind == BIG_GRAPH)
            mark.assign(1, '5').append(chartCounts(bigParameterText(layout, f.index)));
        else mark.assign(1, '4');
        break;
    }
    default: mark.assign(1, '1'); break;
    }
    return mark.append(listedName(f)).append(1, '\t');
}

struct NameList {
    std::string text;
    int32_t count = 0;
    int64_t nameSum = 0; // S of kbGetFieldLength
};

NameList nameList(const FormLayout &layout) {
    std::vector<NamedField> fields = listedFields(layout);
    // Fields with equal order numbers stay in the sequence of listedFields, and those with 0 come
    // before all positive ones.
    std::stable_sort(fields.begin(), fields.end(), [](const NamedField &a, const NamedField &b) {
        return readI16(a.record, orderOffset(a.kind)) < readI16(b.record, orderOffset(b.kind));
    });
    NameList list;
    for (const NamedField &f : fields) {
        const std::string entry = nameEntry(layout, f);
        // An unlisted grid adds nothing to the count or the size sum either.
        if (entry.empty()) continue;
        list.text += entry;
        ++list.count;
        const bool data = f.kind == KIND_DATA || f.kind == KIND_DATA2;
        list.nameSum += static_cast<int64_t>(std::min(f.name.size(), LISTED_NAME_MAX)) +
                        (data ? DATA_NAME_EXTRA : OTHER_NAME_EXTRA);
    }
    return list;
}

std::string dataLine(const FormLayout &layout, const NamedField &f) {
    std::string text = readItemText(layout, f.kind, f.index);
    // Drops line breaks in every mode above 1, so also above 4, where readDataItemText keeps them.
    // In modes 0 and 1 a break inside the first text field goes into the line as it is.
    if (f.record[DATA_LINE_MODE] > 1) std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    std::string line("TEXT\t");
    return line.append(listedName(f)).append(1, '\t').append(textField(text, 1)).append("\r\n");
}

// One more than the number of TABs, so an empty text counts as one field.
size_t fieldCount(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\t')) + 1;
}

// Unlike nameEntry, this also lists a grid without columns or rows, with the counts as its text
// states them.
std::string gridLine(const FormLayout &layout, const NamedField &f) {
    const std::string spec = readGridSpec(layout, f.index);
    std::string line("GRID\t");
    line.append(listedName(f))
        .append("\tCOLUMN=")
        .append(textField(spec, 1))
        .append("\tROW=")
        .append(textField(spec, 2));
    // Columns beyond the fields the grid's text holds have empty masks;
    // the count is bounded by those fields.
    const int64_t columns =
        std::min<int64_t>(leadingInteger(textField(spec, 1)), static_cast<int64_t>(fieldCount(spec)));
    // Each column takes five fields and its mask is the first of them: with 3 columns, fields 3, 8
    // and 13. A negative count adds none.
    for (int64_t i = 0; i < columns; ++i) line.append(1, '\t').append(textField(spec, 5 * i + 3));
    return line.append("\r\n");
}

// The last part of the line is the type's name. Types count from 1, so barcode type 3 is names[2],
// "CODE39". A type outside the table, or a null table as for images, leaves that part empty but
// keeps its TAB.
std::string bigLine(const FormLayout &layout, const NamedField &f, const char *label, const char *const *names,
                    int nameCount) {
    std::string line(label);
    line.append(1, '\t').append(listedName(f)).append(1, '\t');
    if (names != nullptr) {
        const int32_t type = leadingInteger(textField(bigParameterText(layout, f.index), 1));
        if (type >= 1 && type <= nameCount) line += names[type - 1];
    }
    return line.append("\r\n");
}

std::string sectionText(const FormLayout &layout) {
    const auto *text = reinterpret_cast<const char *>(layout.sectionInfo + SI_SECTION_TEXT);
    // The bound stops the scan inside the field when the stored text has no terminator.
    return std::string(text, strnlen(text, SECTION_TEXT_SIZE - 1));
}

} // namespace

std::string buildFieldNameList(const FormLayout &layout, int32_t &count) {
    NameList list = nameList(layout);
    count = list.count;
    // The explicit move is needed because a member of a local object is copied on return, not
    // moved.
    return std::move(list.text);
}

int32_t fieldNameListSize(const FormLayout &layout, int32_t &count) {
    const NameList list = nameList(layout);
    count = list.count;
    // No listed fields give 0, not the 1 byte of an empty text.
    if (list.count == 0) return 0;
    // The larger of two sizes. One DATA field "ABC" has the sum 3 + 2 = 5 and a 5-byte entry, so 2
    // * 5 + 1 = 11 beats 6. The text decides when counts are long: a grid with a one-byte name and
    // two ten-digit counts needs 27 bytes against 25.
    const int64_t size = std::max<int64_t>(2 * list.nameSum + 1, static_cast<int64_t>(list.text.size()) + 1);
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// Changes the layout's records in place. A number outside 1 to CALC_ORDER_MAX becomes 0, so that
// nameList sorts the field ahead of the numbered ones.
void normaliseCalcOrders(FormLayout &layout) {
    for (const NamedField &f : listedFields(layout)) {
        const int offset = orderOffset(f.kind);
        const int32_t order = readI16(f.record, offset);
        if (order < 1 || order > CALC_ORDER_MAX) writeI16(f.record, offset, 0);
    }
}

std::string buildFormFieldList(const FormLayout &layout) {
    std::string text;
    for (int kind : {KIND_DATA, KIND_DATA2})
        for (const NamedField &f : namedFields(layout, kind)) text += dataLine(layout, f);
    for (const NamedField &f : namedFields(layout, KIND_GRID)) text += gridLine(layout, f);
    // BIG items are fetched once for each sub-kind, which groups them as barcodes, images and
    // charts. Another sub-kind appears in no line here, though the name list marks it with 4.
    for (const NamedField &f : namedFields(layout, KIND_BIG, BIG_BARCODE))
        text += bigLine(layout, f, "BARCODE", BARCODE_NAMES, static_cast<int>(std::size(BARCODE_NAMES)));
    for (const NamedField &f : namedFields(layout, KIND_BIG, BIG_IMAGE))
        text += bigLine(layout, f, "IMAGE", nullptr, 0);
    for (const NamedField &f : namedFields(layout, KIND_BIG, BIG_GRAPH))
        text += bigLine(layout, f, "GRAPH", CHART_NAMES, static_cast<int>(std::size(CHART_NAMES)));
    return text;
}

extern "C" KB_API int32_t kbGetFieldLength(int32_t handle, int32_t *count) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        if (count == nullptr) return GETTER_NO_BUFFER;
        int32_t n = 0;
        // The order numbers need no clean-up for this: they change the sequence of the entries,
        // not their number or total size.
        const int32_t size = fieldNameListSize(job->formLayouts[0], n);
        *count = n;
        return size;
    });
}

extern "C" KB_API int32_t kbGetFieldName(int32_t handle, char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        if (buffer == nullptr) return GETTER_NO_BUFFER;
        // Has to come before the list is built, because the sort reads these numbers. The records
        // keep the new values after the call.
        normaliseCalcOrders(job->formLayouts[0]);
        int32_t count = 0;
        // No size is passed in, so the buffer must have been sized with kbGetFieldLength for the
        // same layout. The count is not handed out here.
        copyText(buildFieldNameList(job->formLayouts[0], count), buffer);
        return 0;
    });
}

extern "C" KB_API int32_t kbGetFormString(int32_t handle, int32_t kind, int32_t size, char *buffer) {
    return guardExport(ERR_OUT_OF_MEMORY, [&]() -> int32_t {
        const JobContext *job = liveJob(handle);
        if (job == nullptr) return ERR_BAD_HANDLE;
        // A null buffer gets through when size is 0 or less; an unknown kind is still refused
        // below.
        if (buffer == nullptr && size > 0) return GETTER_NO_BUFFER;
        const FormLayout &layout = job->formLayouts[0];
        std::string text;
        if (kind == KB_FORM_STRING_SECTION_TEXT) text = sectionText(layout);
        else if (kind == KB_FORM_STRING_FIELD_LIST) text = buildFormFieldList(layout);
        else return ERR_BAD_ARGUMENT;
        return handOutText(resultText(*job, text), size, buffer, true);
    });
}
