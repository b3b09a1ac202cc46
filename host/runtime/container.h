// Container streams: lookup by type and the file-name and picture-size streams.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "objects.h"

namespace vlhost::rt {

constexpr std::array<char, 4> kFileNameType{'F', 'N', 'A', 'M'};
constexpr std::array<char, 4> kSizeType{'S', 'I', 'Z', 'E'};

std::array<char, 4> quad(std::string_view four);  // a host failure unless four bytes
int32_t stream_index(const BinaryObj& b, const std::array<char, 4>& type);  // -1 when absent
// The "FNAM" stream as text; empty when there is none.
std::u16string container_file_name(const BinaryObj& b);
// Appends a stream; a type already present answers a non-zero code and changes nothing.
fmx::errcode add_stream(BinaryObj& b, const std::array<char, 4>& type, std::string_view bytes);
// Appends a stream even when its type is present (test values may hold any streams).
void add_stream_unchecked(BinaryObj& b, const std::array<char, 4>& type, std::string_view bytes);
// The stream that holds the content: the first that is no "FNAM", "SIZE" or "DPI_" one.
std::optional<std::size_t> main_stream(const BinaryObj& b);

constexpr fmx::errcode kStreamExists = 1;
constexpr fmx::errcode kStreamMissing = 1;

}  // namespace vlhost::rt
