/*
 * Searches and extends the list of typed streams in a container. Lookups by type run through
 * stream_index, which takes the first match, so a second stream of the same type stays hidden from
 * them.
 */
#include "container.h"

#include "text_encoding.h"

namespace vlhost::rt {

std::array<char, 4> quad(std::string_view four) {
  if (four.size() != 4) throw HostFailure{};
  return {four[0], four[1], four[2], four[3]};
}

int32_t stream_index(const BinaryObj& b, const std::array<char, 4>& type) {
  for (std::size_t i = 0; i < b.streams.size(); ++i)
    if (b.streams[i].type == type) return static_cast<int32_t>(i);
  return -1;
}

std::u16string container_file_name(const BinaryObj& b) {
  const int32_t i = stream_index(b, kFileNameType);
  // The -1 must be caught before the cast below, which would make it a huge index.
  if (i < 0) return {};
  const auto& bytes = b.streams[static_cast<std::size_t>(i)].bytes;
  return utf8_to_utf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

fmx::errcode add_stream(BinaryObj& b, const std::array<char, 4>& type, std::string_view bytes) {
  if (stream_index(b, type) >= 0) return kStreamExists;
  add_stream_unchecked(b, type, bytes);
  return 0;
}

void add_stream_unchecked(BinaryObj& b, const std::array<char, 4>& type, std::string_view bytes) {
  b.streams.push_back(Stream{type, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

std::optional<std::size_t> main_stream(const BinaryObj& b) {
  for (std::size_t i = 0; i < b.streams.size(); ++i) {
    const auto& t = b.streams[i].type;
    // With the streams FNAM, SIZE and JPEG, in that order, the answer is 2.
    if (t != kFileNameType && t != kSizeType && t != quad("DPI_")) return i;
  }
  return std::nullopt;
}

}  // namespace vlhost::rt
