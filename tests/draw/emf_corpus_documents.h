// Drawings, charts and text as LibreOffice Draw documents (flat XML), for
// LibreOffice to export as metafiles: the corpus of metafiles written by
// another program.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace emfcorpus {

// name (without extension) and the document.
std::vector<std::pair<std::string, std::string>> libreOfficeDocuments();

} // namespace emfcorpus

#include <cstdint>

namespace emfcorpus {

// Metafiles built record by record the way other programs write them: map
// modes with window and viewport, world transforms, wide pens in paths,
// clipping by rectangles, regions and paths, bitmaps and gradients, and
// text aligned, spaced and turned. name and bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> builtMetafiles();

} // namespace emfcorpus
