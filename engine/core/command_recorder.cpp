/*
 * Builds a job's recording in memory and packs it. startRecording clears the job and writes the
 * start record; the record functions then append a two-byte opcode, a fixed block and strings to
 * the commands section through writeRecord, while the embed functions copy forms and images into
 * two other sections with a name index. recordStartDoc and recordEndPage close the current run of
 * commands as an entry of the page index. packFinishedRecording adds the end record, settles index
 * and header, joins the parts, then deflates and scrambles them. The state they share lives in the
 * JobContext that the handle leads to.
 */
#include "core/command_recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>

#include "core/byte_packing.h"
#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_folders.h"
#include "core/job_table.h"
#include "core/output_file.h"
#include "core/page_geometry.h"
#include "core/quoted_fields.h"
#include "core/recording_format.h"
#include "core/result_codes.h"
#include "core/units.h"
#include "platform/little_endian.h"
#include "platform/win.h"

namespace {

constexpr int32_t FAILED = ERR_NO_PACKED_RECORDING;

// One string of a record: bytes, and its length as the block states it
// (bytes, or UTF-16 code units).
struct Piece {
    const uint8_t *bytes = nullptr;
    size_t size = 0;
    size_t units = 0;
};

// A null text becomes an empty piece, which is stored as length 0 with no bytes after the block.
Piece ansi(const char *text) {
    const size_t n = text ? std::strlen(text) : 0;
    return {reinterpret_cast<const uint8_t *>(text), n, n};
}

size_t unitCount(const char16_t *text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

bool fitsU16(size_t v) { return v <= static_cast<size_t>(rec::MAX_U16); }

// Keeps a section at or below INT32_MAX bytes, because offsets and sizes into it are stored as
// 32-bit numbers. A count of 0 succeeds before bytes is looked at, so a null pointer is fine
// there. Running out of memory becomes false instead of an exception, and the section is then
// unchanged.
bool appendSection(JobContext &job, int section, const uint8_t *bytes, size_t count) {
    std::vector<uint8_t> &s = job.recordingSections[section];
    if (count == 0) return true;
    if (s.size() + count > static_cast<size_t>(INT32_MAX)) return false;
    try {
        s.insert(s.end(), bytes, bytes + count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// One record: opcode, block, strings; the run grows by what was appended.
// A string too long for its u16 length, or an append that falls short,
// leaves the stream as it was and fails.
bool writeRecord(JobContext &job, uint16_t opcode, const uint8_t *block, size_t blockSize,
                 std::initializer_list<Piece> strings, bool wide = false) {
    std::vector<uint8_t> &s = job.recordingSections[rec::SECTION_COMMANDS];
    // The size to go back to: a record counts only as a whole, since a reader walking the stream
    // would lose its place after half of one.
    const size_t before = s.size();
    uint8_t op[2];
    writeI16(op, 0, opcode);
    bool ok = appendSection(job, rec::SECTION_COMMANDS, op, 2) &&
              appendSection(job, rec::SECTION_COMMANDS, block, blockSize);
    for (const Piece &p : strings) {
        if (!ok) break;
        ok = fitsU16(p.units);
        // A wide string goes out unit by unit so that each is stored little-endian; its length
        // counts units, so 3 units state 3 and take 6 bytes.
        if (ok && wide) {
            const auto *units = reinterpret_cast<const char16_t *>(p.bytes);
            for (size_t i = 0; ok && i < p.units; ++i) {
                uint8_t u[2];
                writeI16(u, 0, units[i]);
                ok = appendSection(job, rec::SECTION_COMMANDS, u, 2);
            }
        } else if (ok) {
            ok = appendSection(job, rec::SECTION_COMMANDS, p.bytes, p.size);
        }
    }
    if (!ok) {
        s.resize(before);
        return false;
    }
    // The run is part of the section, which appendSection holds to INT32_MAX, so the sum fits when
    // it is narrowed. A field-text record with the name AB and the value 123 adds 2 + 4 + 2 + 3 =
    // 11 bytes.
    const int64_t run = int64_t{job.commandRunSize} + static_cast<int64_t>(s.size() - before);
    job.commandRunSize = static_cast<int32_t>(run);
    return true;
}

// The block's u16 length of a string; false when it does not fit.
bool putLength(uint8_t *block, int at, size_t units) {
    // Tested before the length is written, because a cut length would make a reader take the rest
    // of the string for the next record.
    if (!fitsU16(units)) return false;
    writeI16(block, at, static_cast<int32_t>(units));
    return true;
}

int32_t result(bool written) { return written ? 0 : FAILED; }

// Closes the current run of commands as one index entry and opens the next run right behind it, so
// the entries cover the commands section without gaps. Runs of 10 and 50 bytes get the offsets 0
// and 10, and the next run starts at 60.
void addPageIndexEntry(JobContext &job) {
    std::array<uint8_t, 32> e{};
    writeI32(e.data(), rec::P_OFFSET, job.commandRunOffset);
    writeI32(e.data(), rec::P_SIZE, job.commandRunSize);
    // The first entry holds what comes before the pages and keeps zero sizes. A later one takes
    // the page size last set by beginRecordingPage and the sum of the heights before it: pages
    // 100, 200 and 50 high get the sums 0, 100 and 300.
    if (!job.recordingPages.empty()) {
        const std::array<uint8_t, 32> &prev = job.recordingPages.back();
        writeI32(e.data(), rec::P_WIDTH, twipsToHundredthMm(job.recordingPageWidth));
        writeI32(e.data(), rec::P_HEIGHT, twipsToHundredthMm(job.recordingPageHeight));
        writeI32(e.data(), rec::P_HEIGHT_SUM,
                 int64_t{readI32(prev.data(), rec::P_HEIGHT)} + readI32(prev.data(), rec::P_HEIGHT_SUM));
    }
    job.recordingPages.push_back(e);
    job.commandRunOffset += job.commandRunSize;
    job.commandRunSize = 0;
}

// Everything of the recording discarded; the next document starts from
// a fresh header and a start record.
bool restartRecording(JobContext &job) {
    // The page size is carried over the wipe below, which is why startRecording can store it in
    // the header beforehand.
    const int32_t w = readI32(job.recordingHeader.data(), rec::H_PAGE_WIDTH);
    const int32_t h = readI32(job.recordingHeader.data(), rec::H_PAGE_HEIGHT);
    job.recordingHeader.fill(0);
    writeI32(job.recordingHeader.data(), rec::H_CODE, rec::CODE_ONE_SIZE);
    writeI32(job.recordingHeader.data(), rec::H_PAGE_WIDTH, w);
    writeI32(job.recordingHeader.data(), rec::H_PAGE_HEIGHT, h);
    for (auto &s : job.recordingSections) std::vector<uint8_t>().swap(s);
    std::vector<RecordingIndexItem>().swap(job.recordedForms);
    std::vector<RecordingIndexItem>().swap(job.recordedImages);
    std::string().swap(job.recordedFormNames);
    std::string().swap(job.recordedImageNames);
    std::vector<std::array<uint8_t, 32>>().swap(job.recordingPages);
    job.commandRunOffset = 0;
    job.commandRunSize = 0;
    // Image names start again at @$1, which works only because the image index was emptied as
    // well. packedRecording is left alone, so a kept recording can still be copied after a
    // restart.
    job.recordingDataImages = 0;
    job.recordedDocumentsEnded = 0;
    return writeRecord(job, rec::OP_START, nullptr, 0, {});
}

// The file to embed: its base name in the folder when it is there, else
// the name as given; empty when neither exists.
std::string resolveFile(int32_t handle, int32_t folder, const char *name) {
    char path[FOLDER_PATH_SIZE] = {};
    if (makePathInFolder(handle, folder, name, path) == 0 && fileSizeByName(path) >= 0) return path;
    if (fileSizeByName(name) >= 0) return name;
    return {};
}

int16_t findByName(const std::vector<RecordingIndexItem> &index, const std::string &names,
                   std::string_view name) {
    // Names lie end to end without separators, so a name is found by offset and length: a.bmp and
    // logo.bmp are stored as a.bmplogo.bmp, with the offsets 0 and 5 and the lengths 5 and 8. The
    // comparison is by exact bytes, so LOGO.BMP would not match. The result counts from 1, which
    // leaves 0 for not found.
    for (size_t i = 0; i < index.size(); ++i) {
        const RecordingIndexItem &e = index[i];
        if (static_cast<size_t>(e.nameLength) == name.size() &&
            std::string_view(names).substr(static_cast<size_t>(e.nameOffset), name.size()) == name)
            return static_cast<int16_t>(i + 1);
    }
    return 0;
}

// A new index entry for bytes just appended at `offset` of the section.
int16_t addIndexEntry(JobContext &job, int section, int32_t offset, std::string_view name) {
    auto &index = section == rec::SECTION_FORMS ? job.recordedForms : job.recordedImages;
    std::string &names = section == rec::SECTION_FORMS ? job.recordedFormNames : job.recordedImageNames;
    RecordingIndexItem e;
    e.offset = offset;
    // Everything from offset to the end of the section is taken as this entry's data, so the
    // function must run straight after the append: a section grown from 1000 to 1500 bytes gives
    // offset 1000 and size 500.
    e.size = static_cast<int32_t>(job.recordingSections[section].size() - static_cast<size_t>(offset));
    e.nameOffset = static_cast<int32_t>(names.size());
    e.nameLength = static_cast<int32_t>(name.size());
    try {
        names.append(name);
        index.push_back(e);
    } catch (const std::bad_alloc &) {
        // Either step may have thrown, so the names go back to their old length, and the data
        // appended by the caller is dropped as well; no bytes stay behind without an entry.
        names.resize(static_cast<size_t>(e.nameOffset));
        job.recordingSections[section].resize(static_cast<size_t>(offset));
        return -1;
    }
    return static_cast<int16_t>(index.size());
}

bool roomForEntry(const JobContext &job, int section, size_t nameLength) {
    const auto &index = section == rec::SECTION_FORMS ? job.recordedForms : job.recordedImages;
    const std::string &names = section == rec::SECTION_FORMS ? job.recordedFormNames : job.recordedImageNames;
    return index.size() < static_cast<size_t>(rec::MAX_INDEX) &&
           names.size() + nameLength <= static_cast<size_t>(INT32_MAX);
}

// Reads the whole file into the section in chunks; false (section as it
// was) when it cannot be read or changes size while it is read.
bool appendFile(JobContext &job, int section, const std::string &path) {
    // Sharing for reading only keeps other programs from writing to the file while it is copied;
    // the open fails if one already has it open for writing.
    win::HANDLE f = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, 0, nullptr);
    if (f == win::INVALID_HANDLE_VALUE) return false;
    // Only the low 32 bits of the size are asked for. For a file of 4 GB or more they are smaller
    // than what ReadFile delivers, so the running total passes size and the copy is refused.
    const win::DWORD size = win::GetFileSize(f, nullptr);
    std::vector<uint8_t> &s = job.recordingSections[section];
    const size_t before = s.size();
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[rec::EMBED_CHUNK]);
    bool ok = chunk && size != win::INVALID_FILE_SIZE && size <= static_cast<win::DWORD>(INT32_MAX);
    uint64_t total = 0;
    while (ok) {
        win::DWORD got = 0;
        if (!win::ReadFile(f, chunk.get(), rec::EMBED_CHUNK, &got, nullptr)) ok = false;
        else if (got == 0) break;
        else {
            total += got;
            ok = total <= size && appendSection(job, section, chunk.get(), got);
        }
    }
    win::CloseHandle(f);
    if (ok && total != size) ok = false;
    if (!ok) s.resize(before);
    return ok;
}

// Returns the file's number in the section's index, counted from 1, or -1. The index keeps the
// name as passed, not the resolved path, so the same name asked for twice shares the first copy,
// while two spellings of one file are stored twice. The file has to exist on each call, even when
// its copy is already embedded, because the path is resolved before the index is searched.
int16_t embedFile(int32_t handle, int section, int32_t folder, const char *fileName) {
    JobContext *job = liveJob(handle);
    if (!job || !fileName || !fileName[0]) return -1;
    const std::string path = resolveFile(handle, folder, fileName);
    if (path.empty()) return -1;
    const std::string_view name(fileName);
    const auto &index = section == rec::SECTION_FORMS ? job->recordedForms : job->recordedImages;
    const std::string &names = section == rec::SECTION_FORMS ? job->recordedFormNames : job->recordedImageNames;
    if (const int16_t found = findByName(index, names, name)) return found;
    // Asked before any data is appended, so that a full index does not leave file bytes in the
    // section.
    if (!roomForEntry(*job, section, name.size())) return -1;
    const auto offset = static_cast<int32_t>(job->recordingSections[section].size());
    if (!appendFile(*job, section, path)) return -1;
    return addIndexEntry(*job, section, offset, name);
}

// Image data under a fresh name "@$n", numbered across the recording.
int16_t embedNumberedData(int32_t handle, JobContext &job, int32_t size, const uint8_t *bytes,
                          std::string &name) {
    // Both counters move before the data is stored, so a failed embedding uses up its number and
    // the next image still gets a fresh name. restartRecording resets the second counter but not
    // this one.
    job.dataImageCounter += 1;
    job.recordingDataImages += 1;
    char text[16];
    std::snprintf(text, sizeof text, "@$%d", job.recordingDataImages);
    name = text;
    return embedImageData(handle, text, size, bytes);
}

void putBox(uint8_t *block, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    writeI32(block, 0, x1);
    writeI32(block, 4, y1);
    writeI32(block, 8, x2);
    writeI32(block, 12, y2);
}

// Selecting and setting a form differ only in the opcode. The form file is embedded first, since
// the block refers to it by number, and it stays in the forms section even if the record is then
// refused. With a section name of 4 bytes the record takes 2 + 16 + 4 = 22 bytes.
int32_t recordFormCall(int32_t handle, uint16_t opcode, const char *fileName, int32_t sectionNumber,
                       const char *sectionName, int32_t zoom, int32_t offsetX, int32_t offsetY) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const int16_t index = embedFormFile(handle, fileName);
    if (index < 0) return FAILED;
    const Piece name = ansi(sectionName);
    uint8_t block[16] = {};
    writeI16(block, 0, index);
    writeI16(block, 2, sectionNumber);
    if (!putLength(block, 4, name.units)) return FAILED;
    writeI16(block, 6, zoom);
    writeI32(block, 8, offsetX);
    writeI32(block, 12, offsetY);
    return result(writeRecord(*job, opcode, block, sizeof block, {name}));
}

int32_t recordBare(int32_t handle, uint16_t opcode) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    return result(writeRecord(*job, opcode, nullptr, 0, {}));
}

// Header counts, page sizes and the recording code at packing.
void settlePageIndex(JobContext &job) {
    auto &pages = job.recordingPages;
    const size_t n = pages.size();
    job.pageSizeCode = 3;
    auto width = [&](size_t i) { return readI32(pages[i].data(), rec::P_WIDTH); };
    auto height = [&](size_t i) { return readI32(pages[i].data(), rec::P_HEIGHT); };
    // Entry 0 and the last entry frame the pages, so pages are entries 1 to n - 2 and a comparison
    // needs at least four entries. With n = 5 the loop compares entries 2 and 3 with entry 1.
    if (n > 3) {
        for (size_t i = 2; i + 1 < n; ++i)
            if (width(i) != width(1) || height(i) != height(1)) job.pageSizeCode = 4;
    }
    int32_t maxW = 0, maxH = 0;
    int64_t sum = 0;
    for (size_t i = 1; n > 2 && i + 1 < n; ++i) {
        maxW = std::max(maxW, width(i));
        maxH = std::max(maxH, height(i));
        sum += height(i);
    }
    // Entry 0 now gets the height of all pages together. This has to wait until the index is
    // complete, as addPageIndexEntry would carry that total into the next entry's sum. The last
    // entry takes the largest width and height: pages of 100 x 200 and 150 x 120 give a total
    // height of 320 and a maximum of 150 x 200.
    writeI32(pages[0].data(), rec::P_WIDTH, 0);
    writeI32(pages[0].data(), rec::P_HEIGHT, sum);
    if (n > 1) {
        writeI32(pages[n - 1].data(), rec::P_WIDTH, maxW);
        writeI32(pages[n - 1].data(), rec::P_HEIGHT, maxH);
    }
}

// Fills in the counts and byte sizes, so it must run after the last record, the last page entry
// and settlePageIndex, whose pageSizeCode it reads. Returns how many header bytes belong in the
// recording: the longer header is used only when there are glyph records.
int32_t settleHeader(JobContext &job) {
    uint8_t *h = job.recordingHeader.data();
    const bool glyphs = !job.glyphRecords.empty();
    writeI32(h, rec::H_FORM_NAMES, static_cast<int64_t>(job.recordedFormNames.size()));
    writeI32(h, rec::H_IMAGE_NAMES, static_cast<int64_t>(job.recordedImageNames.size()));
    writeI16(h, rec::H_FORM_COUNT, static_cast<int32_t>(job.recordedForms.size()));
    writeI32(h, rec::H_FORM_BYTES, static_cast<int64_t>(job.recordingSections[0].size()));
    writeI16(h, rec::H_IMAGE_COUNT, static_cast<int32_t>(job.recordedImages.size()));
    writeI32(h, rec::H_IMAGE_BYTES, static_cast<int64_t>(job.recordingSections[1].size()));
    writeI16(h, rec::H_PAGE_COUNT, static_cast<int32_t>(job.recordingPages.size()));
    writeI32(h, rec::H_COMMAND_BYTES, static_cast<int64_t>(job.recordingSections[2].size()));
    for (int i = 0; i < 5; ++i) {
        char *text = reinterpret_cast<char *>(h + rec::H_TEXTS + i * rec::HEADER_TEXT_SIZE);
        // Zeroed first and copied one byte short, so the text ends inside its field and no bytes
        // of an earlier text remain.
        std::memset(text, 0, rec::HEADER_TEXT_SIZE);
        std::strncpy(text, job.headerTexts[i], rec::HEADER_TEXT_SIZE - 1);
    }
    // The code is a sum: the base says whether page sizes differ, an extra marks glyph records,
    // and packJoined adds one more for the packed form.
    const int32_t code = job.pageSizeCode == 4 ? rec::CODE_SIZES_DIFFER : rec::CODE_ONE_SIZE;
    writeI32(h, rec::H_CODE, code + (glyphs ? rec::CODE_GLYPHS_EXTRA : 0));
    if (!glyphs) return rec::HEADER_SIZE;
    writeI16(h, rec::H_GLYPH_COUNT, static_cast<int32_t>(job.glyphRecords.size()));
    writeI32(h, rec::H_GLYPH_BYTES, static_cast<int64_t>(job.glyphRecords.size()) * rec::GLYPH_RECORD_SIZE);
    writeI32(h, rec::H_GLYPH_RESOLUTION, rec::GLYPH_RESOLUTION);
    return rec::HEADER_SIZE_GLYPHS;
}

bool countsFit(const JobContext &job) {
    return job.recordedForms.size() <= static_cast<size_t>(rec::MAX_INDEX) &&
           job.recordedImages.size() <= static_cast<size_t>(rec::MAX_INDEX) &&
           job.recordingPages.size() <= static_cast<size_t>(rec::MAX_U16) &&
           job.glyphRecords.size() <= static_cast<size_t>(rec::MAX_U16);
}

void appendIndex(std::vector<uint8_t> &out, const std::vector<RecordingIndexItem> &index) {
    for (const RecordingIndexItem &e : index) {
        uint8_t b[16];
        writeI32(b, 0, e.offset);
        writeI32(b, 4, e.size);
        writeI32(b, 8, e.nameOffset);
        writeI32(b, 12, e.nameLength);
        out.insert(out.end(), b, b + 16);
    }
}

// The unpacked recording in the order of the format; false when it would
// not fit its 32-bit sizes.
bool joinRecording(JobContext &job, int32_t headerSize, std::vector<uint8_t> &out) {
    if (!countsFit(job)) return false;
    // Summed in 64 bits, as the three sections together may pass 32 bits. One form, two images and
    // four page entries take 3 * 16 + 4 * 32 = 176 bytes of index.
    const uint64_t size = static_cast<uint64_t>(headerSize) +
                          rec::INDEX_ENTRY_SIZE * (job.recordedForms.size() + job.recordedImages.size()) +
                          rec::PAGE_ENTRY_SIZE * job.recordingPages.size() +
                          rec::GLYPH_RECORD_SIZE * job.glyphRecords.size() + job.recordedFormNames.size() +
                          job.recordedImageNames.size() + job.recordingSections[0].size() +
                          job.recordingSections[1].size() + job.recordingSections[2].size();
    if (size > static_cast<uint64_t>(INT32_MAX) - 64) return false;
    out.reserve(size);
    // Only headerSize bytes of the header array go out, which leaves off the glyph fields when
    // there are no glyph records. The order of the appends below is the layout a reader has to
    // follow.
    out.insert(out.end(), job.recordingHeader.begin(), job.recordingHeader.begin() + headerSize);
    appendIndex(out, job.recordedForms);
    appendIndex(out, job.recordedImages);
    for (const auto &p : job.recordingPages) out.insert(out.end(), p.begin(), p.end());
    for (const auto &g : job.glyphRecords) out.insert(out.end(), g.begin(), g.end());
    out.insert(out.end(), job.recordedFormNames.begin(), job.recordedFormNames.end());
    out.insert(out.end(), job.recordedImageNames.begin(), job.recordedImageNames.end());
    for (const auto &s : job.recordingSections) out.insert(out.end(), s.begin(), s.end());
    return true;
}

// Prefix and packed stream. The packing room is deflate's own bound, so a
// recording that does not shrink is still packed rather than lost.
bool packJoined(const std::vector<uint8_t> &joined, int32_t code, std::vector<uint8_t> &out) {
    const auto size = static_cast<int32_t>(joined.size());
    const int32_t room = deflateBufferCapacity(size);
    if (room <= 0) return false;
    out.assign(static_cast<size_t>(room) + rec::PACKED_PREFIX_SIZE, 0);
    const int32_t length = deflateBuffer(size, joined.data(), out.data() + rec::PACKED_PREFIX_SIZE);
    if (length <= 0) return false;
    uint8_t *packed = out.data() + rec::PACKED_PREFIX_SIZE;
    // The packed length is known only after deflate, and scrambling keeps it, so this works in
    // place on just those bytes. The prefix lies outside them and is stored as plain numbers.
    if (scrambleBytes(packed, packed, length, packKey().c_str()) != 0) return false;
    writeI32(out.data(), 0, code + rec::PACKED_CODE_EXTRA);
    writeI32(out.data(), 4, size);
    out.resize(static_cast<size_t>(length) + rec::PACKED_PREFIX_SIZE);
    return true;
}

} // namespace

