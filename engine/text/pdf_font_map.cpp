/*
 * Replaces the face a PDF job asks for with the one its font map names, and keeps the job's
 * current face so that it can be selected again. selectPdfFace stores the face and its values in
 * the JobContext and hands them to the writer. mapPdfFont later looks the stored name up in the
 * map, registers a substitute not yet remembered, and selects it with the stored values. A face
 * must therefore have been selected before mapPdfFont or reselectPdfFace is called.
 */
#include "text/pdf_font_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/form_format.h"
#include "core/text_attributes.h"

#include "core/job_context.h"
#include "core/job_table.h"
#include "pdf/pdf_facade.h"

namespace {

// The next comma-separated field from position: at most capacity - 1 bytes
// are kept; the position moves one byte past where the copy stopped.
int32_t nextField(int32_t &position, int32_t length, const char *text, int32_t capacity, char *field) {
    int32_t n = 0;
    while (position < length && text[position] != ',' && n < capacity - 1) field[n++] = text[position++];
    field[n] = 0;
    // Steps over the comma. After the last field the position ends at length + 1: "Arial,Foo" has
    // 9 bytes and leaves it at 10, which ends the caller's loop.
    ++position;
    return n;
}

bool isRemembered(const JobContext &job, const char *face) {
    // The count is capped so that the scan stays inside the array.
    const int32_t count = job.mappedPdfFaceCount < MAX_MAPPED_PDF_FACES ? job.mappedPdfFaceCount
                                                                        : MAX_MAPPED_PDF_FACES;
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(job.mappedPdfFaces[i], face) == 0) return true;
    return false;
}

} // namespace

// Whole substitutes are copied into these entries with memcpy, so both sizes must agree.
static_assert(sizeof(JobContext::mappedPdfFaces[0]) == FONT_MAP_FIELD_SIZE);

// Scans the pairs in order, bounded by mapLength, so the map needs no terminator. With "*,A,B,C",
// face B gives C although "*" comes first, and face D gives A.
int32_t chooseMappedFace(const char *map, int32_t mapLength, const char *currentFace,
                         char out[FONT_MAP_FIELD_SIZE]) {
    out[0] = 0;
    if (!map || mapLength <= 0) return 0;
    bool chosen = false;
    int32_t position = 0;
    while (position < mapLength) {
        char face[FONT_MAP_FIELD_SIZE], substitute[FONT_MAP_FIELD_SIZE];
        nextField(position, mapLength, map, FONT_MAP_FIELD_SIZE, face);
        nextField(position, mapLength, map, FONT_MAP_FIELD_SIZE, substitute);
        if (std::strcmp(face, currentFace) == 0) {
            std::memcpy(out, substitute, sizeof substitute);
            return 1;
        }
        // Only the first "*" pair is kept, and the scan goes on because a later pair may still
        // name the face itself.
        if (!chosen && std::strcmp(face, "*") == 0) {
            std::memcpy(out, substitute, sizeof substitute);
            chosen = true;
        }
    }
    return chosen ? 1 : 0;
}

int32_t mapPdfFontFace(int32_t handle, const char *map, int32_t mapLength, const char *currentFace,
                       char out[FONT_MAP_FIELD_SIZE + 1]) {
    out[0] = 0;
    JobContext *job = lookupJobContext(handle);
    if (!job) return -1;
    char substitute[FONT_MAP_FIELD_SIZE];
    if (!chooseMappedFace(map, mapLength, currentFace, substitute)) return -1;
    // A remembered "*" stands for every face and skips registration altogether.
    if (!isRemembered(*job, substitute) && !isRemembered(*job, "*")) {
        char dc[24];
        std::snprintf(dc, sizeof dc, "%lu",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(job->outputDc)));
        // The DC goes first, since the registration that follows takes the face from it. It
        // travels as decimal text.
        pdfSetProperty(job->pdfDocument, PDF_SETTING_FONT_DC, dc);
        // A face that the writer refuses, or that finds the list full, is not remembered, so it is
        // registered again at its next use. The substitute is returned either way.
        if (pdfSetProperty(job->pdfDocument, PDF_SETTING_REGISTER_FACE, substitute) == 0 &&
            job->mappedPdfFaceCount < MAX_MAPPED_PDF_FACES) {
            std::memcpy(job->mappedPdfFaces[job->mappedPdfFaceCount], substitute, sizeof substitute);
            ++job->mappedPdfFaceCount;
        }
    }
    // The extra byte of out is for the "@": 1 + 31 characters + the terminator make 33.
    std::snprintf(out, FONT_MAP_FIELD_SIZE + 1, "%s%s", job->verticalFaceFlag ? "@" : "", substitute);
    return 0;
}

