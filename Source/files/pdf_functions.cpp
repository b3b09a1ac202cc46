#include "files/pdf_functions.h"

#include <algorithm>
#include <string>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "files/file_errors.h"
#include "files/pdf_document.h"
#include "files/pdf_library.h"

namespace {

// A PDF parameter: a container's bytes, or else the file its text names.
PdfDocumentPtr ParameterAsPDF(const fmx::DataVect& parameters, uint32_t i) {
  if (BinaryDataAvailable(parameters, i)) return load_pdf(ParameterAsVectorChar(parameters, i));
  return load_pdf(ParameterAsPath(parameters, i));
}

// Runs the PDF work, all of it inside the library's scope (the documents it makes are
// destroyed inside it too): PoDoFo's errors give PoDoFo's own number, file-system errors
// theirs.
template <class Work>
fmx::errcode pdf_call(Work&& work) {
  return run_external([&]() -> fmx::errcode {
    const PdfLibraryScope scope;
    try {
      return file_error_code(work);
    } catch (const PoDoFo::PdfError& e) {
      return static_cast<fmx::errcode>(e.GetError());
    }
  });
}

// The new PDF over the output path (no result), or as a "FILE" container named after the
// first parameter; a PDF is no text, so a container without a name is named anyway.
void store_pdf(PoDoFo::PdfMemDocument& document, const boost::filesystem::path& output,
               const fmx::DataVect& parameters, fmx::Data& result) {
  if (!output.empty()) {
    write_pdf(document, output);
    return;
  }
  const std::string name = ParameterFileName(parameters, 0);
  SetResult(name.empty() ? kUnnamedContainerFile : name, pdf_bytes(document), "FILE", result);
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_PDFAppend) {
  return pdf_call([&] {
    PdfDocumentPtr document = ParameterAsPDF(parameters, 0);
    if (BinaryDataAvailable(parameters, 1)) {
      document->Append(*load_pdf(ParameterAsVectorChar(parameters, 1)));
    } else {
      const auto paths = ParameterAsStringValueList(parameters, 1, true, false);
      for (const auto& path : paths->values) document->Append(*load_pdf(boost::filesystem::path(path)));
    }
    store_pdf(*document, ParameterAsPath(parameters, 2), parameters, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_PDFPageCount) {
  return pdf_call([&] { SetResult(static_cast<double>(pdf_pages(*ParameterAsPDF(parameters, 0)).size()), result); });
}

VL_EXTERNAL_FUNCTION(VL_PDFGetPages) {
  return pdf_call([&] {
    PdfDocumentPtr source = ParameterAsPDF(parameters, 0);
    const std::vector<PoDoFo::PdfObject*> pages = pdf_pages(*source);
    const int64_t page_count = static_cast<int64_t>(pages.size());
    const int64_t index = std::max<int64_t>(ParameterAsIndex(parameters, 2, 1), 0);
    const int64_t last = ParameterAsLong(parameters, 3, 0);
    if (last == 0 && page_count == 0) return;
    // A range that ends before it starts, or starts past the last page, holds no page: an
    // error, not an empty PDF.
    if ((last != 0 && last - index < 1) || index >= page_count)
      throw PoDoFo::PdfError(PoDoFo::ePdfError_PageNotFound);
    const int64_t count = std::min(last != 0 ? last - index : page_count, page_count - index);
    const std::vector<PoDoFo::PdfObject*> range(pages.begin() + index, pages.begin() + index + count);
    PdfDocumentPtr extract = copy_pages(*source, range);
    store_pdf(*extract, ParameterAsPath(parameters, 1), parameters, result);
  });
}
