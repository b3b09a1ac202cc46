// Reading files for the external functions: whole files as bytes or as UTF-8 text, byte
// ranges, and extracts between delimiters found by searching forwards or backwards through
// the file in fixed-size chunks. Text is converted from the thread's text encoding.
//
// A missing file is no exception for the text readers: they record 2 in the thread's last
// error and give empty text. Other file-system and stream failures propagate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace vl_files {
constexpr std::size_t kExtractChunkSize = 16384;
}

// Bytes in the thread's text encoding as UTF-8; when no candidate encoding accepts them, the
// bytes themselves up to the first zero byte.
// A valid text that converts to nothing (a byte-order mark alone) is empty text.
std::string DecodeFileText(const char* bytes, std::size_t length);
std::string DecodeFileText(const char* bytes, std::size_t length, const std::string& encoding);

std::string ReadFileAsUTF8(const boost::filesystem::path& path);

// A whole file's bytes as they are, in a buffer the read fills (not zero-filled first).
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const noexcept { return {data.get(), size}; }
};
// A missing file records 2 in the thread's last error and gives no bytes, as ReadFileAsUTF8
// does; other failures raise as there.
FileBytes ReadWholeFile(const boost::filesystem::path& path);

// Byte range: `from` and `to` are 1-based byte numbers, 0 for "not given" (see
// DetermineOffsetAndDepth). Replaces `result` with the converted range.
void ReadFileAsUTF8Extract(const boost::filesystem::path& path, uint64_t from, uint64_t to,
                           std::string& result);

// Delimited extract, appended to `result`. Forwards (to = 0 or to >= from >= 1): from just
// after occurrence from - 1 through occurrence `to` (or to the end), provided occurrence
// `from` exists. Backwards (otherwise): segments counted from the end of the text.
void ReadFileAsUTF8Extract(const boost::filesystem::path& path, uint64_t from, uint64_t to,
                           std::size_t chunk_size, const std::string& delimiter,
                           std::string& result);

// The byte-range rule for a text of `size` bytes: true when the range starts inside it.
bool DetermineOffsetAndDepth(uint64_t size, uint64_t from, uint64_t to, uint64_t& offset,
                             uint64_t& length);

// The whole file; a missing file raises VLPlugin_Exception 2, a failed read the stream's
// failure.
std::vector<char> ReadFileAsBinary(const boost::filesystem::path& path);

// The two directions of the delimited extract over an open stream of `size` bytes.
void ReadBufferedFileFromStart(std::istream& in, uint64_t size, uint64_t from, uint64_t to,
                               std::size_t chunk_size, const std::string& delimiter,
                               std::string& result);
void ReadBufferedFileFromEnd(std::istream& in, uint64_t size, uint64_t lower_count,
                             uint64_t upper_count, std::size_t chunk_size,
                             const std::string& delimiter, std::string& result);
