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
#include "files/piece_decoding.h"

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

// The file's first bytes, which hold its byte-order mark when it has one.
std::string file_head(std::istream& in, uint64_t size) {
  std::string head(static_cast<std::size_t>(std::min<uint64_t>(size, 4)), '\0');
  read_at(in, 0, head.data(), head.size());
  return head;
}

// The first `size` bytes of the file converted as a whole-file read converts them.
std::string whole_text(std::istream& in, uint64_t size) {
  if (NamesUTF8(g_text_encoding)) {
    // Read straight into the result: valid UTF-8 is taken as it is, after one scan.
    std::string bytes(size, '\0');
    read_at(in, 0, bytes.data(), size);
    if (IsValidUTF8(bytes)) return bytes;
    return DecodeFileText(bytes.data(), size);
  }
  // Not zero-filled first: the read fills every byte or raises.
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  read_at(in, 0, bytes.get(), size);
  return DecodeFileText(bytes.get(), size);
}

// Reads a file front to back in chunks, handing out each chunk's converted text. Without a
// decoding (text that is not valid in the selected encoding) the file is one chunk,
// converted with the fallbacks of a whole-file read.
class ForwardChunks {
 public:
  ForwardChunks(std::istream& in, uint64_t size, std::size_t chunk_size,
                const vl_files::PieceDecoding* decoding)
      : in_(in), left_(size), chunk_(decoding ? chunk_size : 0) {
    if (decoding) decoder_.emplace(*decoding);
    in_.seekg(0);
  }

  // Appends the next chunk's text; false at the end of the file.
  bool next(std::string& text) {
    if (left_ == 0) return false;
    if (!decoder_) {
      text += whole_text(in_, left_);
      left_ = 0;
      return true;
    }
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left_, chunk_.size()));
    in_.read(chunk_.data(), static_cast<std::streamsize>(n));
    left_ -= n;
    decoder_->decode(chunk_.data(), n, left_ == 0, text);
    return true;
  }

 private:
  std::istream& in_;
  uint64_t left_;
  std::vector<char> chunk_;  // zero-filled once, reused for every chunk
  std::optional<vl_files::ForwardDecoder> decoder_;
};

