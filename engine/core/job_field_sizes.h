// Sizes of the fixed text fields of the job record, terminator included.
#pragma once

#include <cstddef>

constexpr size_t PRINTER_NAME_SIZE = 257;
constexpr size_t PATH_FIELD_SIZE = 261;   // at most 260 characters
constexpr size_t DOCUMENT_NAME_SIZE = 33; // the DOCINFO title: first 32 characters
constexpr size_t CAPTURE_FILE_NAME_SIZE = 310;
constexpr size_t PAGE_TITLE_UNITS = 101;
