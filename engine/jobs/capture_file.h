// The file a captured printer job prints into, and the captured document
// handed on from it: always from the file the printer wrote (by handle),
// never from whatever a name holds later.
#pragma once

#include <cstdint>

#include "core/job_context.h"

// Names the capture file of the next document: a random name nobody has in
// the capture folder, or in the temporary folder when none is set, drawn
// under the mutex the print service shares. The printer makes the file, as
// its private output (DI_PRIVATE_OUTPUT): without a name where the file
// system allows, else at that name with mode 0600. False with the
// platform's error.
bool makeCaptureFile(JobContext &job);
// After EndDoc: takes hold of the file the printer wrote. False when it
// wrote none.
bool takePrintedCapture(JobContext &job);
// The captured document's size in bytes; ERR_NO_CAPTURE_FILE when there is
// none, or it is empty or too large.
int32_t capturedSize(const JobContext &job);
// The whole captured document into `buffer` (capturedSize bytes); 0 or
// ERR_NO_CAPTURE_FILE.
int32_t readCapturedDocument(const JobContext &job, uint8_t *buffer);
// The captured document written to the file `name`, which takes it whole or
// keeps what it had; 0 or -1.
int32_t writeCapturedDocument(const JobContext &job, const char *name);
// Lets go of the captured document and deletes the capture file where it
// has a name.
void releaseCaptureFile(JobContext &job);