// The converted text of the file's end, grown chunk by chunk toward the start of the file.
// The text sits at the end of a buffer that keeps free room before it, so growing at the
// front costs time in proportion to the text added. Without a decoding the whole file is
// one chunk, as in ForwardChunks.
class BackwardText {
 public:
  BackwardText(std::istream& in, uint64_t size, std::size_t chunk_size,
               const std::string& delimiter, const vl_files::PieceDecoding* decoding)
      : in_(in), chunk_size_(chunk_size), chunk_(decoding ? chunk_size + 3 : 0),
        delimiter_(delimiter), decoding_(decoding) {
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
  // Puts the text before the held text in front of it; answers the number of characters
  // added (0 at the start of the file).
  int64_t grow() {
    if (held_from_ > 0 && (!decoding_ || decoding_->from_start_only())) {
      // Read forwards from the start of the file: the whole text at once.
      std::string piece;
      ForwardChunks chunks(in_, held_from_, chunk_size_, decoding_);
      while (chunks.next(piece)) {
      }
      held_from_ = 0;
      prepend(piece);
      return static_cast<int64_t>(piece.size());
    }
    while (held_from_ > 0) {
      uint64_t begin = chunk_start_;
      auto n = static_cast<std::size_t>(held_from_ - begin);
      if (chunk_.size() < n) chunk_.resize(n);
      read_at(in_, begin, chunk_.data(), n);
      chunk_start_ = begin == 0 ? 0 : begin - std::min<uint64_t>(begin, chunk_size_);
      // Begin on a character's first byte; the bytes skipped end the chunk before. When no
      // character begins in the chunk, it joins the chunk before.
      std::size_t skip = begin == 0 ? 0 : decoding_->character_start(chunk_.data(), n, begin);
      if (skip == n) continue;
      auto piece = decoding_->decode(chunk_.data() + skip, n - skip, begin + skip);
      held_from_ = begin + skip;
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
  std::vector<char> chunk_;  // zero-filled once, reused for every chunk (grown if need be)
  std::string delimiter_;
  const vl_files::PieceDecoding* decoding_;
  std::string buffer_;
  std::size_t front_ = 0;     // the text is buffer_[front_, end)
  uint64_t chunk_start_ = 0;  // where the next chunk to read begins
  uint64_t held_from_ = 0;    // file offset of the first byte held
};

// Runs an extract over chunks decoded in the selected encoding; when a chunk is not valid
// text in it, runs it again over the whole file read as one piece, so the result is the one
// a whole-file read gives.
template <class Extract>
void with_chunk_decoding(std::istream& in, uint64_t size, Extract&& extract) {
  const vl_files::PieceDecoding decoding(g_text_encoding, file_head(in, size));
  try {
    extract(&decoding);
  } catch (const vl_files::InvalidPiece&) {
    extract(nullptr);
  }
}

}  // namespace

std::string DecodeFileText(const char* bytes, std::size_t length) {
  return DecodeFileText(bytes, length, g_text_encoding);
}

std::string DecodeFileText(const char* bytes, std::size_t length, const std::string& encoding) {
  if (auto text = TryConvertTextToUTF8(bytes, length, encoding)) return std::move(*text);
  return std::string(bytes, strnlen(bytes, length));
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
  return whole_text(in, size);
}

FileBytes ReadWholeFile(const fs::path& path) {
  if (!fs::exists(path)) {
    record_missing_file();
    return {};
  }
  FileBytes bytes;
  bytes.size = fs::file_size(path);
  if (bytes.size == 0) return bytes;
  fs::ifstream in;
  open_for_reading(in, path);
  bytes.data = std::make_unique_for_overwrite<char[]>(bytes.size);
  read_at(in, 0, bytes.data.get(), bytes.size);
  return bytes;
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
  // A range after the start is read in the byte order the file's mark gives.
  const auto order = offset == 0 ? std::nullopt : vl_files::marked_byte_order(g_text_encoding, file_head(in, *size));
  result = DecodeFileText(bytes.data(), bytes.size(), order ? order->ordered : g_text_encoding);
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

namespace {

void forward_extract(std::istream& in, uint64_t size, uint64_t from, uint64_t to,
                     std::size_t chunk_size, const std::string& delimiter,
                     const vl_files::PieceDecoding* decoding, std::string& result) {
  const std::size_t d = delimiter.size();
  ForwardChunks chunks(in, size, chunk_size, decoding);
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

void backward_extract(std::istream& in, uint64_t size, uint64_t lower_count,
                      uint64_t upper_count, std::size_t chunk_size, const std::string& delimiter,
                      const vl_files::PieceDecoding* decoding, std::string& result) {
  const auto d = static_cast<int64_t>(delimiter.size());
  BackwardText back(in, size, chunk_size, delimiter, decoding);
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

}  // namespace

void ReadBufferedFileFromStart(std::istream& in, uint64_t size, uint64_t from, uint64_t to,
                               std::size_t chunk_size, const std::string& delimiter,
                               std::string& result) {
  if (delimiter.empty()) return;
  with_chunk_decoding(in, size, [&](const vl_files::PieceDecoding* decoding) {
    forward_extract(in, size, from, to, chunk_size, delimiter, decoding, result);
  });
}

void ReadBufferedFileFromEnd(std::istream& in, uint64_t size, uint64_t lower_count,
                             uint64_t upper_count, std::size_t chunk_size,
                             const std::string& delimiter, std::string& result) {
  if (delimiter.empty() || size == 0) return;
  with_chunk_decoding(in, size, [&](const vl_files::PieceDecoding* decoding) {
    backward_extract(in, size, lower_count, upper_count, chunk_size, delimiter, decoding, result);
  });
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
