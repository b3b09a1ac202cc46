#include "files/single_byte_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "core/errors.h"
#include "core/iconv_handle.h"
#include "core/thread_state.h"

namespace fs = boost::filesystem;

namespace {

// Outside the range of a UTF-16 unit (0 to 0xFFFF), which is why the table holds int32_t.
constexpr int32_t kNoCharacter = -1;
using ByteTable = std::array<int32_t, 256>;

// Single-byte encodings whose bytes each stand for one character on their own, whatever
// follows (not the code pages that compose accents, 1255 and 1258).
bool is_single_byte_family(const std::string& encoding) {
  if (encoding.find("//") != std::string::npos) return false;
  std::string name;
  for (const char c : encoding)
    if (c != '-' && c != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
  auto code_page = [&](const std::string& digits) {
    // Exactly four digits: "1252" passes, while "1255", "1258" and "125" do not.
    return digits.size() == 4 && digits.rfind("125", 0) == 0 && digits[3] >= '0' && digits[3] <= '7' &&
           digits[3] != '5';
  };
  if (starts("ISO8859") || starts("LATIN")) return true;
  if (starts("WINDOWS")) return code_page(name.substr(7));
  if (starts("CP")) return code_page(name.substr(2));
  return name == "KOI8R" || name == "KOI8U";
}

// Each byte's UTF-16 unit in the encoding, as the system converter gives it; kNoCharacter
// for a byte that has none (or more than one unit).
std::optional<ByteTable> byte_table(const std::string& encoding) {
  IconvHandle cd;
  try {
    // Naming the byte order keeps iconv from writing a mark before the unit, which would spoil the
    // size test below.
    cd = open_conversion("UTF-16LE", encoding);
  } catch (const VLPlugin_Exception&) {
    return std::nullopt;
  }
  ByteTable table{};
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    // Room for two units, so a byte that yields two is recognised by the space left and not by an
    // overflow.
    unsigned char unit[4];
    char* in = &byte;
    char* out = reinterpret_cast<char*>(unit);
    std::size_t in_left = 1, out_left = sizeof unit;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    const bool one_unit = iconv(cd.get(), &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
                          in_left == 0 && out_left == 2;
    // The low byte comes first: 0x80 in Windows-1252 gives AC 20, which makes 0x20AC.
    table[b] = one_unit ? unit[0] | (unit[1] << 8) : kNoCharacter;
  }
  return table;
}

// The table of the thread's last single-byte encoding: made once, not on every read.
const std::optional<ByteTable>& thread_byte_table(const std::string& encoding) {
  thread_local std::string last_encoding;
  thread_local std::optional<ByteTable> last_table;
  if (!last_table || encoding != last_encoding) {
    last_table = byte_table(encoding);
    last_encoding = last_table ? encoding : std::string();
  }
  return last_table;
}

}  // namespace

std::optional<HostUnits> ReadSingleByteFileAsUTF16(const fs::path& path) {
  if (!is_single_byte_family(g_text_encoding)) return std::nullopt;
  boost::system::error_code error;
  const uint64_t size = fs::file_size(path, error);
  if (error || size == 0 || size > UINT32_MAX) return std::nullopt;
  const auto& kept = thread_byte_table(g_text_encoding);
  if (!kept) return std::nullopt;
  const ByteTable table = *kept;  // a local copy: the loop below does not reach the thread's
  fs::ifstream in(path, std::ios_base::in | std::ios_base::binary);
  if (!in) return std::nullopt;
  HostUnits units{std::make_unique_for_overwrite<char16_t[]>(static_cast<std::size_t>(size)),
                  static_cast<std::size_t>(size)};
  std::vector<unsigned char> chunk(64 * 1024);
  std::size_t done = 0;
  while (done < units.size) {
    const std::size_t n = std::min(chunk.size(), units.size - done);
    if (!in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(n)))
      return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      const int32_t unit = table[chunk[i]];
      if (unit == kNoCharacter) return std::nullopt;
      units.units[done + i] = static_cast<char16_t>(unit);
    }
    done += n;
  }
  return units;
}
