// A parameter that is either a container or a path, read as UTF-8 text.
#pragma once

#include <cstdint>
#include <string>

#include "fmx/fmx.h"

// A container gives its bytes as they are; a path gives the file's text converted from the
// thread's text encoding. `from`, `to` (0: not given) and a delimiter select an extract as
// ReadFileAsUTF8Extract does; a container's delimited extract goes through a temporary
// file, and failing to write that file fails the call. A missing file gives empty text
// and records 2.
std::string ParameterPathOrContainerAsUTF8(const fmx::DataVect& parameters, uint32_t i,
                                           uint64_t from, uint64_t to,
                                           const std::string& delimiter);
