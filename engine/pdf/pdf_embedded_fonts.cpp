#include "pdf/pdf_document.h"
namespace pdf {
void PdfDocument::registerPendingFaces() {}
void PdfDocument::writeEmbeddedFonts() {}
}
