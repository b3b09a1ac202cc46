// Progress display during a transfer (off unless the user turns CURLOPT_NOPROGRESS off).
// One display per process: its shown flag and last update time are shared, atomically.
#pragma once

#include <cstdint>

#include <curl/curl.h>

// libcurl's transfer-progress function; a non-zero answer stops the transfer (42).
int progress_dialog(void* client, curl_off_t download_total, curl_off_t downloaded,
                    curl_off_t upload_total, curl_off_t uploaded);
// The older floating-point form, for a libcurl without the newer one.
int old_progress_dialog(void* client, double download_total, double downloaded,
                        double upload_total, double uploaded);
// A transfer that ended without reporting completion lets the next one open a new display.
void progress_transfer_failed() noexcept;
bool progress_display_shown() noexcept;
