// The trace of a thread's last transfer, written by libcurl's debug callback: one record
// per chunk, label line then rows of at most 64 characters, every record and row ending in
// "\r"; informational text as libcurl gives it. Secrets (in informational text too: cookie
// values, URL credentials) are masked before a record is written (secret_masking.h), and
// data rows are bounded per direction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <curl/curl.h>

class CurlTrace {
 public:
  // Data rows kept per direction (received, sent); the rest is counted, not shown.
  static constexpr size_t kDataLimit = 64 * 1024;

  // Empty text, counts and exchange state: the start of a transfer.
  void reset() noexcept;
  // One chunk of the given libcurl kind; unknown kinds write nothing.
  void record(int kind, const char* data, size_t size);
  // Adds, per direction, one row saying how many data bytes were left out (when any were).
  void finish();
  const std::string& text() const noexcept { return text_; }

 private:
  void write_record(const char* label, const char* data, size_t size, size_t shown);
  void mask_commands(std::string& block, bool outgoing);

  std::string text_;
  size_t shown_[2] = {0, 0};
  uint64_t left_out_[2] = {0, 0};
  bool in_auth_exchange_ = false;  // a SASL exchange, whose lines carry the password
};

extern thread_local CurlTrace g_curl_trace;

// libcurl's debug function: appends to the calling thread's trace; always 0.
int DebugTraceCallback(CURL* handle, curl_infotype kind, char* data, size_t size, void* user);

// The trace rows of one chunk, as write_record lays them out (exposed for tests and fuzzing).
void append_trace_rows(std::string& out, const char* data, size_t size);