int32_t mapPdfFontFace(int32_t handle, const char *currentFace, char out[FONT_MAP_FIELD_SIZE + 1]) {
    out[0] = 0;
    const JobContext *job = lookupJobContext(handle);
    if (!job || job->fontMapText.empty()) return -1;
    return mapPdfFontFace(handle, job->fontMapText.data(), static_cast<int32_t>(job->fontMapText.size()),
                          currentFace, out);
}

int32_t selectPdfFace(int32_t handle, const char *face, int32_t size, int32_t italic, int32_t bold,
                      int32_t width, int32_t angle, const PdfLogicalFont &logical) {
    JobContext *job = lookupJobContext(handle);
    if (!job) return -1;
    // The values are stored before the writer is called, so they stay current even when it reports
    // failure. A null face is stored as an empty name, which reselectPdfFace takes as no current
    // face.
    std::snprintf(job->pdfFaceName, sizeof job->pdfFaceName, "%s", face ? face : "");
    job->pdfFaceSize = size;
    job->pdfFaceItalic = italic;
    job->pdfFaceBold = bold;
    job->pdfFaceWidth = width;
    job->pdfFaceAngle = angle;
    job->pdfFacePitchAndFamily = logical.pitchAndFamily;
    job->pdfFaceCharSet = logical.charSet;
    job->pdfFaceNaturalWidth = logical.naturalWidth;
    return pdfSetFont(job->pdfDocument, job->outputDc, job->pdfFaceName, size, italic, bold, width, angle,
                      logical);
}

PdfLogicalFont pdfFaceLogicalFont(const JobContext &job) {
    return PdfLogicalFont{job.pdfFacePitchAndFamily, job.pdfFaceCharSet, job.pdfFaceNaturalWidth};
}

int32_t reselectPdfFace(int32_t handle) {
    const JobContext *job = lookupJobContext(handle);
    if (!job || !job->pdfDocument || !job->pdfFaceName[0]) return -1;
    // selectPdfFace writes into job->pdfFaceName, so passing that same buffer would make snprintf
    // read and write overlapping memory.
    char face[sizeof job->pdfFaceName];
    std::memcpy(face, job->pdfFaceName, sizeof face);
    face[sizeof face - 1] = '\0';
    return selectPdfFace(handle, face, job->pdfFaceSize, job->pdfFaceItalic, job->pdfFaceBold, job->pdfFaceWidth,
                         job->pdfFaceAngle, pdfFaceLogicalFont(*job));
}

int32_t selectItemPdfFace(int32_t handle, const ItemFontEntry &entry, const TextAttributes &a) {
    // The entry's face is copied by its length; the zeroed buffer and the clamp to one byte less
    // than its size guarantee a terminator.
    char face[form::FONT_FACE_SIZE] = {};
    if (entry.face)
        std::memcpy(face, entry.face,
                    static_cast<size_t>(std::clamp<int32_t>(entry.faceLength, 0, form::FONT_FACE_SIZE - 1)));
    const JobContext *job = lookupJobContext(handle);
    if (!job) return -1;
    // The natural width is asked for only when multibyteFontMode is 1; otherwise the flag is
    // false.
    return selectPdfFace(handle, face, a.size, a.italic, a.bold, a.widthPercent, a.angle,
                         PdfLogicalFont{itemPitchAndFamily(entry), ITEM_FONT_CHARSET,
                                        job->multibyteFontMode == 1 && itemNaturalWidth(entry, a)});
}

// Returns 0 once a substitute is found, whatever pdfSetFont reports for it.
int32_t mapPdfFont(int32_t handle) {
    JobContext *job = lookupJobContext(handle);
    if (!job) return -1;
    char face[FONT_MAP_FIELD_SIZE + 1];
    if (mapPdfFontFace(handle, job->pdfFaceName, face) != 0) return -1;
    // The current face stays the one the item asked for, so that the next
    // lookup finds the same substitute.
    pdfSetFont(job->pdfDocument, job->outputDc, face, job->pdfFaceSize, job->pdfFaceItalic, job->pdfFaceBold,
               job->pdfFaceWidth, job->pdfFaceAngle, pdfFaceLogicalFont(*job));
    return 0;
}
