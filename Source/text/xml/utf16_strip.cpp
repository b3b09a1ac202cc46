#include "text/xml/utf16_strip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "files/temporary_file.h"
#include "text/xml/kept_permissions.h"

namespace {

constexpr std::size_t kBlockSize = 1 << 20;  // an even number of bytes

constexpr std::size_t kChunk = 4096;  // bytes checked at once before looking closer
// Bit u set: the unit u (below 32) is removed; tab, line feed and carriage return stay.
constexpr uint32_t kRemovedBelow32 = ~((1u << 9) | (1u << 10) | (1u << 13));

inline unsigned unit_at(const unsigned char* p, bool little_endian) {
  return little_endian ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
}
inline unsigned removed(unsigned unit) {
  return static_cast<unsigned>(unit < 32) & (kRemovedBelow32 >> (unit & 31));
}
inline bool kept(unsigned unit) { return removed(unit) == 0; }

// Whether the whole units of the range hold one to remove. Nearly every range holds none:
// eight bytes at a time are tested for a unit below 32 (a zero 16-bit lane once the bits
// that such a unit has clear are masked in), and only such a word is looked at closely.
bool any_removed(const unsigned char* p, std::size_t length, bool little_endian) {
  constexpr uint64_t kLow = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
  // Lanes as loaded on this little-endian machine: a little-endian unit as it is, a
  // big-endian one with its bytes swapped.
  const uint64_t mask = little_endian ? 0xFFE0FFE0FFE0FFE0ull : 0xE0FFE0FFE0FFE0FFull;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t x = word & mask;
    if (((x - kLow) & ~x & kHigh) == 0) continue;
    for (std::size_t j = i; j < i + 8; j += 2)
      if (!kept(unit_at(p + j, little_endian))) return true;
  }
  for (; i + 1 < length; i += 2)
    if (!kept(unit_at(p + i, little_endian))) return true;
  return false;
}

class BlockReader {
 public:
  explicit BlockReader(const boost::filesystem::path& path) : buffer_(kBlockSize) {
    in_.exceptions(std::ios::badbit);
    in_.open(path.string(), std::ios::binary);
    if (!in_) throw std::ios_base::failure("the input cannot be opened");
  }
  // The next block (an even number of bytes, except maybe the file's last); empty at the end.
  std::size_t next() {
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    return static_cast<std::size_t>(in_.gcount());
  }
  void rewind() {
    in_.clear();
    in_.seekg(0);
  }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(buffer_.data()); }

 private:
  std::ifstream in_;
  std::vector<char> buffer_;
};

}  // namespace

UTF16StripResult StripInvalidUTF16Characters(const boost::filesystem::path& input,
                                             const boost::filesystem::path& output) {
  const uint64_t input_size = boost::filesystem::file_size(input);
  const bool same_file =
      boost::filesystem::exists(output) && boost::filesystem::equivalent(input, output);
  BlockReader reader(input);

  std::size_t length = reader.next();
  const bool little_endian = length >= 2 && reader.data()[0] == 0xFF && reader.data()[1] == 0xFE;

  // Scan: is there anything to remove at all?
  bool found = false;
  for (; length > 0 && !found; length = reader.next())
    for (std::size_t at = 0; at < length && !found; at += kChunk)
      found = any_removed(reader.data() + at, std::min(kChunk, length - at), little_endian);

  UTF16StripResult result;
  if (found) {
    // Copy into a file beside the output, kept units in runs, a last odd byte as it is.
    // The same file under another name is replaced where it really is.
    const boost::filesystem::path target = same_file ? boost::filesystem::canonical(input) : output;
    ReplacementFile copy(target);
    reader.rewind();
    uint64_t written = 0;
    for (length = reader.next(); length > 0; length = reader.next()) {
      const unsigned char* block = reader.data();
      std::size_t run = 0;
      for (std::size_t at = 0; at < length; at += kChunk) {
        const std::size_t end = std::min(kChunk, length - at) + at;
        if (!any_removed(block + at, end - at, little_endian)) continue;
        for (std::size_t i = at; i + 1 < end; i += 2) {
          if (kept(unit_at(block + i, little_endian))) continue;
          copy.stream().write(reinterpret_cast<const char*>(block + run), i - run);
          written += i - run;
          result.removed += 2;
          run = i + 2;
        }
      }
      copy.stream().write(reinterpret_cast<const char*>(block + run), length - run);
      written += length - run;
    }
    if (!copy.stream()) throw std::ios_base::failure("the output cannot be written");
    result.sizes_add_up = written + result.removed == input_size;
    if (result.sizes_add_up) {
      keep_permissions_of(target, copy);
      copy.commit();
      return result;
    }
  }
  // Nothing written: a given output other than the input goes, as it would have been emptied.
  if (!same_file) boost::filesystem::remove(output);
  return result;
}
