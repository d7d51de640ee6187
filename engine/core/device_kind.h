// Output kinds of a job and the tests on them. Every place that asks what a
// job writes to asks here.
#pragma once

#include <cstdint>

// Output kinds as stored in the record. The API also accepts 5 (kept
// recording, stored as 7) and 13 (captured printer, stored as 2).
constexpr int32_t DEVICE_WINDOW = 1;
constexpr int32_t DEVICE_PRINTER = 2;
constexpr int32_t DEVICE_BMP = 3;
constexpr int32_t DEVICE_COLLECTION = 4;
constexpr int32_t DEVICE_RECORDING_KEPT = 5; // API value only
constexpr int32_t DEVICE_RECORDING = 7;
constexpr int32_t DEVICE_PDF = 9;
constexpr int32_t DEVICE_JPEG = 10;
constexpr int32_t DEVICE_TIFF = 11;
constexpr int32_t DEVICE_PNG = 12;
constexpr int32_t DEVICE_PRINTER_CAPTURE = 13; // API value only

inline bool isWindowKind(int32_t kind) { return kind == DEVICE_WINDOW; }
inline bool isPrinterKind(int32_t kind) { return kind == DEVICE_PRINTER; }
inline bool isPdfKind(int32_t kind) { return kind == DEVICE_PDF; }
inline bool isCollectionKind(int32_t kind) { return kind == DEVICE_COLLECTION; }
inline bool isRecordingKind(int32_t kind) { return kind == DEVICE_RECORDING; }
inline bool isBmpKind(int32_t kind) { return kind == DEVICE_BMP; }
inline bool isTiffKind(int32_t kind) { return kind == DEVICE_TIFF; }
inline bool isPrinterOrPdfKind(int32_t kind) { return isPrinterKind(kind) || isPdfKind(kind); }

// BMP, JPEG and PNG page images, and the multi-page TIFF file.
inline bool isPageImageKind(int32_t kind) {
    return kind == DEVICE_BMP || kind == DEVICE_JPEG || kind == DEVICE_TIFF || kind == DEVICE_PNG;
}

// The same tests on anything that carries a deviceKind (the job record).
template <class Job> bool isWindow(const Job &job) { return isWindowKind(job.deviceKind); }
template <class Job> bool isPrinter(const Job &job) { return isPrinterKind(job.deviceKind); }
template <class Job> bool isPdf(const Job &job) { return isPdfKind(job.deviceKind); }
template <class Job> bool isCollection(const Job &job) { return isCollectionKind(job.deviceKind); }
template <class Job> bool isRecording(const Job &job) { return isRecordingKind(job.deviceKind); }
template <class Job> bool isPrinterOrPdf(const Job &job) { return isPrinterOrPdfKind(job.deviceKind); }
template <class Job> bool isPageImage(const Job &job) { return isPageImageKind(job.deviceKind); }
template <class Job> bool isBmp(const Job &job) { return isBmpKind(job.deviceKind); }
template <class Job> bool isTiff(const Job &job) { return isTiffKind(job.deviceKind); }
