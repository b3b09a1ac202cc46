// A zip archive written entry by entry through a file descriptor: files deflated at zlib's
// maximum level through one deflate state reset for each entry, folders and empty files
// stored, Zip64 records wherever a size, an offset or the entry count needs them. The
// central directory lists the entries in byte-wise name order. As Info-ZIP writes them on
// Unix: made by Unix with the file's mode, the MS-DOS time in local time and the
// modification time in UTC in an extended-timestamp field.
#pragma once

#include <sys/types.h>
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ZipWriter {
 public:
  // Reads an entry's bytes into the room given; 0 at the end.
  using Source = std::function<std::size_t(char* room, std::size_t size)>;

  // Writes from the descriptor's current offset on (so entries may start past 4 GiB); the
  // descriptor stays the caller's. Failures to write raise VLPlugin_Exception with errno.
  explicit ZipWriter(int fd);
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();

  // A folder entry; the name ends with "/". `mode` is the folder's st_mode.
  void add_folder(const std::string& name, std::time_t modified, mode_t mode);
  // A file entry of the bytes `read` gives; `mode` is the file's st_mode. `expected_size`
  // (the file's size when it was looked at) decides whether the local header carries Zip64
  // sizes; an entry that grows past what its header can hold raises EFBIG.
  void add_file(const std::string& name, std::time_t modified, mode_t mode, uint64_t expected_size,
                const Source& read);
  // The central directory and the end records; the archive is complete after it.
  void finish();

 private:
  struct Entry;
  Entry new_entry(const std::string& name, std::time_t modified, mode_t mode) const;
  void add_stored_empty(const std::string& name, std::time_t modified, mode_t mode);
  std::string local_header(const Entry& entry, bool zip64) const;
  void record_central(const Entry& entry);
  void append(const std::string& bytes);
  void make_room(std::size_t bytes);
  void flush();
  void patch_sizes(uint64_t header_at, const Entry& entry, bool zip64);
  uint64_t position() const { return flushed_ + pending_; }

  int fd_;
  z_stream deflate_{};
  std::vector<unsigned char> out_;
  std::size_t pending_ = 0;  // bytes of out_ not yet written
  uint64_t flushed_ = 0;     // the file offset of out_[0]
  std::vector<char> in_;
  std::vector<std::pair<std::string, std::string>> central_;  // name, directory record
  uint64_t entries_ = 0;
};
