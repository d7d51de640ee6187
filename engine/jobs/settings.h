// Settings by numeric key: kbSetLong, kbGetLong, kbSetString, kbSetStringW
// (declared in kbrapi101.h). The keys' values live in the JobContext; the
// parts that read them take them from there.
#pragma once

#include <cstdint>
#include <string>

// The paper code of a form as a DMPAPER code (long query 2).
int32_t formPaperToDmPaper(int32_t paperCode);
// The loaded form's orientation and DMPAPER paper code (long queries 1 and 2).
int32_t formOrientationAndPaper(int32_t handle, int32_t *orientation, int32_t *paper);
// The loaded form's orientation and paper as a printer-settings text; a
// user size also gives its length and width (long queries 4 and 3) as the
// paper lies in the printer, which turns it for a landscape form. Empty
// when the form names no paper.
std::string formPaperSettings(int32_t handle);

// Limits of the kept texts.
constexpr int32_t MAX_EMBED_FACES = 100;
constexpr int32_t MAX_FONT_MAP_TEXT = 100000;
