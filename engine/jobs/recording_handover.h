// The end of a recording job's documents: packing, the hand-over of a
// recording that is not kept to the print service, and kbClose's writing of a
// kept one.
#pragma once

#include <cstdint>

// Packs the recording and, unless it is kept, hands it to the print service
// (the job id); the job's next document starts afresh either way. -111 when
// it cannot be packed or stored.
int32_t packRecording(int32_t handle);
// kbClose of a recording job: stores a recording that is not kept (the job
// id), writes a kept one to the output name (0, -111 or -44).
int32_t closeRecording(int32_t handle, bool aborted);
