// The trace of a thread's last transfer, written by libcurl's debug callback: one record
// per chunk, label line then rows of at most 64 characters, every record and row ending in
// "\r"; informational text as libcurl gives it. Secrets are masked by name as a chunk
// arrives (secret_masking.h: secret headers, cookie values and URL credentials in
// informational text, secret query parameters, the secret fields of a form body, the FTP
// password, a mail login), and by value when the text is made (secret_values.h), so that a
// secret a later step learns (a token secret the transfer brought) is masked too. Data
// rows are bounded per direction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "net/secret_masking.h"

class CurlTrace {
 public:
  // Data rows kept per direction (received, sent); the rest is counted, not shown.
  static constexpr size_t kDataLimit = 64 * 1024;

  // Empty text, counts, secrets and exchange state: the start of a transfer.
  void reset() noexcept;
  // Secret values of this transfer, masked wherever they stand in its trace; with
  // `of_thread`, the thread's held secrets, taken once per transfer.
  void add_secrets(const std::vector<std::string>& secrets, bool of_thread = false);
  bool has_thread_secrets() const noexcept { return thread_secrets_taken_; }
  // One chunk of the given libcurl kind; unknown kinds write nothing.
  void record(int kind, const char* data, size_t size);
  // Adds, per direction, one row saying how many data bytes were left out (when any were).
  void finish();
  // The trace, every secret of the transfer's and every one of `more_secrets` masked.
  std::string text(const std::vector<std::string>& more_secrets = {}) const;

 private:
  struct Record {
    int kind;           // libcurl's, or kNote
    std::string bytes;  // what is shown, masked by name
    size_t size;        // the chunk's own size
  };
  static constexpr int kNote = -1;  // a row of the trace's own, written as it is

  void write_record(std::string& out, const Record& record, const char* bytes) const;
  void mask_commands(std::string& block, bool outgoing);

  std::vector<Record> records_;
  std::vector<std::string> secrets_;
  bool thread_secrets_taken_ = false;
  size_t shown_[2] = {0, 0};
  uint64_t left_out_[2] = {0, 0};
  bool in_auth_exchange_ = false;  // a SASL exchange, whose lines carry the password
  // Per direction (received, sent): whether the body is a form, whose secret fields are
  // masked as it comes.
  bool form_body_[2] = {false, false};
  FormFieldMasker form_fields_[2];
};

extern thread_local CurlTrace g_curl_trace;

// libcurl's debug function: appends to the calling thread's trace; always 0. The first
// chunk of a transfer takes the secrets the thread holds then (held_secrets.h).
int DebugTraceCallback(CURL* handle, curl_infotype kind, char* data, size_t size, void* user);

// The trace rows of one chunk, as write_record lays them out (exposed for tests and fuzzing).
void append_trace_rows(std::string& out, const char* data, size_t size);
