// Reads mutated PDF files: the page count, and the first page extracted into a new PDF in
// memory. No crash; a failure stores no result.
//
// PoDoFo 0.9.8 loses the filter it made when decoding a broken stream fails (a few KiB, inside
// the library); that one leak is suppressed here, every other one still stops the run.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/pdf_functions.h"
#include "support/plugin_call.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:PoDoFo::PdfFilterFactory::Create\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  static vltest::PluginSession session;
  const auto pdf = vltest::container({{"FNAM", "f.pdf"}, {"FILE", std::string(reinterpret_cast<const char*>(data), size)}});
  const auto count = vltest::call(VL_PDFPageCount, 751, {pdf});
  if (count.code != 0 && count.native_type != 0) std::abort();
  const auto page = vltest::call(VL_PDFGetPages, 752, {pdf, "", vltest::number(1), vltest::number(1)});
  if (page.code != 0 && !page.streams.empty()) std::abort();
  return 0;
}