// Ends the recording and packs it; the order of the steps matters. The end record must be in
// before the last run is closed, the page index must be settled before the header, and the header
// before joining, which copies it. The recorded parts stay in the job, so startRecording or
// freeRecording has to run before the next recording.
int32_t packFinishedRecording(JobContext &job, std::vector<uint8_t> &packed) {
    job.spoolJobId = 0;
    if (!writeRecord(job, rec::OP_END, nullptr, 0, {})) return FAILED;
    addPageIndexEntry(job);
    settlePageIndex(job);
    const int32_t headerSize = settleHeader(job);
    std::vector<uint8_t> joined;
    if (!joinRecording(job, headerSize, joined)) return FAILED;
    if (!packJoined(joined, readI32(job.recordingHeader.data(), rec::H_CODE), packed)) return FAILED;
    std::vector<uint8_t>().swap(joined);
    if (job.keepRecording) {
        // The job takes over the bytes, for keptRecordingSize and copyKeptRecording. The caller's
        // vector is left with whatever was kept before, so only the result
        // RECORDING_FOR_PRINT_SERVICE means that packed holds this recording.
        job.packedRecording.swap(packed);
        // The job's next recording gets the form it goes on with.
        if (job.formSelection.fileName[0]) job.formResendPending = 1;
        return 0;
    }
    return RECORDING_FOR_PRINT_SERVICE;
}

