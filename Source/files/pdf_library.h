// The scope of every piece of PoDoFo work. PoDoFo keeps process-wide state that is not
// safe on two threads (its dates go through localtime()'s one static buffer), so its work
// runs on one thread at a time; and it asks OpenSSL's default context for RC4 and AES,
// which on the host's default context may lack RC4: the plug-in's context serves instead,
// as the calling thread's default for the scope only.
#pragma once

#include <mutex>

#include "crypto/openssl_library.h"

class PdfLibraryScope {
 public:
  PdfLibraryScope();
  PdfLibraryScope(const PdfLibraryScope&) = delete;
  PdfLibraryScope& operator=(const PdfLibraryScope&) = delete;

 private:
  std::lock_guard<std::mutex> lock_;
  ThreadDefaultLibrary library_;
};
