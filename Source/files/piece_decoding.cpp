/*
 * Turns an encoding name and a file's first bytes into a rule for finding character boundaries,
 * then decodes pieces to UTF-8 by that rule. The PieceDecoding constructor settles the byte order
 * from the mark, picks a kind, and renames the encoding so that iconv handles no mark itself. For
 * a piece from the middle of a file, `character_start` gives the offset to cut at and `decode`
 * converts what lies between two such cuts. ForwardDecoder shares the same settings but carries
 * unfinished bytes and the iconv state from call to call, so its pieces must come in file order.
 */
#include "files/piece_decoding.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>

#include "core/encoding.h"
#include "core/errors.h"

namespace vl_files {

namespace {

bool starts_with_any(const std::string& name, std::initializer_list<const char*> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const char* p) { return name.rfind(p, 0) == 0; });
}

bool is_any(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

struct MarkedFamily {
  const char* big;
  const char* little;
  std::size_t unit;
};

// Whole names are compared, so "UTF-16BE", which already names its order, gets no family and no
// mark is looked for.
std::optional<MarkedFamily> marked_family(const std::string& encoding) {
  const auto name = normalized_encoding_name(encoding);
  if (name == "UTF16") return MarkedFamily{"UTF-16BE", "UTF-16LE", 2};
  if (name == "UTF32") return MarkedFamily{"UTF-32BE", "UTF-32LE", 4};
  if (name == "UNICODE") return MarkedFamily{"UNICODEBIG", "UNICODELITTLE", 2};
  return std::nullopt;
}

// Whether iconv reads "A" from the letter's code in the low-order byte first.
bool reads_little_endian(const std::string& encoding, std::size_t unit) {
  // The lengths are given because the zero bytes would end a plain literal. The bytes 41 00 are
  // "A" in little-endian order but U+4100 in big-endian order.
  const std::string a = unit == 4 ? std::string("A\0\0\0", 4) : std::string("A\0", 2);
  return ConvertTextToUTF8Strictly(a.data(), a.size(), encoding) == std::optional<std::string>("A");
}

// A byte that is cut short on its own (a lead byte) or converts to no character (a shift)
// shows an encoding that is neither single-byte nor stateless.
bool is_single_byte(const std::string& encoding) {
  auto cd = open_conversion("UTF-8", encoding);
  for (int b = 0; b < 256; ++b) {
    // Resets the shift state, so that each byte is judged as if it came first.
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    char byte = static_cast<char>(b);
    char* in = &byte;
    std::size_t in_left = 1;
    char out[16];
    char* write = out;
    std::size_t out_left = sizeof out;
    const std::size_t done = iconv(cd.get(), &in, &in_left, &write, &out_left);
    // A byte refused with another error, such as EILSEQ, is merely unassigned and does not rule
    // out a single-byte encoding.
    if (done == static_cast<std::size_t>(-1) ? errno == EINVAL : write == out) return false;
  }
  return true;
}

}  // namespace

std::optional<MarkedByteOrder> marked_byte_order(const std::string& encoding,
                                                 std::string_view head) {
  auto family = marked_family(encoding);
  if (!family) return std::nullopt;
  const bool wide = family->unit == 4;
  const std::string_view big = wide ? std::string_view("\0\0\xFE\xFF", 4) : "\xFE\xFF";
  const std::string_view little = wide ? std::string_view("\xFF\xFE\0\0", 4) : "\xFF\xFE";
  // A head shorter than the mark cannot match, and the file then counts as unmarked.
  if (head.substr(0, big.size()) == big) return MarkedByteOrder{family->big, big.size()};
  if (head.substr(0, little.size()) == little)
    return MarkedByteOrder{family->little, little.size()};
  return MarkedByteOrder{reads_little_endian(encoding, family->unit) ? family->little : family->big,
                         0};
}

PieceDecoding::PieceDecoding(const std::string& encoding, std::string_view head)
    : piece_encoding_(encoding) {
  if (auto marked = marked_byte_order(encoding, head)) {
    piece_encoding_ = marked->ordered;
    mark_size_ = marked->mark_size;
  }
  const auto name = normalized_encoding_name(encoding);
  if (NamesUTF8(encoding)) {
    kind_ = Kind::kUTF8;
  } else if (name.find("UTF7") != std::string::npos || name.find("2022") != std::string::npos ||
             starts_with_any(name, {"HZ"})) {
    // Tested before the prefixes below: a name like UNICODE11UTF7 also begins with "UNICODE" but
    // has no fixed units.
    kind_ = Kind::kFromStart;
  } else if (starts_with_any(name, {"UTF16", "UCS2", "UNICODE", "ISO10646UCS2", "CSUNICODE"})) {
    kind_ = Kind::kUnits;
    unit_ = 2;
    // Asks about `piece_encoding_`, not `encoding`, so the order found from the mark counts.
    little_endian_ = reads_little_endian(piece_encoding_, 2);
  } else if (starts_with_any(name, {"UTF32", "UCS4", "ISO10646UCS4", "WCHART"})) {
    kind_ = Kind::kUnits;
    unit_ = 4;
  } else if (is_any(name, {"SHIFTJIS", "SJIS", "MSKANJI", "CSSHIFTJIS", "CP932", "WINDOWS31J",
                           "IBM943", "SHIFTJISX0213", "GBK", "CP936", "MS936", "WINDOWS936",
                           "BIG5", "BIGFIVE", "CNBIG5", "CP950", "UHC", "CP949"})) {
    // Trail bytes are 0x40 or above.
    kind_ = Kind::kStandaloneBelow;
    // A byte such as 0x41 may be a letter or a trail byte, while a line feed (0x0A) can only be
    // itself.
    standalone_ = 0x40;
  } else if (name == "GB18030") {
    // The second and fourth bytes of a four-byte character are digits.
    kind_ = Kind::kStandaloneBelow;
    standalone_ = 0x30;
  } else if (starts_with_any(name, {"EUC", "CSEUC", "GB2312", "CSGB2312", "UJIS"})) {
    kind_ = Kind::kStandaloneBelow;
    // Multi-byte characters here have the high bit set in every byte, so any ASCII byte stands
    // alone.
    standalone_ = 0x80;
  } else {
    kind_ = is_single_byte(encoding) ? Kind::kAnyByte : Kind::kFromStart;
  }
}

