// The catch pattern of the XML functions: each call first notes the calling thread's state
// in the XML library, which the library's clean-up then frees (see xml_library.h).
#pragma once

#include <utility>

#include "core/external_call.h"
#include "text/xml/xml_library.h"

template <class Work>
fmx::errcode run_xml_external(Work&& work) noexcept {
  NoteXMLThreadState();
  return run_external(std::forward<Work>(work));
}
