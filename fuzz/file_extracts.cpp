// Fuzzes the delimited extracts: for a file that is valid text in the selected encoding,
// reading it in small chunks (forwards and backwards) must give what reading it in one
// piece gives; only VLPlugin_Exception and stream failures ever leave a read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/thread_state.h"
#include "files/file_reading.h"

namespace {

const char* const kEncodings[] = {"UTF-8",  "UTF-16",    "UTF-16BE",  "UTF-32",
                                  "SHIFT_JIS", "EUC-JP", "GB18030",   "ISO-2022-JP",
                                  "UTF-7",  "ISO-8859-1", "BIG5",     "CP949"};
constexpr std::size_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

void check(bool condition) {
  if (!condition) std::abort();
}

const boost::filesystem::path& scratch_file() {
  static const auto path = boost::filesystem::temp_directory_path() /
                           ("vl-fuzz-extracts-" + std::to_string(::getpid()));
  return path;
}

// The extract, or a marker for the failure it raised.
std::string extract(uint64_t from, uint64_t to, std::size_t chunk, const std::string& delimiter) {
  std::string out;
  try {
    ReadFileAsUTF8Extract(scratch_file(), from, to, chunk, delimiter, out);
  } catch (const VLPlugin_Exception& e) {
    return "\x01" + std::to_string(e.code());
  } catch (const std::ios_base::failure&) {
    return "\x02";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  g_text_encoding = kEncodings[data[0] % kEncodingCount];
  const uint64_t from = data[1] % 6;
  const uint64_t to = data[2] % 6;
  const std::size_t chunk = 1 + data[3] % 13;
  const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  // Only text the encoding reads whole: other files fall back as a whole read does.
  if (!ConvertTextToUTF8Strictly(bytes.data(), bytes.size(), g_text_encoding)) return 0;
  std::ofstream(scratch_file().string(), std::ios::binary | std::ios::trunc) << bytes;
  for (const std::string delimiter : {",", "\xE3\x80\x81", "ab"})
    check(extract(from, to, chunk, delimiter) == extract(from, to, 1 << 20, delimiter));
  g_text_encoding = "UTF-8";
  return 0;
}
