/*
 * Calls the libcurl callbacks directly, without a transfer, to pin down the values they return.
 * The upload tests walk one cursor through reads and seeks, where each step starts from the
 * position the last one left. The progress test feeds byte counts to the display callback and
 * watches the shared display state open and close.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/thread_state.h"
#include "net/curl_request.h"
#include "net/transfer_progress.h"

TEST(UploadCursor, ReadsInPiecesAndSeeksOnlyWithinTheData) {
  const std::string data = "0123456789";
  UploadCursor cursor{data.data(), 10, data.data(), 10};
  char out[8];
  EXPECT_EQ(ReadMemoryCallback(out, 1, 8, &cursor), 8u);
  EXPECT_EQ(std::string(out, 8), "01234567");
  // Eight of the ten bytes are gone, so two are left; the 0 after that is how libcurl learns that
  // the data has ended.
  EXPECT_EQ(ReadMemoryCallback(out, 1, 8, &cursor), 2u);
  EXPECT_EQ(ReadMemoryCallback(out, 1, 8, &cursor), 0u);

  EXPECT_EQ(SeekFunction(&cursor, 0, SEEK_SET), CURL_SEEKFUNC_OK);
  // The room is size times count, here 2 * 2 = 4 bytes, and the result is in bytes too.
  EXPECT_EQ(ReadMemoryCallback(out, 2, 2, &cursor), 4u);
  EXPECT_EQ(std::string(out, 4), "0123");
  // Offset 10 is the end of the data and a valid target, with nothing left to read; 11 lies beyond
  // it and fails.
  EXPECT_EQ(SeekFunction(&cursor, 10, SEEK_SET), CURL_SEEKFUNC_OK);
  EXPECT_EQ(ReadMemoryCallback(out, 1, 8, &cursor), 0u);
  EXPECT_EQ(SeekFunction(&cursor, 11, SEEK_SET), CURL_SEEKFUNC_FAIL);
  EXPECT_EQ(SeekFunction(&cursor, -1, SEEK_SET), CURL_SEEKFUNC_FAIL);
  // Seeking works from the start of the data alone. This answer, unlike a failure, lets libcurl
  // look for another way to rewind.
  EXPECT_EQ(SeekFunction(&cursor, 1, SEEK_CUR), CURL_SEEKFUNC_CANTSEEK);
  EXPECT_EQ(cursor.remaining, 0);  // refused seeks move nothing
}

TEST(TransferProgress, DownloadsOpenUpdateAndCloseTheDisplayUploadsNever) {
  // Display state is shared between tests, so it is reset before the first check.
  progress_transfer_failed();
  EXPECT_EQ(progress_dialog(nullptr, 0, 0, 100, 50), 0);  // an upload counts as complete
  EXPECT_FALSE(progress_display_shown());
  g_last_error = 5;
  EXPECT_EQ(progress_dialog(nullptr, 1000, 10, 0, 0), 0);
  EXPECT_TRUE(progress_display_shown());
  EXPECT_EQ(g_last_error, 0);  // every call writes its result
  // All 1000 of 1000 bytes have arrived, which closes the display that 10 of 1000 opened.
  EXPECT_EQ(progress_dialog(nullptr, 1000, 1000, 0, 0), 0);
  EXPECT_FALSE(progress_display_shown());
  EXPECT_EQ(old_progress_dialog(nullptr, 0, 0, 0, 0), 0);

  // A transfer that fails half-way lets the next one open a display of its own.
  progress_dialog(nullptr, 1000, 10, 0, 0);
  ASSERT_TRUE(progress_display_shown());
  progress_transfer_failed();
  EXPECT_FALSE(progress_display_shown());
}
