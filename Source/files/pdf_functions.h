// External functions on whole PDF documents: appending, counting and extracting pages.
#pragma once

#include "core/external_function.h"

// 750: a PDF with other PDFs (a container, or paths one per line) appended.
VL_EXTERNAL_FUNCTION(VL_PDFAppend);
// 751: the number of pages of a PDF.
VL_EXTERNAL_FUNCTION(VL_PDFPageCount);
// 752: a range of pages of a PDF as a new PDF.
VL_EXTERNAL_FUNCTION(VL_PDFGetPages);
