// PDF documents through PoDoFo: loading from a file or from bytes (screened first, see
// files/pdf_screening.h), the pages the page tree holds, copying pages into a new document, and writing a document to bytes or over a file. PoDoFo's PdfError
// passes to the caller. Every call here, and every document's destruction, belongs inside a
// PdfLibraryScope (files/pdf_library.h).
#pragma once

#include <memory>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <podofo/podofo.h>

using PdfDocumentPtr = std::unique_ptr<PoDoFo::PdfMemDocument>;

PdfDocumentPtr load_pdf(const boost::filesystem::path& path);
PdfDocumentPtr load_pdf(const std::vector<char>& bytes);

// The pages the document's page tree holds, in order, found by walking it: the counts its
// nodes claim are not trusted. A node met twice counts once.
std::vector<PoDoFo::PdfObject*> pdf_pages(PoDoFo::PdfMemDocument& document);

// A new document holding the source's given pages (from pdf_pages) in order and only the
// objects those pages reach: references to other pages and to the page tree become null.
PdfDocumentPtr copy_pages(PoDoFo::PdfMemDocument& source, const std::vector<PoDoFo::PdfObject*>& pages);

std::vector<char> pdf_bytes(PoDoFo::PdfMemDocument& document);
// Written beside the path and renamed over it: an existing file is replaced only by a
// complete document. File-system errors raise boost's filesystem_error.
void write_pdf(PoDoFo::PdfMemDocument& document, const boost::filesystem::path& path);