int32_t startRecording(int32_t handle, int32_t pageWidth, int32_t pageHeight, const char *) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    writeI32(job->recordingHeader.data(), rec::H_PAGE_WIDTH, pageWidth);
    writeI32(job->recordingHeader.data(), rec::H_PAGE_HEIGHT, pageHeight);
    return result(restartRecording(*job));
}

// Gives back the memory of the sections but leaves the job ready to record, as the restart writes
// a new start record. The result is 0 for a dead handle too, and when that record could not be
// written.
int32_t freeRecording(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (job) restartRecording(*job);
    return 0;
}

// For the first document this closes the first run: the start record and whatever was recorded
// before the document become entry 0 of the page index, and the first page's commands begin the
// next run. A null name is recorded as an empty one.
int32_t recordStartDoc(int32_t handle, const char *documentName) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece name = ansi(documentName);
    uint8_t block[2] = {};
    if (!putLength(block, 0, name.units)) return FAILED;
    if (!writeRecord(*job, rec::OP_START_DOC, block, sizeof block, {name})) return FAILED;
    addPageIndexEntry(*job);
    return 0;
}

int32_t recordEndPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    // The run is closed whether or not the record went in, so the following page starts its own
    // entry. After a failure the entry keeps zero printer values.
    const bool written = writeRecord(*job, rec::OP_END_PAGE, nullptr, 0, {});
    addPageIndexEntry(*job);
    if (!written) return FAILED;
    uint8_t *e = job->recordingPages.back().data();
    for (int i = 0; i < 6; ++i) writeI16(e, rec::P_PRINTER_VALUES + 2 * i, job->recordedPrinterValues[i]);
    return 0;
}

