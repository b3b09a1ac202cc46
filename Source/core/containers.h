// Container values: results built as host binary data (file name, optional picture size,
// one data stream) and container parameters read as bytes. "ZLIB" streams are compressed
// on the way out and inflated on the way in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fmx/fmx.h"

class VLImage;

namespace vl_code {
constexpr fmx::errcode kNotAContainer = 413;  // the value is no container or holds no stream
}

// The name a "ZLIB" result is stored under when no name is known: gzip bytes are no text.
inline constexpr const char* kUnnamedContainerFile = "untitled";

// Container results. A non-empty file name (UTF-8) builds a container: "FNAM", then "SIZE"
// for a picture type unless width or height is -1, then one stream of the type ("ZLIB"
// bytes are compressed first). An empty file name stores the bytes as text instead,
// converted from the thread's text encoding; a "ZLIB" result is always a container.
// A type not exactly four bytes long raises std::out_of_range and stores nothing.
void SetResult(const std::string& file_name, const std::vector<char>& bytes,
               const std::string& type, int16_t width, int16_t height, fmx::Data& result);
void SetResult(const std::string& file_name, const std::vector<char>& bytes,
               const std::string& type, fmx::Data& result);
void SetResult(const std::string& file_name, const std::vector<unsigned char>& bytes,
               const std::string& type, fmx::Data& result);
void SetResult(const std::string& file_name, const std::vector<char>& bytes, fmx::Data& result);
void SetResult(const std::string& file_name, const std::vector<unsigned char>& bytes,
               fmx::Data& result);

// A picture: its bytes under its own type with its width and height as "SIZE"; a picture
// is always a container (named "untitled" when no name is known). A side that "SIZE"
// cannot hold (above 32767) raises VLPlugin_Exception 75 and stores nothing.
void SetResult(const std::string& file_name, const VLImage& image, fmx::Data& result);

// As the full SetResult, but the bytes are stored as they are: a "ZLIB" stream that is
// already compressed is not compressed again.
void SetStoredStreamResult(const std::string& file_name, const std::vector<char>& bytes,
                           const std::string& type, int16_t width, int16_t height,
                           fmx::Data& result);

// Container parameters, by position from 0; a missing position gives an empty answer.
bool BinaryDataAvailable(const fmx::DataVect& parameters, uint32_t i);
// The container's preferred stream (inflated when the container holds "ZLIB"), or the
// text of a parameter that is no container as UTF-8. A container without a usable stream
// records 10 in the last error and gives no bytes.
std::vector<char> ParameterAsVectorChar(const fmx::DataVect& parameters, uint32_t i);
std::vector<unsigned char> ParameterAsVectorUnsignedChar(const fmx::DataVect& parameters,
                                                         uint32_t i);
// The bytes ParameterAsVectorChar gives, read without holding them whole: a container's
// stream in pieces of the host's binary-data reads ("ZLIB" inflated as it is read), a text
// parameter's UTF-8 bytes at once.
class ParameterBytesReader {
 public:
  using Sink = std::function<void(const char* bytes, std::size_t size)>;
  ParameterBytesReader(const fmx::DataVect& parameters, uint32_t i);

  // A container's usable stream, read as it is stored (no "ZLIB" to inflate).
  bool reads_stored_stream() const { return container_ != nullptr && index_ >= 0 && !compressed_; }
  // The number of bytes before they are read, when it is known (not for "ZLIB").
  std::optional<std::size_t> known_size() const { return known_size_; }
  // Hands every byte to the sink, in order. False when ParameterAsVectorChar would answer
  // no bytes for a failure (no usable stream: 10 recorded; inflating failed: zlib's status
  // recorded): the pieces handed over are then no content.
  bool read(const Sink& sink) const;

 private:
  const fmx::DataVect& parameters_;
  uint32_t i_;
  const fmx::BinaryData* container_ = nullptr;  // null: a text parameter, or none
  int32_t index_ = -1;
  bool compressed_ = false;
  std::optional<std::size_t> known_size_;
};

// As SetResult (file name, bytes) for a "FILE" container, the bytes released as soon as the
// host holds them: one copy less at the call's peak.
void SetFileResultReleasing(const std::string& file_name, std::vector<unsigned char>&& bytes,
                            fmx::Data& result);

// A container's file name after its first ":", or the last component of a text path.
std::string ParameterFileName(const fmx::DataVect& parameters, uint32_t i);

// Index of the stream of the type, or -1. With follow_main, "MAIN" answers the stream its
// first four bytes name; a "MAIN" that names "MAIN" answers -1.
int32_t IndexForStream(const fmx::BinaryData& container, const std::string& type, bool follow_main);
// The stream holding the container's content: the one "MAIN" names, "FILE", "ZLIB",
// "snd ", else the first data stream, a "JPEG" only when nothing else is there; or -1.
int32_t PreferredContainerType(const fmx::BinaryData& container);
std::vector<char> DataAsVectorChar(const fmx::BinaryData& container, int32_t index);
bool StreamIsCompressed(const fmx::BinaryData& container);
