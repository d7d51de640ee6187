// The per-job record behind every job handle. Each subsystem has a part of
// its own, plain data of the shared record types, all defined here in the low
// core; the record is the sum of the parts, so every folder reaches every
// field by its own name (job.outputDc, job.formLayouts, job.pdfDocument).
#pragma once

#include "core/device_kind.h"          // the tests on deviceKind
#include "core/job_collection_state.h" // the metafile collection being written
#include "core/job_device_state.h"     // devices, resolutions, placement on the page
#include "core/job_document_state.h"   // document and pages, printer, output, capture
#include "core/job_draw_state.h"       // device layer, effects, free drawing, brushes
#include "core/job_form_state.h"       // the loaded form, item drawing, field settings
#include "core/job_pdf_state.h"        // the PDF document, its settings and warnings
#include "core/job_recording_state.h"  // the command recording and the kept packed bytes
#include "core/job_settings.h"         // settings by key kept by the core
#include "core/job_text_state.h"       // text context, item fonts, PDF font map

struct JobContext : JobDeviceState,
                    JobDocumentState,
                    JobSettings,
                    DrawJobState,
                    FormJobState,
                    PdfJobState,
                    TextJobState,
                    JobCollectionState,
                    JobRecordingState {};