int32_t recordEndDoc(int32_t handle) {
    const int32_t r = recordBare(handle, rec::OP_END_DOC);
    if (r == 0) liveJob(handle)->recordedDocumentsEnded += 1;
    return r;
}
int32_t recordAbortDoc(int32_t handle) { return recordBare(handle, rec::OP_ABORT_DOC); }

// Has to run before recordEndPage, whose index entry is made from the paper size in twips noted
// here; A4 upright is about 11906 x 16838 twips.
int32_t beginRecordingPage(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    int32_t w = 0, h = 0;
    currentPaperTwips(handle, &w, &h);
    job->recordingPageWidth = w;
    job->recordingPageHeight = h;
    job->recordedPrinterValues[4] = static_cast<int16_t>(w);
    job->recordedPrinterValues[5] = static_cast<int16_t>(h);
    if (!job->formResendPending) return 0;
    // packFinishedRecording sets the flag when a form is still selected: a restarted recording has
    // an empty forms section, so the file has to be embedded and selected again. The flag is
    // cleared before the attempt, so a failure is reported once and not tried again on the next
    // page.
    job->formResendPending = 0;
    const FormSelection &sel = job->formSelection;
    int32_t r = recordSelectForm(handle, sel.fileName, sel.sectionNumber, sel.sectionName, sel.zoom,
                                 sel.offsetX, sel.offsetY);
    if (r == 0 && form::readI16(job->formHeader, form::HDR_VERSION) == form::FORM_VERSION_901)
        r = recordSelectSection(handle, job->sectionName);
    return r;
}

