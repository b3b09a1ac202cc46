// Decoding a file's text in pieces (chunks read forwards or backwards, byte ranges) so that
// the pieces give the text a whole-file read gives, whatever the text encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/iconv_handle.h"

namespace vl_files {

// A piece that is not valid text in the selected encoding. Whole-file reads fall back to
// other encodings and then to the raw bytes, so the reader reads the file whole instead.
struct InvalidPiece {};

// Encodings that mark their byte order ("UTF-16", "UTF-32", "UNICODE", also without the
// hyphen, in any letter case): iconv reads a mark at the file's start and writes one at the
// start of every conversion. The byte order such a file holds, with the same encoding named
// so that no mark is read or written.
struct MarkedByteOrder {
  std::string ordered;     // e.g. "UTF-16BE"
  std::size_t mark_size;   // bytes of the mark at the start of `head`, 0 when none
};
// `head`: the file's first bytes (up to 4). Without a mark, iconv's own order. Nothing for
// other encodings.
std::optional<MarkedByteOrder> marked_byte_order(const std::string& encoding,
                                                 std::string_view head);

// How the pieces of one file are decoded from `encoding`.
class PieceDecoding {
 public:
  PieceDecoding(const std::string& encoding, std::string_view head);

  // The encoding to decode a piece with that does not start at offset 0 (the byte order of
  // the file's mark named).
  const std::string& piece_encoding() const noexcept { return piece_encoding_; }

  // Shift states or bytes that never show where a character begins: the text can only be
  // decoded forwards from the start of the file.
  bool from_start_only() const noexcept { return kind_ == Kind::kFromStart; }

  // The first index of the piece [bytes, bytes + n) at file offset `offset` where a
  // character begins; n when none does.
  std::size_t character_start(const char* bytes, std::size_t n, uint64_t offset) const noexcept;

  // The text of a piece that begins and ends on character boundaries (a mark at offset 0
  // skipped). Raises InvalidPiece.
  std::string decode(const char* bytes, std::size_t n, uint64_t offset) const;

  // Bytes of the mark at the file's start.
  std::size_t mark_size() const noexcept { return mark_size_; }

 private:
  enum class Kind { kUTF8, kAnyByte, kUnits, kStandaloneBelow, kFromStart };
  Kind kind_ = Kind::kFromStart;
  std::string piece_encoding_;
  std::size_t unit_ = 1;           // kUnits: bytes per code unit
  bool little_endian_ = false;     // kUnits with 2-byte units: where the high byte sits
  unsigned char standalone_ = 0;   // kStandaloneBelow: bytes below it are characters alone
  std::size_t mark_size_ = 0;

  friend class ForwardDecoder;
};

// Decodes consecutive pieces from the start of a file, keeping shift states and a character
// cut by a piece's end for the next piece.
class ForwardDecoder {
 public:
  explicit ForwardDecoder(const PieceDecoding& decoding);
  // Appends the text of the next bytes; `last` with the file's final bytes. Raises
  // InvalidPiece.
  void decode(const char* bytes, std::size_t n, bool last, std::string& text);

 private:
  const PieceDecoding& decoding_;
  IconvHandle cd_;          // none for UTF-8, which is only checked
  std::string pending_;     // bytes not yet decoded
  bool at_start_ = true;
  std::size_t seen_ = 0;    // bytes seen while the mark may not be passed yet
};

}  // namespace vl_files
