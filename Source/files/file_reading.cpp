#include "files/file_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/record_error.h"
#include "core/thread_state.h"

namespace fs = boost::filesystem;

namespace {

void record_missing_file() noexcept { record_error(vl_code::kFileUnreadable); }

void open_for_reading(fs::ifstream& in, const fs::path& path) {
  in.exceptions(std::ios_base::failbit | std::ios_base::badbit);
  in.open(path, std::ios_base::in | std::ios_base::binary);
}

void read_at(std::istream& in, uint64_t offset, char* into, std::size_t length) {
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(into, static_cast<std::streamsize>(length));
}

bool encoding_is_utf8() {
  return strcasecmp(g_text_encoding.c_str(), "UTF-8") == 0 ||
         strcasecmp(g_text_encoding.c_str(), "UTF8") == 0;
}

// Reads a file front to back in chunks, handing out each chunk's converted text. A
// character cut by a chunk's end is carried into the next chunk.
class ForwardChunks {
 public:
  ForwardChunks(std::istream& in, uint64_t size, std::size_t chunk_size)
      : in_(in), left_(size), chunk_(chunk_size) {}

  // Appends the next chunk's text; false at the end of the file.
  bool next(std::string& text) {
    if (left_ == 0) return false;
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left_, chunk_.size()));
    in_.read(chunk_.data(), static_cast<std::streamsize>(n));
    left_ -= n;
    bytes_.insert(bytes_.end(), chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(n));
    text += decode_keeping_cut_tail();
    return true;
  }

 private:
  std::string decode_keeping_cut_tail() {
    try {
      auto text = DecodeFileText(bytes_.data(), bytes_.size());
      bytes_.clear();
      return text;
    } catch (const VLPlugin_Exception& e) {
      if (e.code() != EINVAL || left_ == 0) throw;
      // The input ends inside a character: convert without the last few bytes.
      for (std::size_t cut = 1; cut <= std::min<std::size_t>(7, bytes_.size()); ++cut) {
        try {
          auto text = DecodeFileText(bytes_.data(), bytes_.size() - cut);
          bytes_.erase(bytes_.begin(), bytes_.end() - static_cast<std::ptrdiff_t>(cut));
          return text;
        } catch (const VLPlugin_Exception& retry) {
          if (retry.code() != EINVAL) throw;
        }
      }
      throw;
    }
  }

  std::istream& in_;
  uint64_t left_;
  std::vector<char> chunk_;  // zero-filled once, reused for every chunk
  std::vector<char> bytes_;  // bytes not yet converted
};

// The converted text of the file's end, grown chunk by chunk toward the start of the file.
// The text sits at the end of a buffer that keeps free room before it, so growing at the
// front costs time in proportion to the text added.
class BackwardText {
 public:
  BackwardText(std::istream& in, uint64_t size, std::size_t chunk_size,
               const std::string& delimiter)
      : in_(in), chunk_size_(chunk_size), chunk_(chunk_size + 3), delimiter_(delimiter),
        utf8_(encoding_is_utf8()) {
    // The last chunk starts at the largest multiple of the chunk size below the size.
    chunk_start_ = size == 0 ? 0 : (size - 1) / chunk_size * chunk_size;
    held_from_ = size;
    grow();
  }

  std::string_view text() const noexcept {
    return std::string_view(buffer_).substr(front_);
  }
  int64_t size() const noexcept { return static_cast<int64_t>(buffer_.size() - front_); }
  // Drops everything from `end` on.
  void cut_at(int64_t end) { buffer_.resize(front_ + static_cast<std::size_t>(end)); }

  // Start of the last delimiter that starts at or before `limit` (which may be negative),
  // reading earlier chunks while none is held; -1 when the text has none. Positions in
  // `keep` follow the text as it grows at its front.
  int64_t rfind(int64_t limit, std::initializer_list<int64_t*> keep) {
    for (;;) {
      if (limit >= 0) {
        auto found = text().rfind(delimiter_, static_cast<std::size_t>(limit));
        if (found != std::string_view::npos) return static_cast<int64_t>(found);
      }
      auto added = grow();
      if (added == 0) return -1;
      // Only occurrences that begin in the new piece are left to look at.
      limit = std::min<int64_t>(limit + added, added - 1);
      for (auto* p : keep) *p += added;
    }
  }