int32_t keptRecordingSize(int32_t handle) {
    JobContext *job = liveJob(handle);
    if (!job || job->packedRecording.empty()) return FAILED;
    return static_cast<int32_t>(job->packedRecording.size());
}

// The buffer must hold at least the bytes that keptRecordingSize returns. The recording stays in
// the job and can be copied again.
int32_t copyKeptRecording(int32_t handle, uint8_t *buffer) {
    JobContext *job = liveJob(handle);
    if (!job || job->packedRecording.empty()) return FAILED;
    std::memcpy(buffer, job->packedRecording.data(), job->packedRecording.size());
    return 0;
}

int16_t embedFormFile(int32_t handle, const char *fileName) {
    return embedFile(handle, rec::SECTION_FORMS, 0, fileName);
}

int16_t embedImageFile(int32_t handle, const char *fileName) {
    return embedFile(handle, rec::SECTION_IMAGES, FOLDER_IMAGES, fileName);
}

// Unlike the file functions, this does not look for the name first, so a repeated name adds a
// second entry, and findByName goes on returning the first. A size of 0 is accepted and gives an
// entry without data.
int16_t embedImageData(int32_t handle, const char *name, int32_t size, const uint8_t *bytes) {
    JobContext *job = liveJob(handle);
    if (!job || !name || size < 0 || (size > 0 && !bytes)) return -1;
    const std::string_view n(name);
    if (!roomForEntry(*job, rec::SECTION_IMAGES, n.size())) return -1;
    const auto offset = static_cast<int32_t>(job->recordingSections[rec::SECTION_IMAGES].size());
    if (!appendSection(*job, rec::SECTION_IMAGES, bytes, static_cast<size_t>(size))) return -1;
    return addIndexEntry(*job, rec::SECTION_IMAGES, offset, n);
}

