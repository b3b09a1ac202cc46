#include "print.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vlhost::cli {
namespace {

constexpr int32_t kContainerType = 6;

const StreamView* find(const std::vector<StreamView>& streams, const char* type) {
  for (const auto& s : streams)
    if (s.type == type) return &s;
  return nullptr;
}

}  // namespace

// The pointer refers into the caller's vector and is valid only as long as that vector.
const StreamView* main_stream(const std::vector<StreamView>& streams) {
  for (const auto& s : streams)
    if (s.type != "FNAM" && s.type != "SIZE" && s.type != "DPI_" && s.type != "FORK") return &s;
  return nullptr;
}

bool is_container(const Value& value) { return value.native_type() == kContainerType; }

void print_result(std::ostream& os, const Value& value, bool raw) {
  if (!is_container(value)) {
    // Converted and written piece by piece: a large text is never copied whole.
    value.text_in_pieces([&](char* bytes, std::size_t size) {
      if (!raw) {
        // memchr finds the few carriage returns much faster than a byte-by-byte replace.
        char* const end = bytes + size;
        for (char* p = bytes; (p = static_cast<char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)))); ++p)
          *p = '\n';
      }
      os.write(bytes, static_cast<std::streamsize>(size));
    });
    os << '\n';
    return;
  }
  const auto streams = value.stream_views();
  const StreamView* main = main_stream(streams);
  os << "container: " << value.text() << ' ' << (main ? main->type : std::string_view("none"))
     << ' ' << (main ? main->bytes.size() : 0);
  if (const StreamView* size = find(streams, "SIZE"); size && size->bytes.size() >= 4) {
    const auto u = [&](std::size_t i) { return static_cast<unsigned char>(size->bytes[i]); };
    os << ' ' << static_cast<int16_t>((u(0) << 8) | u(1)) << 'x'
       << static_cast<int16_t>((u(2) << 8) | u(3));
  }
  os << '\n';
}

bool write_main_stream(const Value& value, const std::string& file) {
  const auto streams = value.stream_views();
  const StreamView* main = main_stream(streams);
  if (!main) return false;
  // The stream sets errno from the open, write or close that failed: the reason shown.
  const auto failed = [&] {
    return std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
  };
  errno = 0;
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  if (!f) throw failed();
  f.write(main->bytes.data(), static_cast<std::streamsize>(main->bytes.size()));
  f.close();
  if (!f) throw failed();
  return true;
}

}  // namespace vlhost::cli