std::size_t PieceDecoding::character_start(const char* bytes, std::size_t n,
                                           uint64_t offset) const noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  switch (kind_) {
    case Kind::kAnyByte:
      return 0;
    case Kind::kUTF8: {
      // A character has at most three continuation bytes. With E2 82 AC cut after E2, the piece
      // starts 82 AC and the answer is 2.
      std::size_t skip = 0;
      while (skip < 3 && skip < n && (p[skip] & 0xC0) == 0x80) ++skip;
      return skip;
    }
    case Kind::kUnits: {
      // The outer modulo turns a full unit into 0: with 4-byte units, offset 6 gives 2 and offset
      // 8 gives 0.
      std::size_t start = static_cast<std::size_t>((unit_ - offset % unit_) % unit_);
      // A low surrogate ends the character before.
      if (unit_ == 2 && start + 1 < n && (p[start + (little_endian_ ? 1 : 0)] & 0xFC) == 0xDC)
        start += 2;
      // A piece may end before the next unit starts.
      return std::min(start, n);
    }
    case Kind::kStandaloneBelow:
      // Characters before this byte are passed over, since their bytes cannot be told from trail
      // bytes.
      return static_cast<std::size_t>(
          std::find_if(p, p + n, [&](unsigned char b) { return b < standalone_; }) - p);
    case Kind::kFromStart:
      break;
  }
  return offset == 0 ? 0 : n;
}

std::string PieceDecoding::decode(const char* bytes, std::size_t n, uint64_t offset) const {
  // Handles a piece that starts inside the mark: with a 2-byte mark, offset 1 skips one byte.
  const std::size_t skip =
      offset < mark_size_ ? std::min<std::size_t>(n, mark_size_ - static_cast<std::size_t>(offset)) : 0;
  auto text = ConvertTextToUTF8Strictly(bytes + skip, n - skip, piece_encoding_);
  if (!text) throw InvalidPiece{};
  return std::move(*text);
}

namespace {

// The length of the longest start of `s` that no UTF-8 sequence straddles the end of.
std::size_t complete_utf8_prefix(const std::string& s) {
  // Three bytes back are enough, as a lead byte four back has its whole sequence. For "a" E2 82,
  // E2 is found at 2 back and needs 3, so the answer is 1.
  for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto c = static_cast<unsigned char>(s[s.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return needs > back ? s.size() - back : s.size();
  }
  return s.size();
}

}  // namespace

// Keeps a reference, so `decoding` must outlive this object.
ForwardDecoder::ForwardDecoder(const PieceDecoding& decoding) : decoding_(decoding) {
  if (decoding_.kind_ != PieceDecoding::Kind::kUTF8)
    cd_ = open_conversion("UTF-8", decoding_.piece_encoding_);
}

void ForwardDecoder::decode(const char* bytes, std::size_t n, bool last, std::string& text) {
  if (at_start_) {
    // The mark is skipped, also when the first pieces are shorter than it.
    const std::size_t mark_left = decoding_.mark_size_ - std::min(decoding_.mark_size_, seen_);
    const std::size_t skip = std::min(mark_left, n);
    // Counts the skipped bytes too, so it must come before `n` is reduced. With a 2-byte mark and
    // 1-byte pieces, the first two calls skip one byte each.
    seen_ += n;
    bytes += skip;
    n -= skip;
    if (seen_ >= decoding_.mark_size_) at_start_ = false;
  }
  pending_.append(bytes, n);
  if (!cd_) {
    const std::size_t complete = complete_utf8_prefix(pending_);
    // Bytes left over at the end of the file are a character that will never be completed.
    if (!IsValidUTF8(pending_.data(), complete) || (last && complete != pending_.size()))
      throw InvalidPiece{};
    text.append(pending_, 0, complete);
    pending_.erase(0, complete);
    return;
  }
  char* in = pending_.data();
  std::size_t in_left = pending_.size();
  while (in_left > 0) {
    const std::size_t filled = text.size();
    // The resize may move the buffer, so `out` is set anew each round. The extra 16 bytes leave
    // room for a character even when one input byte remains.
    text.resize(filled + in_left * 2 + 16);
    char* out = text.data() + filled;
    std::size_t out_left = text.size() - filled;
    const std::size_t done = iconv(cd_.get(), &in, &in_left, &out, &out_left);
    // Saved at once, because the resize below may change errno.
    const int error = errno;
    text.resize(text.size() - out_left);
    if (done != static_cast<std::size_t>(-1)) break;
    // iconv has advanced `in` and `in_left` past what it converted, so the next round repeats
    // nothing.
    if (error == E2BIG) continue;
    if (error == EINVAL && !last) break;  // a character cut short: kept for the next piece
    if (error == EINVAL || error == EILSEQ) throw InvalidPiece{};
    throw VLPlugin_Exception(error);
  }
  // Keeps just the unread tail. A throw above skips this and may leave converted text in `text`,
  // so decoding cannot go on after one.
  pending_.erase(0, pending_.size() - in_left);
}

}  // namespace vl_files