int16_t embedGlyphImage(int32_t handle, const char *name, int32_t size, const uint8_t *bytes) {
    JobContext *job = liveJob(handle);
    if (!job || !name) return -1;
    // A name already in the index is answered with its number, and size and bytes are then not
    // looked at, so repeated use costs no further room.
    if (const int16_t found = findByName(job->recordedImages, job->recordedImageNames, name)) return found;
    return embedImageData(handle, name, size, bytes);
}

int16_t embedNumberedImageData(int32_t handle, int32_t size, const uint8_t *bytes) {
    JobContext *job = liveJob(handle);
    if (!job) return -1;
    std::string generated;
    return embedNumberedData(handle, *job, size, bytes, generated);
}

int32_t recordSetFieldText(int32_t handle, const char *fieldName, const char *text) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece name = ansi(fieldName), value = ansi(text);
    uint8_t block[4] = {};
    if (!putLength(block, 0, name.units) || !putLength(block, 2, value.units)) return FAILED;
    return result(writeRecord(*job, rec::OP_SET_FIELD_TEXT, block, sizeof block, {name, value}));
}

int32_t recordSetFieldTextW(int32_t handle, const char16_t *fieldName, const char16_t *text) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    // The block states code units while the size of a Piece states bytes, so a text of 5 units has
    // units 5 and size 10.
    const size_t nameUnits = unitCount(fieldName), textUnits = unitCount(text);
    const Piece name{reinterpret_cast<const uint8_t *>(fieldName), nameUnits * 2, nameUnits};
    const Piece value{reinterpret_cast<const uint8_t *>(text), textUnits * 2, textUnits};
    uint8_t block[4] = {};
    if (!putLength(block, 0, nameUnits) || !putLength(block, 2, textUnits)) return FAILED;
    return result(writeRecord(*job, rec::OP_SET_FIELD_TEXT_W, block, sizeof block, {name, value}, true));
}

int32_t recordSelectForm(int32_t handle, const char *fileName, int32_t sectionNumber, const char *sectionName,
                         int32_t zoom, int32_t offsetX, int32_t offsetY) {
    return recordFormCall(handle, rec::OP_SELECT_FORM, fileName, sectionNumber, sectionName, zoom, offsetX,
                          offsetY);
}

int32_t recordSetForm(int32_t handle, const char *fileName, int32_t sectionNumber, const char *sectionName,
                      int32_t zoom, int32_t offsetX, int32_t offsetY) {
    return recordFormCall(handle, rec::OP_SET_FORM, fileName, sectionNumber, sectionName, zoom, offsetX,
                          offsetY);
}

int32_t recordSelectSection(int32_t handle, const char *sectionName) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece name = ansi(sectionName);
    uint8_t block[2] = {};
    if (!putLength(block, 0, name.units)) return FAILED;
    return result(writeRecord(*job, rec::OP_SELECT_SECTION, block, sizeof block, {name}));
}

int32_t recordDrawSection(int32_t handle, int32_t mode) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    // The mode takes four bytes here but two in recordDrawForm; the block size follows from the
    // opcode alone, so neither width may change on its own.
    uint8_t block[4] = {};
    writeI32(block, 0, mode);
    return result(writeRecord(*job, rec::OP_DRAW_SECTION, block, sizeof block, {}));
}

int32_t recordDrawForm(int32_t handle, int32_t mode) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    uint8_t block[2] = {};
    writeI16(block, 0, mode);
    return result(writeRecord(*job, rec::OP_DRAW_FORM, block, sizeof block, {}));
}

int32_t recordSetLong(int32_t handle, int32_t key, int32_t value) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    // Bytes 2 and 3 stay zero, which puts the value at a multiple of four.
    uint8_t block[8] = {};
    writeI16(block, 0, key);
    writeI32(block, 4, value);
    return result(writeRecord(*job, rec::OP_SET_LONG, block, sizeof block, {}));
}

namespace {
// Orientation, paper size, paper length and paper width: the fields of the
// settings text that are present.
void keepPrinterValues(JobContext &job, const char *settings) {
    const auto length = static_cast<int32_t>(std::min<size_t>(std::strlen(settings), INT32_MAX));
    for (int i = 0; i < 4; ++i) {
        char field[32] = {};
        const int32_t n = getQuotedField(i, 0, length, settings, field, sizeof field);
        // A result of 0 or less, or one that does not fit the buffer, leaves the earlier value, so
        // the array keeps what previous settings texts put there.
        if (n > 0 && n < static_cast<int32_t>(sizeof field))
            job.recordedPrinterValues[i] = static_cast<int16_t>(std::strtol(field, nullptr, 10));
    }
}
} // namespace

int32_t recordSetDevMode(int32_t handle, int32_t mode, const char *printerName, const char *settings) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    // The settings may name a file or be the settings text itself. Embedding is tried first: with
    // a file, its number goes into the block and the text is left empty; when embedding fails, the
    // number is 0 and the string is recorded as text.
    const int16_t index = settings && settings[0] ? embedFormFile(handle, settings) : -1;
    const bool file = index > 0;
    const Piece name = ansi(printerName), text = ansi(file ? nullptr : settings);
    uint8_t block[8] = {};
    writeI16(block, 0, file ? index : 0);
    writeI16(block, 2, mode);
    if (!putLength(block, 4, name.units) || !putLength(block, 6, text.units)) return FAILED;
    if (!writeRecord(*job, rec::OP_SET_DEVMODE, block, sizeof block, {name, text})) return FAILED;
    // Only a settings text is read for printer values, and only after its record is in, so a
    // refused record leaves them as they were.
    if (!file && settings) keepPrinterValues(*job, settings);
    return 0;
}

int32_t recordSetString(int32_t handle, int32_t key, const char *text) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece value = ansi(text);
    uint8_t block[4] = {};
    writeI16(block, 0, key);
    if (!putLength(block, 2, value.units)) return FAILED;
    return result(writeRecord(*job, rec::OP_SET_STRING, block, sizeof block, {value}));
}

