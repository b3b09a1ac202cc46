// Reads mutated PDF files: the page count, and the first page extracted into a new PDF in
// memory. No crash; a failure stores no result.
//
// PoDoFo 0.9.8 can lose what its decoding filters hold when decoding a broken stream fails
// (the filter itself, or zlib's inflater that its flate filter started and never ends): a
// few KiB inside the library. The plug-in refuses the streams whose predictor would do it
// before PoDoFo decodes them; what it cannot foresee is suppressed by the
// library's own frame that makes and starts the filters, which is accepted to hide any other
// leak whose allocation passes through it; zlib and the plug-in are never suppressed. The
// flate filter's frames are seen only when the allocation's whole stack is recorded (zlib has
// no frame pointers), hence the slow unwinding on malloc, kept to the few frames that reach
// that one (a run takes about three times as long).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/pdf_functions.h"
#include "support/plugin_call.h"

// Its parser loses in the same way what decrypting an encrypted string or stream holds when
// that fails, for which its own frames stand as well.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:PoDoFo::PdfFilterFactory::CreateDecodeStream\n"
         "leak:PoDoFo::PdfTokenizer::ReadString\n"
         "leak:PoDoFo::PdfParserObject::ParseStream\n";
}

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:malloc_context_size=8"; }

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