 private:
  // Puts the chunk before the held text in front of it; answers the number of characters
  // added (0 at the start of the file).
  int64_t grow() {
    while (held_from_ > 0) {
      uint64_t begin = chunk_start_;
      auto n = static_cast<std::size_t>(held_from_ - begin);
      read_at(in_, begin, chunk_.data(), n);
      std::size_t skip = 0;
      // Begin on a character's first byte; the bytes skipped end the chunk before.
      if (utf8_ && begin > 0)
        while (skip < 3 && skip < n && (static_cast<unsigned char>(chunk_[skip]) & 0xC0) == 0x80)
          ++skip;
      auto piece = DecodeFileText(chunk_.data() + skip, n - skip);
      held_from_ = begin + skip;
      chunk_start_ = begin == 0 ? 0 : begin - std::min<uint64_t>(begin, chunk_size_);
      if (!piece.empty()) {
        prepend(piece);
        return static_cast<int64_t>(piece.size());
      }
    }
    return 0;
  }

  void prepend(const std::string& piece) {
    if (front_ < piece.size()) {
      std::size_t used = buffer_.size() - front_;
      std::size_t room = std::max(used, piece.size()) + piece.size();
      std::string grown(room + used, '\0');
      std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(front_), buffer_.end(),
                grown.begin() + static_cast<std::ptrdiff_t>(room));
      buffer_.swap(grown);
      front_ = room;
    }
    front_ -= piece.size();
    std::copy(piece.begin(), piece.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(front_));
  }

  std::istream& in_;
  std::size_t chunk_size_;
  std::vector<char> chunk_;  // zero-filled once, reused for every chunk
  std::string delimiter_;
  bool utf8_;
  std::string buffer_;
  std::size_t front_ = 0;     // the text is buffer_[front_, end)
  uint64_t chunk_start_ = 0;  // where the next chunk to read begins
  uint64_t held_from_ = 0;    // file offset of the first byte held
};

}  // namespace

std::string DecodeFileText(const char* bytes, std::size_t length) {
  auto text = ConvertTextToUTF8(bytes, length, g_text_encoding);
  if (text.empty() && length > 0) text.assign(bytes, strnlen(bytes, length));
  return text;
}

bool DetermineOffsetAndDepth(uint64_t size, uint64_t from, uint64_t to, uint64_t& offset,
                             uint64_t& length) {
  if (from == 0 && to == 0) {
    offset = 0;
    length = size;
  } else if (to == 0) {
    offset = from - 1;
    length = size - offset;
  } else if (from == 0) {
    if (to > size) return false;
    offset = size - to;
    length = to;
  } else if (to >= from) {
    offset = from - 1;
    length = to - from + 1;
  } else {
    if (from > size) return false;
    offset = size - from;
    length = from - to + 1;
  }
  if (offset >= size) return false;
  length = std::min(length, size - offset);
  return true;
}

std::string ReadFileAsUTF8(const fs::path& path) {
  if (!fs::exists(path)) {
    record_missing_file();
    return {};
  }
  auto size = fs::file_size(path);
  if (size == 0) return {};
  fs::ifstream in;
  open_for_reading(in, path);
  // Not zero-filled first: the read fills every byte or raises.
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  read_at(in, 0, bytes.get(), size);
  return DecodeFileText(bytes.get(), size);
}

namespace {

// The size of the file an extract reads, or nothing when there is nothing to read (a
// missing file recorded as such, nothing asked for, an empty file).
std::optional<uint64_t> size_to_extract(const fs::path& path, uint64_t from, uint64_t to) {
  if (!fs::exists(path)) {
    record_missing_file();
    return std::nullopt;
  }
  if (from == 0 && to == 0) return std::nullopt;
  const uint64_t size = fs::file_size(path);
  if (size == 0) return std::nullopt;
  return size;
}

}  // namespace

void ReadFileAsUTF8Extract(const fs::path& path, uint64_t from, uint64_t to,
                           std::string& result) {
  const auto size = size_to_extract(path, from, to);
  uint64_t offset = 0, length = 0;
  if (!size || !DetermineOffsetAndDepth(*size, from, to, offset, length)) return;
  fs::ifstream in;
  open_for_reading(in, path);
  std::vector<char> bytes(length);
  read_at(in, offset, bytes.data(), bytes.size());
  result = DecodeFileText(bytes.data(), bytes.size());
}