int32_t recordSetStringW(int32_t handle, int32_t key, const char16_t *text) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const size_t units = unitCount(text);
    uint8_t block[4] = {};
    writeI16(block, 0, key);
    if (!putLength(block, 2, units)) return FAILED;
    const Piece value{reinterpret_cast<const uint8_t *>(text), units * 2, units};
    return result(writeRecord(*job, rec::OP_SET_STRING_W, block, sizeof block, {value}, true));
}

int32_t recordSetFont(int32_t handle, const char *face, int32_t size, int32_t italic, int32_t bold,
                      int32_t width, int32_t angle) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece name = ansi(face);
    uint8_t block[12] = {};
    if (!putLength(block, 0, name.units)) return FAILED;
    writeI16(block, 2, size);
    writeI16(block, 4, italic);
    writeI16(block, 6, bold);
    writeI16(block, 8, width);
    writeI16(block, 10, angle);
    return result(writeRecord(*job, rec::OP_SET_FONT, block, sizeof block, {name}));
}

namespace {
void putTextBox(uint8_t *block, const RecordedTextBox &box) {
    putBox(block, box.x1, box.y1, box.x2, box.y2);
    // Seven 16-bit settings fill bytes 16 to 29, which leaves 30 and 31 for the text length that
    // the callers add.
    for (int i = 0; i < 7; ++i) writeI16(block, 16 + 2 * i, box.settings[i]);
}
} // namespace

int32_t recordDrawText(int32_t handle, const RecordedTextBox &box, const char *text) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece value = ansi(text);
    uint8_t block[32] = {};
    putTextBox(block, box);
    if (!putLength(block, 30, value.units)) return FAILED;
    return result(writeRecord(*job, rec::OP_DRAW_TEXT, block, sizeof block, {value}));
}

int32_t recordDrawTextW(int32_t handle, const RecordedTextBox &box, const char16_t *text) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const size_t units = unitCount(text);
    uint8_t block[32] = {};
    putTextBox(block, box);
    if (!putLength(block, 30, units)) return FAILED;
    const Piece value{reinterpret_cast<const uint8_t *>(text), units * 2, units};
    return result(writeRecord(*job, rec::OP_DRAW_TEXT_W, block, sizeof block, {value}, true));
}

int32_t recordSetFieldImage(int32_t handle, const char *fieldName, const char *fileName) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    // A null or empty file name is allowed and recorded as an empty string, without embedding.
    // Otherwise the record carries the name and not the number, and the image index holds the same
    // name for looking it up.
    if (fileName && fileName[0] && embedImageFile(handle, fileName) < 0) return FAILED;
    const Piece name = ansi(fieldName), file = ansi(fileName);
    uint8_t block[4] = {};
    if (!putLength(block, 0, name.units) || !putLength(block, 2, file.units)) return FAILED;
    return result(writeRecord(*job, rec::OP_SET_FIELD_IMAGE, block, sizeof block, {name, file}));
}

int32_t recordDrawImage(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t imageDpi,
                        int32_t mode, const char *fileName) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    if (embedImageFile(handle, fileName) < 0) return FAILED;
    const Piece file = ansi(fileName);
    uint8_t block[24] = {};
    putBox(block, x1, y1, x2, y2);
    writeI32(block, 16, imageDpi);
    writeI16(block, 20, mode);
    if (!putLength(block, 22, file.units)) return FAILED;
    return result(writeRecord(*job, rec::OP_DRAW_IMAGE, block, sizeof block, {file}));
}

int32_t recordSetFieldImageData(int32_t handle, const char *fieldName, int32_t size, const uint8_t *bytes) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece name = ansi(fieldName);
    uint8_t block[4] = {};
    // Tested before embedding, so an over-long field name does not leave image data behind.
    if (!putLength(block, 0, name.units)) return FAILED;
    std::string generated;
    if (embedNumberedData(handle, *job, size, bytes, generated) < 0) return FAILED;
    // The piece points into generated, which has to live until the record is written. The name has
    // at most 12 characters, as in @$2147483647, so its length fits and the result of putLength is
    // not tested.
    const Piece image = ansi(generated.c_str());
    putLength(block, 2, image.units);
    return result(writeRecord(*job, rec::OP_SET_FIELD_IMAGE_DATA, block, sizeof block, {name, image}));
}

int32_t recordDrawImageData(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t imageDpi,
                            int32_t mode, int32_t size, const uint8_t *bytes) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    std::string generated;
    if (embedNumberedData(handle, *job, size, bytes, generated) < 0) return FAILED;
    const Piece image = ansi(generated.c_str());
    uint8_t block[24] = {};
    putBox(block, x1, y1, x2, y2);
    writeI32(block, 16, imageDpi);
    writeI16(block, 20, mode);
    putLength(block, 22, image.units);
    return result(writeRecord(*job, rec::OP_DRAW_IMAGE_DATA, block, sizeof block, {image}));
}

int32_t recordDrawBarcode(int32_t handle, int32_t x, int32_t y, int32_t height, const char *paramText,
                          int32_t gap, int32_t type, int32_t checkFlag, int32_t direction, const char *data) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece params = ansi(paramText), value = ansi(data);
    // The gap stands in a u16 field: one it cannot hold is refused, not cut.
    if (gap < 0 || gap > rec::MAX_U16) return FAILED;
    uint8_t block[24] = {};
    writeI32(block, 0, x);
    writeI32(block, 4, y);
    writeI32(block, 8, height);
    // The two lengths stand apart, at 12 and 22, with gap, type, check flag and direction between
    // them; the strings still follow in the order of their lengths.
    if (!putLength(block, 12, params.units) || !putLength(block, 22, value.units)) return FAILED;
    writeI16(block, 14, gap);
    writeI16(block, 16, type);
    writeI16(block, 18, checkFlag);
    writeI16(block, 20, direction);
    return result(writeRecord(*job, rec::OP_DRAW_BARCODE, block, sizeof block, {params, value}));
}

