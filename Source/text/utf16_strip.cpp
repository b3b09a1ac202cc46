#include "text/utf16_strip.h"

#include <fstream>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "files/temporary_file.h"

namespace {

constexpr std::size_t kBlockSize = 1 << 20;  // an even number of bytes

bool kept(unsigned unit) { return unit >= 32 || unit == 9 || unit == 10 || unit == 13; }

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
  const auto unit_at = [&](const unsigned char* p) {
    return little_endian ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
  };

  // Scan: is there anything to remove at all?
  bool found = false;
  for (; length > 0 && !found; length = reader.next())
    for (std::size_t i = 0; i + 1 < length && !found; i += 2) found = !kept(unit_at(reader.data() + i));

  UTF16StripResult result;
  if (found) {
    // Copy into a file beside the output, kept units in runs, a last odd byte as it is.
    // The same file under another name is replaced where it really is.
    ReplacementFile copy(same_file ? boost::filesystem::canonical(input) : output);
    reader.rewind();
    uint64_t written = 0;
    for (length = reader.next(); length > 0; length = reader.next()) {
      const unsigned char* block = reader.data();
      std::size_t run = 0, i = 0;
      for (; i + 1 < length; i += 2) {
        if (kept(unit_at(block + i))) continue;
        copy.stream().write(reinterpret_cast<const char*>(block + run), i - run);
        written += i - run;
        result.removed += 2;
        run = i + 2;
      }
      copy.stream().write(reinterpret_cast<const char*>(block + run), length - run);
      written += length - run;
    }
    if (!copy.stream()) throw std::ios_base::failure("the output cannot be written");
    result.sizes_add_up = written + result.removed == input_size;
    if (result.sizes_add_up) {
      copy.commit();
      return result;
    }
  }
  // Nothing written: a given output other than the input goes, as it would have been emptied.
  if (!same_file) boost::filesystem::remove(output);
  return result;
}
