// The debug report: the plug-in's, the host's and the calling thread's state as one JSON
// text (Poco's writer, keys sorted, indent 1). Secrets show as "*" for each of their
// bytes, by the one list the transfer trace masks by.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "fmx/types.h"

// What the report takes from outside the thread state: the error pair as it stood before
// the call cleared it, the host's ids and the date text.
struct DebugReportContext {
  fmx::errcode last_error = 0;
  fmx::errcode last_ddl_error = 0;
  uint64_t file_id = 0;
  uint64_t session_id = 0;
  std::string date;
};

// The local time in ctime's form ("Mon Dec 21 09:05:03 2026"), no trailing white space;
// formatted without a shared buffer.
std::string report_date(std::time_t when);

// The report of the calling thread's state; reads the plug-in object when there is one.
std::string debug_information(const DebugReportContext& context);
