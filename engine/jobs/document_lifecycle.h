// Documents and pages of a job. A job holds at most one document, a document
// at most one open page; drawing opens the next page on demand.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the next page of the started document: the job's step that
// beginPageIfNeeded runs when no page is open. 0, or the failure.
int32_t openNextPage(int32_t handle);
// A PDF job's document left open (a page too) finished as kbEndPage and
// kbEndDoc finish it; 0 when there was none to finish, else their result.
int32_t finishOpenPdfDocument(int32_t handle);
// Carries the job's drawing settings onto the device of a new page.
int32_t reapplyDrawingState(int32_t handle);
// The default printer's name from WIN.INI [windows] device= (up to the first
// comma); false when there is none or it does not fit `size`.
bool defaultPrinterFromProfile(char *out, size_t size);
