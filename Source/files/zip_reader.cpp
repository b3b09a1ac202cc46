#include "files/zip_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "core/errors.h"
#include "files/zip_format.h"

using namespace zip_format;

namespace {

constexpr std::size_t kBuffer = std::size_t{64} << 10;

[[noreturn]] void corrupt() { throw VLPlugin_Exception(vl_code::kFailed); }

// Exactly `size` bytes at `offset`; a file shorter than that is a damaged archive.
std::vector<unsigned char> read_at(int fd, uint64_t offset, std::size_t size) {
  std::vector<unsigned char> bytes(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw VLPlugin_Exception(errno);
    if (n == 0) corrupt();
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

struct EndRecord {
  uint64_t entries = 0;
  uint64_t central_size = 0;
  uint64_t central_offset = 0;
  uint64_t at = 0;  // where the end records begin: the central directory ends there
};

// The last end record whose comment fits in the file, and the Zip64 record before it when
// it has one (found just before its locator, as other readers look for it).
EndRecord find_end(int fd, uint64_t file_size) {
  if (file_size < kEndSize) corrupt();
  const std::size_t tail_size = static_cast<std::size_t>(std::min<uint64_t>(file_size, kEndSize + kMaxCommentSize));
  const uint64_t tail_at = file_size - tail_size;
  const auto tail = read_at(fd, tail_at, tail_size);
  std::size_t found = tail_size;
  for (std::size_t i = tail_size - kEndSize + 1; i-- > 0;) {
    if (get32(&tail[i]) == kEndSignature && i + kEndSize + get16(&tail[i + 20]) <= tail_size) {
      found = i;
      break;
    }
  }
  if (found == tail_size) corrupt();
  const unsigned char* e = &tail[found];
  EndRecord end;
  end.at = tail_at + found;
  const uint16_t disk = get16(e + 4), central_disk = get16(e + 6);
  const uint16_t disk_entries = get16(e + 8), entries = get16(e + 10);
  end.entries = entries;
  end.central_size = get32(e + 12);
  end.central_offset = get32(e + 16);

  const bool has_locator =
      end.at >= kZip64LocatorSize && get32(read_at(fd, end.at - kZip64LocatorSize, 4).data()) == kZip64LocatorSignature;
  if (!has_locator) {
    if (entries == kCountMarker || end.central_size == kZip64Marker || end.central_offset == kZip64Marker)
      corrupt();  // a Zip64 value without its record
    if (disk != 0 || central_disk != 0 || disk_entries != entries) corrupt();
    return end;
  }
  const auto locator = read_at(fd, end.at - kZip64LocatorSize, kZip64LocatorSize);
  if (get32(&locator[4]) != 0 || get32(&locator[16]) > 1) corrupt();
  if (end.at < kZip64LocatorSize + kZip64EndSize) corrupt();
  const uint64_t record_at = end.at - kZip64LocatorSize - kZip64EndSize;
  const auto record = read_at(fd, record_at, kZip64EndSize);
  if (get32(&record[0]) != kZip64EndSignature) corrupt();
  if (get32(&record[16]) != 0 || get32(&record[20]) != 0 || get64(&record[24]) != get64(&record[32])) corrupt();
  end.entries = get64(&record[32]);
  end.central_size = get64(&record[40]);
  end.central_offset = get64(&record[48]);
  end.at = record_at;
  return end;
}

// The Zip64 values of an extra field: those whose own fields hold the marker, in order.
class Zip64Values {
 public:
  Zip64Values(const unsigned char* extra, std::size_t size) {
    for (std::size_t at = 0; at + 4 <= size;) {
      const uint16_t id = get16(extra + at), length = get16(extra + at + 2);
      if (at + 4 + length > size) break;
      if (id == kZip64ExtraId) {
        data_ = extra + at + 4;
        size_ = length;
        return;
      }
      at += 4 + length;
    }
  }
  // The next value when `field` holds the marker; `field` itself otherwise. `present` is
  // false when the value should be there and is not.
  uint64_t resolve(uint64_t field, uint64_t marker, std::size_t width, bool& present) {
    if (field != marker) return field;
    if (data_ == nullptr || used_ + width > size_) {
      present = false;
      return field;
    }
    const uint64_t v = width == 8 ? get64(data_ + used_) : get32(data_ + used_);
    used_ += width;
    return v;
  }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// Checks the entry against its local header and sets where its data starts.
void check_local_header(int fd, ZipEntry& entry, uint64_t central_at) {
  if (entry.header_offset > central_at || central_at - entry.header_offset < kLocalHeaderSize) corrupt();
  const auto header = read_at(fd, entry.header_offset, kLocalHeaderSize);
  if (get32(&header[0]) != kLocalHeaderSignature) corrupt();
  const uint16_t flags = get16(&header[6]), method = get16(&header[8]);
  const std::size_t name_size = get16(&header[26]), extra_size = get16(&header[28]);
  if (method != entry.method || name_size != entry.name.size()) corrupt();
  entry.data_offset = entry.header_offset + kLocalHeaderSize + name_size + extra_size;
  if (entry.data_offset > central_at || central_at - entry.data_offset < entry.compressed) corrupt();
  const auto rest = read_at(fd, entry.header_offset + kLocalHeaderSize, name_size + extra_size);
  // Compared as bytes, so a non-ASCII name matches its own bytes.
  if (std::memcmp(entry.name.data(), rest.data(), name_size) != 0) corrupt();

  if ((flags & kFlagDataDescriptor) != 0) return;  // the sizes follow the data
  bool present = true;
  Zip64Values zip64(rest.data() + name_size, extra_size);
  const uint64_t size = zip64.resolve(get32(&header[22]), kZip64Marker, 8, present);
  const uint64_t compressed = zip64.resolve(get32(&header[18]), kZip64Marker, 8, present);
  // A local header that gives its sizes as Zip64 markers without the values leaves them to
  // the central directory.
  if (!present) return;
  entry.local_agrees = get32(&header[14]) == entry.crc && size == entry.size && compressed == entry.compressed;
}

// Each entry's local header and data stand in bytes of their own: entries that share them,
// as a zip bomb's do to inflate the same data many times over, damage the archive. The
// data's end was checked against the central directory's start with the local header.
void check_no_overlap(const std::vector<ZipEntry>& entries) {
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // [local header, end of data)
  spans.reserve(entries.size());
  for (const auto& entry : entries) spans.emplace_back(entry.header_offset, entry.data_offset + entry.compressed);
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) corrupt();
}

}  // namespace

std::vector<ZipEntry> read_zip_directory(int fd, uint64_t file_size) {
  const EndRecord end = find_end(fd, file_size);
  if (end.central_offset > end.at || end.at - end.central_offset < end.central_size) corrupt();
  // Bytes before the archive (a self-extractor's, say) move every offset by as much.
  const uint64_t shift = end.at - end.central_offset - end.central_size;
  const uint64_t central_at = end.central_offset + shift;
  if (end.entries > end.central_size / kCentralHeaderSize) corrupt();
  const auto central = read_at(fd, central_at, static_cast<std::size_t>(end.central_size));

  std::vector<ZipEntry> entries;
  entries.reserve(static_cast<std::size_t>(end.entries));
  std::size_t at = 0;
  for (uint64_t i = 0; i < end.entries; ++i) {
    if (central.size() - at < kCentralHeaderSize) corrupt();
    const unsigned char* c = &central[at];
    if (get32(c) != kCentralHeaderSignature) corrupt();
    const std::size_t name_size = get16(c + 28), extra_size = get16(c + 30), comment_size = get16(c + 32);
    if (central.size() - at - kCentralHeaderSize < name_size + extra_size + comment_size) corrupt();
    ZipEntry entry;
    entry.flags = get16(c + 8);
    entry.method = get16(c + 10);
    entry.crc = get32(c + 16);
    entry.name.assign(reinterpret_cast<const char*>(c + kCentralHeaderSize), name_size);
    bool present = true;
    Zip64Values zip64(c + kCentralHeaderSize + name_size, extra_size);
    entry.size = zip64.resolve(get32(c + 24), kZip64Marker, 8, present);
    entry.compressed = zip64.resolve(get32(c + 20), kZip64Marker, 8, present);
    const uint64_t offset = zip64.resolve(get32(c + 42), kZip64Marker, 8, present);
    const uint64_t disk = zip64.resolve(get16(c + 34), kCountMarker, 4, present);
    if (!present || disk != 0 || offset > UINT64_MAX - shift) corrupt();
    entry.header_offset = offset + shift;
    check_local_header(fd, entry, central_at);
    entries.push_back(std::move(entry));
    at += kCentralHeaderSize + name_size + extra_size + comment_size;
  }
  check_no_overlap(entries);
  return entries;
}

ZipEntryReader::ZipEntryReader(int fd) : fd_(fd), in_(kBuffer), out_(kBuffer) {
  const int status = inflateInit2(&inflate_, -MAX_WBITS);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) throw VLPlugin_Exception(status);
}

ZipEntryReader::~ZipEntryReader() { inflateEnd(&inflate_); }

void ZipEntryReader::read(const ZipEntry& entry, const Sink& sink) {
  if (entry.method != kMethodStored && entry.method != kMethodDeflated)
    throw ZipDataError("unsupported compression method");
  if (inflateReset(&inflate_) != Z_OK) throw VLPlugin_Exception(Z_STREAM_ERROR);
  uLong crc = crc32(0, nullptr, 0);
  uint64_t produced = 0;
  const auto deliver = [&](const unsigned char* bytes, std::size_t n) {
    if (n > entry.size - produced) throw ZipDataError("the entry's data is longer than its size");
    produced += n;
    crc = crc32_z(crc, bytes, n);
    sink(reinterpret_cast<const char*>(bytes), n);
  };
  bool ended = entry.method == kMethodStored;
  for (uint64_t consumed = 0; consumed < entry.compressed;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(in_.size(), entry.compressed - consumed));
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, in_.data() + got, n - got, static_cast<off_t>(entry.data_offset + consumed + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw VLPlugin_Exception(errno);
      if (r == 0) throw ZipDataError("the archive ends inside the entry");
      got += static_cast<std::size_t>(r);
    }
    consumed += n;
    if (entry.method == kMethodStored) {
      deliver(in_.data(), n);
      continue;
    }
    inflate_.next_in = in_.data();
    inflate_.avail_in = static_cast<uInt>(n);
    while (inflate_.avail_in > 0 && !ended) {
      inflate_.next_out = out_.data();
      inflate_.avail_out = static_cast<uInt>(out_.size());
      const int status = inflate(&inflate_, Z_NO_FLUSH);
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status != Z_OK && status != Z_STREAM_END) throw ZipDataError("the entry's data does not inflate");
      deliver(out_.data(), out_.size() - inflate_.avail_out);
      ended = status == Z_STREAM_END;
    }
    if (ended) break;
  }
  // Output zlib still holds once all input is in.
  while (!ended) {
    inflate_.next_out = out_.data();
    inflate_.avail_out = static_cast<uInt>(out_.size());
    const int status = inflate(&inflate_, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) throw ZipDataError("the entry's data ends early");
    const std::size_t n = out_.size() - inflate_.avail_out;
    if (status == Z_OK && n == 0) throw ZipDataError("the entry's data ends early");
    deliver(out_.data(), n);
    ended = status == Z_STREAM_END;
  }
  if (produced != entry.size) throw ZipDataError("the entry is shorter than its size");
  if (static_cast<uint32_t>(crc) != entry.crc) throw ZipDataError("CRC mismatch");
}
