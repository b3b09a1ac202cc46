#include "files/zip_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "files/zip_format.h"

using namespace zip_format;

namespace {

constexpr std::size_t kOutputBuffer = std::size_t{1} << 20;
constexpr std::size_t kInputBuffer = std::size_t{256} << 10;
// Room kept free in the output buffer for one deflate step or one header.
constexpr std::size_t kDeflateRoom = std::size_t{64} << 10;
constexpr uint16_t kVersion = 20;       // deflate and folders
constexpr uint16_t kVersionZip64 = 45;  // Zip64 records

[[noreturn]] void raise_errno() { throw VLPlugin_Exception(errno != 0 ? errno : EIO); }

constexpr uint16_t kMadeByUnix = 3 << 8;  // the external attributes hold a Unix mode
constexpr uint32_t kDosReadOnly = 0x01;
constexpr uint32_t kDosFolder = 0x10;
constexpr uint16_t kExtendedTimestampId = 0x5455;
constexpr unsigned char kModificationTimeFollows = 0x01;

// MS-DOS time and date of a time in local time, as other archivers write it, clamped to the
// years the format holds.
uint32_t dos_time(std::time_t t) {
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return (1 << 21) | (1 << 16);
  if (tm.tm_year > 207) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  return static_cast<uint32_t>(tm.tm_year - 80) << 25 | static_cast<uint32_t>(tm.tm_mon + 1) << 21 |
         static_cast<uint32_t>(tm.tm_mday) << 16 | static_cast<uint32_t>(tm.tm_hour) << 11 |
         static_cast<uint32_t>(tm.tm_min) << 5 | static_cast<uint32_t>(tm.tm_sec / 2);
}

uint32_t capped(uint64_t v) { return v >= kZip64Marker ? kZip64Marker : static_cast<uint32_t>(v); }

void check_name(const std::string& name) {
  if (name.size() > 0xffff) throw VLPlugin_Exception(ENAMETOOLONG);
}

// The extended-timestamp field with the modification time in UTC, the same in the local and
// the central header. Readers take its four bytes as a signed or as an unsigned number, so
// a time before 1970 or past 2038 gets none: the MS-DOS time stands alone.
std::string timestamp_field(std::time_t modified) {
  std::string field;
  if (modified < 0 || modified > INT32_MAX) return field;
  put16(field, kExtendedTimestampId);
  put16(field, 5);
  field.push_back(static_cast<char>(kModificationTimeFollows));
  put32(field, static_cast<uint32_t>(modified));
  return field;
}

// The file's mode in the upper half, as Info-ZIP writes it, with the MS-DOS attributes of a
// folder and of a file its owner may not write in the lower.
uint32_t external_attributes(mode_t mode) {
  uint32_t attributes = static_cast<uint32_t>(mode & 0xffff) << 16;
  if (S_ISDIR(mode)) attributes |= kDosFolder;
  if ((mode & S_IWUSR) == 0) attributes |= kDosReadOnly;
  return attributes;
}

}  // namespace

struct ZipWriter::Entry {
  std::string name;
  uint32_t time = 0;
  std::string timestamp;  // the extended-timestamp field, or nothing
  uint32_t attributes = 0;
  uint16_t flags = 0;
  uint16_t method = kMethodStored;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

ZipWriter::ZipWriter(int fd) : fd_(fd), out_(kOutputBuffer), in_(kInputBuffer) {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) raise_errno();
  flushed_ = static_cast<uint64_t>(at);
  // Raw deflate (no zlib framing) at the maximum level, zlib's default memory use.
  const int status = deflateInit2(&deflate_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) throw VLPlugin_Exception(status);
}

ZipWriter::~ZipWriter() { deflateEnd(&deflate_); }

