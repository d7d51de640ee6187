// Hostile images and metafiles of the image tests' folder and the metafile
// fuzz target's seeds, drawn by kbDrawImage into a page-sized box on a PNG
// page image, a PDF job and a captured 600-dpi printer job, against their
// bounds: at most 2 s and 1 GB on the page image and PDF, 5 s and 1.5 GB on
// the printer, the printer at most three times the page image's time, and
// the same result on all three (the PDF page takes no metafile).
#pragma once

#include <filesystem>

namespace hostileimages {

// Runs every case (or, with HOSTILE_IMAGE_CASES set, those whose name
// holds its text) in a child process of its own with its files in
// `folder`, prints its figures; true when every bound is met.
bool runAll(const std::filesystem::path &folder);

} // namespace hostileimages