void ReadFileAsUTF8Extract(const fs::path& path, uint64_t from, uint64_t to,
                           std::size_t chunk_size, const std::string& delimiter,
                           std::string& result) {
  const auto size = size_to_extract(path, from, to);
  if (!size) return;
  fs::ifstream in;
  open_for_reading(in, path);
  if (from >= 1 && (to == 0 || to >= from))
    ReadBufferedFileFromStart(in, *size, from, to, chunk_size, delimiter, result);
  else if (from >= 1)
    ReadBufferedFileFromEnd(in, *size, to, from, chunk_size, delimiter, result);
  else
    ReadBufferedFileFromEnd(in, *size, 1, to, chunk_size, delimiter, result);
}

void ReadBufferedFileFromStart(std::istream& in, uint64_t size, uint64_t from, uint64_t to,
                               std::size_t chunk_size, const std::string& delimiter,
                               std::string& result) {
  if (delimiter.empty()) return;
  const std::size_t d = delimiter.size();
  ForwardChunks chunks(in, size, chunk_size);
  std::string window;      // converted text not yet searched to its end
  std::string extract;     // text from the extract's start that has left the window
  std::size_t position = 0;
  uint64_t count = 0;
  bool collecting = from == 1;  // the start (just after occurrence from - 1) is reached
  bool confirmed = false;       // occurrence `from` exists
  bool complete = false;
  while (!complete) {
    auto found = window.find(delimiter, position);
    if (found == std::string::npos) {
      // Nothing before the last d - 1 characters can begin an occurrence any more.
      std::size_t keep = std::max(position, window.size() >= d - 1 ? window.size() - (d - 1) : 0);
      if (collecting) extract.append(window, 0, keep);
      window.erase(0, keep);
      position = 0;
      if (!chunks.next(window)) {
        if (collecting) extract += window;
        break;
      }
      continue;
    }
    ++count;
    if (!collecting) {
      if (count == from - 1) {
        collecting = true;
        window.erase(0, found + d);
        position = 0;
      } else {
        position = found + d;
      }
      continue;
    }
    if (count == from) confirmed = true;
    if (to != 0 && count == to) {
      extract.append(window, 0, found + d);
      complete = true;
    } else if (confirmed && to == 0) {
      // The rest of the file belongs to the extract: no more searching.
      extract += window;
      window.clear();
      while (chunks.next(window)) {
        extract += window;
        window.clear();
      }
      complete = true;
    } else {
      position = found + d;
    }
  }
  if (confirmed) result += extract;
}

void ReadBufferedFileFromEnd(std::istream& in, uint64_t size, uint64_t lower_count,
                             uint64_t upper_count, std::size_t chunk_size,
                             const std::string& delimiter, std::string& result) {
  if (delimiter.empty() || size == 0) return;
  const auto d = static_cast<int64_t>(delimiter.size());
  BackwardText back(in, size, chunk_size, delimiter);
  uint64_t count = 0;
  int64_t end = back.size();
  if (lower_count >= 2) {
    while (count < lower_count) {
      auto found = back.rfind(end - 1, {&end});
      if (found < 0) break;
      ++count;
      end = found;
    }
  }
  back.cut_at(end);  // nothing after `end` is returned
  // The search goes on from two characters before `end`: a delimiter right before it is
  // passed over.
  int64_t start = end - 1;
  while (count < upper_count) {
    auto found = back.rfind(start - 1, {&start, &end});
    if (found < 0) break;
    ++count;
    start = found;
  }
  std::string extract;
  // A front piece is only taken when the search ran out, so the whole text's start is held.
  if (count < upper_count && start > 0 && count + 1 >= lower_count)
    extract.append(back.text().substr(0, static_cast<std::size_t>(start + d)));
  if (lower_count <= count && count <= upper_count && end > start + d)
    extract.append(back.text().substr(static_cast<std::size_t>(start + d),
                                      static_cast<std::size_t>(end - start - d)));
  result += extract;
}

std::vector<char> ReadFileAsBinary(const fs::path& path) {
  if (!fs::exists(path)) throw VLPlugin_Exception(vl_code::kFileUnreadable);
  auto size = fs::file_size(path);
  if (size == 0) return {};
  fs::ifstream in;
  open_for_reading(in, path);
  std::vector<char> bytes(size);
  read_at(in, 0, bytes.data(), bytes.size());
  return bytes;
}