std::string ZipWriter::local_header(const Entry& entry, bool zip64) const {
  std::string h;
  h.reserve(kLocalHeaderSize + entry.name.size() + 20 + entry.timestamp.size());
  put32(h, kLocalHeaderSignature);
  put16(h, zip64 ? kVersionZip64 : kVersion);
  put16(h, entry.flags);
  put16(h, entry.method);
  put32(h, entry.time);
  put32(h, entry.crc);
  put32(h, zip64 ? kZip64Marker : static_cast<uint32_t>(entry.compressed));
  put32(h, zip64 ? kZip64Marker : static_cast<uint32_t>(entry.size));
  put16(h, static_cast<uint16_t>(entry.name.size()));
  put16(h, static_cast<uint16_t>((zip64 ? 20 : 0) + entry.timestamp.size()));
  h += entry.name;
  if (zip64) {
    put16(h, kZip64ExtraId);
    put16(h, 16);
    put64(h, entry.size);
    put64(h, entry.compressed);
  }
  h += entry.timestamp;
  return h;
}

void ZipWriter::record_central(const Entry& entry) {
  // The Zip64 extra field holds, in this order, exactly the values too large for theirs.
  std::string extra;
  for (const uint64_t v : {entry.size, entry.compressed, entry.offset})
    if (v >= kZip64Marker) put64(extra, v);
  if (!extra.empty()) {
    std::string field;
    put16(field, kZip64ExtraId);
    put16(field, static_cast<uint16_t>(extra.size()));
    extra = field + extra;
  }
  const uint16_t version = extra.empty() ? kVersion : kVersionZip64;
  extra += entry.timestamp;
  central_.emplace_back(entry.name, std::string());
  std::string& c = central_.back().second;
  c.reserve(kCentralHeaderSize + entry.name.size() + extra.size());
  put32(c, kCentralHeaderSignature);
  put16(c, kMadeByUnix | version);
  put16(c, version);
  put16(c, entry.flags);
  put16(c, entry.method);
  put32(c, entry.time);
  put32(c, entry.crc);
  put32(c, capped(entry.compressed));
  put32(c, capped(entry.size));
  put16(c, static_cast<uint16_t>(entry.name.size()));
  put16(c, static_cast<uint16_t>(extra.size()));
  put16(c, 0);  // comment
  put16(c, 0);  // disk
  put16(c, 0);  // internal attributes
  put32(c, entry.attributes);
  put32(c, capped(entry.offset));
  c += entry.name;
  c += extra;
  ++entries_;
}

ZipWriter::Entry ZipWriter::new_entry(const std::string& name, std::time_t modified, mode_t mode) const {
  Entry entry;
  entry.name = name;
  entry.time = dos_time(modified);
  entry.timestamp = timestamp_field(modified);
  entry.attributes = external_attributes(mode);
  entry.flags = kFlagUtf8Names;
  entry.offset = position();
  return entry;
}

// Folders and empty files: stored, no data.
void ZipWriter::add_stored_empty(const std::string& name, std::time_t modified, mode_t mode) {
  Entry entry = new_entry(name, modified, mode);
  append(local_header(entry, false));
  record_central(entry);
}

void ZipWriter::add_folder(const std::string& name, std::time_t modified, mode_t mode) {
  check_name(name);
  add_stored_empty(name, modified, mode);
}

