/*
 * Turns libcurl's transfer counters into calls of the platform's progress display. Once a
 * download's total is known, the first call opens the display and later calls update it, spaced by
 * kUpdateInterval. The shown flag, shared by the whole process, is set again at the end of each
 * progress_dialog call and decides whether the next one opens or updates.
 */
#include "net/transfer_progress.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/thread_state.h"
#include "platform/linux/platform_hooks.h"

namespace {

constexpr int64_t kUpdateInterval = 201000;  // microseconds between display updates
// Tested by itself before the interval is worked out, because now minus INT64_MIN would overflow.
constexpr int64_t kNoUpdateYet = INT64_MIN;

std::atomic<bool> g_progress_shown{false};
std::atomic<int64_t> g_progress_last_update{kNoUpdateYet};

int64_t utc_microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Decimal megabytes with one place: 2500000 bytes give "2.5".
std::wstring megabytes(curl_off_t bytes) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%.1f", static_cast<double>(bytes) / 1000000.0);
  return text;
}

}  // namespace

int progress_dialog(void*, curl_off_t download_total, curl_off_t downloaded,
                    curl_off_t upload_total, curl_off_t uploaded) {
  const bool down = download_total > 0;
  const std::wstring direction = down ? L"Down" : L"Up";
  const curl_off_t current = downloaded > 0 ? downloaded : uploaded;
  const curl_off_t total = down ? download_total : upload_total;
  const bool complete = downloaded == download_total;
  int result = 0;
  // libcurl's C code calls this function, so no exception may leave it.
  try {
    if (!g_progress_shown.load()) {
      if (!complete)
        result = DisplayProgressDialog(direction + L"load Progress",
                                       L"Starting " + direction + L"load.", total, false);
    } else {
      const int64_t now = utc_microseconds();
      const int64_t last = g_progress_last_update.load();
      if (complete || last == kNoUpdateYet || now - last >= kUpdateInterval) {
        // A finished download of 1000 bytes is reported as 1001, one past the maximum the display
        // was opened with.
        result = UpdateProgressDialog(complete ? current + 1 : current,
                                      direction + L"loading... " + megabytes(current) +
                                          L" MB of " + megabytes(total) + L" MB");
        g_progress_last_update.store(now);
      }
    }
  } catch (...) {
    result = 1;  // a display that cannot be shown stops the transfer rather than the process
  }
  // A non-zero answer clears the flag as well, so the next call opens a display instead of
  // updating one.
  g_progress_shown.store(result == 0 && !complete);
  g_last_error = static_cast<fmx::errcode>(result);
  return result;
}

int old_progress_dialog(void* client, double download_total, double downloaded,
                        double upload_total, double uploaded) {
  // With neither total known there is nothing to measure against; the transfer goes on, and the
  // display and g_last_error stay untouched.
  if (!(download_total > 0 || upload_total > 0)) return 0;
  return progress_dialog(client, static_cast<curl_off_t>(download_total),
                         static_cast<curl_off_t>(downloaded),
                         static_cast<curl_off_t>(upload_total), static_cast<curl_off_t>(uploaded));
}

void progress_transfer_failed() noexcept { g_progress_shown.store(false); }

bool progress_display_shown() noexcept { return g_progress_shown.load(); }