int32_t recordDrawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                        const char *values, const char *fonts, const char *options, const char *series,
                        const char *items) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece texts[5] = {ansi(values), ansi(fonts), ansi(options), ansi(series), ansi(items)};
    uint8_t block[32] = {};
    writeI16(block, 0, type);
    writeI32(block, 4, x);
    writeI32(block, 8, y);
    writeI32(block, 12, width);
    writeI32(block, 16, height);
    // The five lengths stand at 20, 22, 24, 26 and 28, in the order in which the strings are
    // appended; the last two bytes of the block stay zero.
    for (int i = 0; i < 5; ++i)
        if (!putLength(block, 20 + 2 * i, texts[i].units)) return FAILED;
    return result(writeRecord(*job, rec::OP_DRAW_GRAPH, block, sizeof block,
                              {texts[0], texts[1], texts[2], texts[3], texts[4]}));
}

void freeGlyphRecords(int32_t handle) {
    // Once these are gone, settleHeader uses the short header and leaves the glyph extra out of
    // the code.
    if (JobContext *job = liveJob(handle)) std::vector<std::array<uint8_t, 68>>().swap(job->glyphRecords);
}

namespace {
// A UTF-16 string of a record: its code units.
Piece utf16(const char16_t *text) {
    const size_t units = unitCount(text);
    return {reinterpret_cast<const uint8_t *>(text), units * 2, units};
}

// Field name and value of a field setter, with `middle` (the row) between
// the two lengths when the block has six bytes.
int32_t recordNamedValue(int32_t handle, uint16_t opcode, Piece name, Piece value, const int32_t *middle,
                         bool isWide) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    uint8_t block[6] = {};
    // Without a row the block is just the two lengths, 4 bytes; with one, the row stands at 2, the
    // value's length moves to 4 and the block takes 6 bytes.
    const int valueAt = middle ? 4 : 2;
    if (!putLength(block, 0, name.units) || !putLength(block, valueAt, value.units)) return FAILED;
    if (middle) writeI16(block, 2, *middle);
    return result(writeRecord(*job, opcode, block, static_cast<size_t>(valueAt) + 2, {name, value}, isWide));
}

int32_t recordBox(int32_t handle, uint16_t opcode, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    uint8_t block[16] = {};
    putBox(block, x1, y1, x2, y2);
    return result(writeRecord(*job, opcode, block, sizeof block, {}));
}
} // namespace

int32_t recordSetFieldGrid(int32_t handle, const char *fieldName, int32_t row, const char *text) {
    return recordNamedValue(handle, rec::OP_SET_FIELD_GRID, ansi(fieldName), ansi(text), &row, false);
}

int32_t recordSetFieldGridW(int32_t handle, const char16_t *fieldName, int32_t row, const char16_t *text) {
    return recordNamedValue(handle, rec::OP_SET_FIELD_GRID_W, utf16(fieldName), utf16(text), &row, true);
}

int32_t recordSetFieldBarcode(int32_t handle, const char *fieldName, const char *data) {
    return recordNamedValue(handle, rec::OP_SET_FIELD_BARCODE, ansi(fieldName), ansi(data), nullptr, false);
}

int32_t recordSetFieldGraph(int32_t handle, const char *fieldName, const char *text) {
    return recordNamedValue(handle, rec::OP_SET_FIELD_GRAPH, ansi(fieldName), ansi(text), nullptr, false);
}

int32_t recordSetFieldLong(int32_t handle, const char *fieldName, int32_t property, int32_t value) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    const Piece name = ansi(fieldName);
    uint8_t block[8] = {};
    if (!putLength(block, 0, name.units)) return FAILED;
    writeI16(block, 2, property);
    writeI32(block, 4, value);
    return result(writeRecord(*job, rec::OP_SET_FIELD_LONG, block, sizeof block, {name}));
}

int32_t recordDrawLine(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return recordBox(handle, rec::OP_DRAW_LINE, x1, y1, x2, y2);
}

int32_t recordDrawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerRadius,
                      int32_t cornerBits) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    uint8_t block[24] = {};
    putBox(block, x1, y1, x2, y2);
    // Keeps the low 16 bits and extends their sign to the 32-bit field: 300 stays 300, 65535
    // becomes -1 and 40000 becomes -25536.
    writeI32(block, 16, static_cast<int16_t>(cornerRadius & 0xFFFF));
    writeI16(block, 20, cornerBits);
    return result(writeRecord(*job, rec::OP_DRAW_BOX, block, sizeof block, {}));
}

int32_t recordDrawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return recordBox(handle, rec::OP_DRAW_ELLIPSE, x1, y1, x2, y2);
}

int32_t recordDrawArc(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startX,
                      int32_t startY, int32_t endX, int32_t endY, int32_t type) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    uint8_t block[36] = {};
    putBox(block, x1, y1, x2, y2);
    // These four values are two points and not a box: the start at 16 and 20, the end at 24 and
    // 28. The type at 32 and two zero bytes complete the 36.
    putBox(block + 16, startX, startY, endX, endY);
    writeI16(block, 32, type);
    return result(writeRecord(*job, rec::OP_DRAW_ARC, block, sizeof block, {}));
}

int32_t recordDrawPolygon(int32_t handle, int32_t closed, int32_t straight, const char *points) {
    JobContext *job = liveJob(handle);
    if (!job) return FAILED;
    // The points are recorded as the text given and are not parsed here, so a malformed list is
    // recorded without an error.
    const Piece text = ansi(points);
    uint8_t block[6] = {};
    writeI16(block, 0, closed);
    writeI16(block, 2, straight);
    if (!putLength(block, 4, text.units)) return FAILED;
    return result(writeRecord(*job, rec::OP_DRAW_POLYGON, block, sizeof block, {text}));
}