void ZipWriter::add_file(const std::string& name, std::time_t modified, mode_t mode,
                         uint64_t expected_size, const Source& read) {
  check_name(name);
  std::size_t n = read(in_.data(), in_.size());
  if (n == 0) {
    add_stored_empty(name, modified, mode);
    return;
  }
  Entry entry = new_entry(name, modified, mode);
  entry.flags |= kFlagMaximumCompression;
  entry.method = kMethodDeflated;
  const bool zip64 = expected_size >= kZip64Marker || deflateBound(&deflate_, expected_size) >= kZip64Marker;
  append(local_header(entry, zip64));

  if (deflateReset(&deflate_) != Z_OK) throw VLPlugin_Exception(Z_STREAM_ERROR);
  uLong crc = crc32(0, nullptr, 0);
  for (bool last = false; !last; n = last ? 0 : read(in_.data(), in_.size())) {
    last = n == 0;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(in_.data()), n);
    entry.size += n;
    deflate_.next_in = reinterpret_cast<Bytef*>(in_.data());
    deflate_.avail_in = static_cast<uInt>(n);
    int status = Z_OK;
    do {
      make_room(kDeflateRoom);
      deflate_.next_out = out_.data() + pending_;
      deflate_.avail_out = static_cast<uInt>(out_.size() - pending_);
      status = deflate(&deflate_, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) throw VLPlugin_Exception(status);
      const std::size_t produced = out_.size() - pending_ - deflate_.avail_out;
      pending_ += produced;
      entry.compressed += produced;
    } while (deflate_.avail_in > 0 || (last && status != Z_STREAM_END));
    if (!zip64 && (entry.size >= kZip64Marker || entry.compressed >= kZip64Marker))
      throw VLPlugin_Exception(EFBIG);  // the file grew past what its header was made for
  }
  entry.crc = static_cast<uint32_t>(crc);
  patch_sizes(entry.offset, entry, zip64);
  record_central(entry);
}

void ZipWriter::patch_sizes(uint64_t header_at, const Entry& entry, bool zip64) {
  const std::string header = local_header(entry, zip64);
  if (header_at >= flushed_) {
    std::memcpy(out_.data() + (header_at - flushed_), header.data(), header.size());
    return;
  }
  // The header was written already: only its own bytes are written again.
  for (std::size_t done = 0; done < header.size();) {
    const ssize_t n = ::pwrite(fd_, header.data() + done, header.size() - done,
                               static_cast<off_t>(header_at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) raise_errno();
    done += static_cast<std::size_t>(n);
  }
}

void ZipWriter::finish() {
  // The directory lists the entries by name, byte by byte, as archives of this plug-in
  // always have; the data stands in the order the entries were added.
  std::stable_sort(central_.begin(), central_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const uint64_t central_at = position();
  uint64_t central_size = 0;
  for (const auto& record : central_) {
    append(record.second);
    central_size += record.second.size();
  }
  central_.clear();

  std::string end;
  if (entries_ >= kCountMarker || central_at >= kZip64Marker || central_size >= kZip64Marker) {
    const uint64_t record_at = position();
    put32(end, kZip64EndSignature);
    put64(end, kZip64EndSize - 12);  // the record's size after this field
    put16(end, kVersionZip64);
    put16(end, kVersionZip64);
    put32(end, 0);  // this disk
    put32(end, 0);  // the central directory's disk
    put64(end, entries_);
    put64(end, entries_);
    put64(end, central_size);
    put64(end, central_at);
    put32(end, kZip64LocatorSignature);
    put32(end, 0);
    put64(end, record_at);
    put32(end, 1);  // disks
  }
  const uint16_t count = entries_ >= kCountMarker ? kCountMarker : static_cast<uint16_t>(entries_);
  put32(end, kEndSignature);
  put16(end, 0);
  put16(end, 0);
  put16(end, count);
  put16(end, count);
  put32(end, capped(central_size));
  put32(end, capped(central_at));
  put16(end, 0);  // comment
  append(end);
  flush();
}

void ZipWriter::append(const std::string& bytes) {
  make_room(bytes.size());
  if (bytes.size() > out_.size()) out_.resize(bytes.size());
  std::memcpy(out_.data() + pending_, bytes.data(), bytes.size());
  pending_ += bytes.size();
}

void ZipWriter::make_room(std::size_t bytes) {
  if (out_.size() - pending_ < bytes) flush();
}

void ZipWriter::flush() {
  std::size_t done = 0;
  while (done < pending_) {
    const ssize_t n = ::write(fd_, out_.data() + done, pending_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) raise_errno();
    done += static_cast<std::size_t>(n);
  }
  flushed_ += pending_;
  pending_ = 0;
}
