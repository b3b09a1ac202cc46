// Per-thread state of the core. Other areas keep their own thread_local state beside their
// owners; each lives from a thread's first use to its end.
#pragma once

#include <string>

#include "fmx/types.h"

extern thread_local fmx::errcode g_last_error;
extern thread_local fmx::errcode g_last_ddl_error;
// Encoding for text files and for byte results given as text.
extern thread_local std::string g_text_encoding;
