// The PDF font map (string setting 55): pairs of a face and the face the
// PDF writer shows in its place, "*" standing for any face.
#pragma once

#include <cstdint>

#include "pdf/pdf_facade.h"
#include "text/item_font.h"

constexpr int32_t FONT_MAP_FIELD_SIZE = 32; // a face of the map, terminator included
constexpr int32_t MAX_MAPPED_PDF_FACES = 100;
constexpr int32_t PDF_SETTING_FONT_DC = 30; // the DC whose fonts a face is taken from
constexpr int32_t PDF_SETTING_REGISTER_FACE = 29;

// The substitute the map gives for currentFace: the pair naming the face
// itself wins, else the first "*" pair. 1 and the face in out, or 0.
int32_t chooseMappedFace(const char *map, int32_t mapLength, const char *currentFace,
                         char out[FONT_MAP_FIELD_SIZE]);

// The font-map step of the line renderers on PDF jobs, up to the face to
// select: chooses the substitute for currentFace, registers it with the
// job's PDF writer the first time (remembering at most 100 faces), and
// gives the face to select in out ("@" first while the job's item face is
// vertical). 0, or -1 when the map gives no substitute (or there is no map).
int32_t mapPdfFontFace(int32_t handle, const char *map, int32_t mapLength, const char *currentFace,
                       char out[FONT_MAP_FIELD_SIZE + 1]);

// The same over the job's own font map (string setting 55).
int32_t mapPdfFontFace(int32_t handle, const char *currentFace, char out[FONT_MAP_FIELD_SIZE + 1]);

// Selects a face in the job's PDF writer and keeps it as the job's current
// PDF face; the writer's result (0, or non-zero when it has no font for it).
// `logical` tells of the logical font the page image draws the face with.
int32_t selectPdfFace(int32_t handle, const char *face, int32_t size, int32_t italic, int32_t bold,
                      int32_t width, int32_t angle, const PdfLogicalFont &logical = {});

// The logical font of the job's current PDF face.
PdfLogicalFont pdfFaceLogicalFont(const JobContext &job);

// Selects the job's current PDF face again in its writer, after drawing that
// chose faces of its own there; the writer's result, or -1 without a
// writer or a current face.
int32_t reselectPdfFace(int32_t handle);

// The same for a text item or grid cell: the face of its font entry, as the
// item's fonts have it (pitch and family, character set, natural width), and
// the attributes' size, styles, width and angle.
int32_t selectItemPdfFace(int32_t handle, const ItemFontEntry &entry, const TextAttributes &a);

// Called by the line renderers on PDF jobs: selects the font map's
// substitute for the current PDF face with that face's values. 0 when a
// substitute was selected, -1 when the map gives none.
int32_t mapPdfFont(int32_t handle);
