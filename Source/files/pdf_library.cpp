#include "files/pdf_library.h"

#include <podofo/podofo.h>

namespace {

std::mutex& pdf_library_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

PdfLibraryScope::PdfLibraryScope() : lock_(pdf_library_mutex()) {
  // Its messages to standard error are switched off once, under the lock.
  static const bool quiet = [] {
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfError::EnableDebug(false);
    return true;
  }();
  (void)quiet;
}
