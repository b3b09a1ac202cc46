// Reading zip archives through a file descriptor: the central directory (Zip64 included),
// checked whole against the end records and every entry's local header before anything is
// extracted, and the entries' data inflated with zlib and checked against size and CRC.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  uint64_t header_offset = 0;
  uint64_t data_offset = 0;
  // False when the local header states a CRC or sizes other than the central directory's.
  bool local_agrees = true;
};

// The entries the central directory lists, in its order. Raises VLPlugin_Exception -1 when
// the structure is damaged: no end record (an archive cut short), an end or Zip64 record
// that disagrees with the file, more than one disk, a central directory that does not hold
// the entries it counts, or an entry whose local header is missing, names another entry,
// uses another method or leaves no room for the entry's data before the directory, or two
// entries whose local headers and data overlap.
std::vector<ZipEntry> read_zip_directory(int fd, uint64_t file_size);

// An entry's data that does not inflate, or not to the size and CRC the archive gives.
struct ZipDataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads entries' data, stored or deflated, with one inflate state reset for each entry.
class ZipEntryReader {
 public:
  using Sink = std::function<void(const char* bytes, std::size_t size)>;

  explicit ZipEntryReader(int fd);
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;
  ~ZipEntryReader();

  // Hands the entry's bytes to the sink piece by piece, never more than its size; raises
  // ZipDataError (after the pieces read so far) when the data is bad.
  void read(const ZipEntry& entry, const Sink& sink);

 private:
  int fd_;
  z_stream inflate_{};
  std::vector<unsigned char> in_;
  std::vector<unsigned char> out_;
};
