#include "text/regular_expression_replacement.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"

RegularExpressionReplacement::RegularExpressionReplacement(const std::string& replacement) {
  std::string literal;
  for (std::string::size_type i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c != '$' || i + 1 == replacement.size()) {
      literal += c;
      continue;
    }
    const char next = replacement[++i];
    if (next < '0' || next > '9') {
      literal += '$';
      literal += next;
      continue;
    }
    if (!literal.empty()) pieces_.push_back({std::move(literal), -1});
    literal.clear();
    pieces_.push_back({{}, next - '0'});
  }
  if (!literal.empty()) pieces_.push_back({std::move(literal), -1});
}

void RegularExpressionReplacement::expand(std::string_view subject, const MatchGroups& groups,
                                          std::string& out) const {
  for (const auto& piece : pieces_) {
    if (piece.group < 0) {
      out += piece.literal;
    } else if (piece.group < groups.count && groups.took_part(piece.group)) {
      out.append(subject.substr(groups.start(piece.group),
                                groups.end(piece.group) - groups.start(piece.group)));
    }
  }
}

namespace {

// The text the searches run over: the replaced text so far (out) followed by the unread
// rest of the subject, which starts at `at` in buffer. Of the replaced text, the engine is
// shown only its last look_back bytes, copied into the passed-over bytes just before `at`.
class ReplacedSoFar {
 public:
  // The continuation bytes a UTF-8 character can have.
  static constexpr std::size_t kCharacterTail = 3;

  ReplacedSoFar(char* subject, std::size_t length, std::size_t look_back)
      : buffer_(subject), length_(length), look_back_(look_back) {}

  bool at_end() const { return at_ == length_; }

  // The window searched: the shown end of the replaced text (out from replaced_start),
  // then the unread rest; the search starts after the shown bytes.
  std::string_view window(const std::string& out, std::size_t replaced_start) {
    const std::size_t available = out.size() - replaced_start;
    std::size_t shown = std::min(look_back_, available);
    // Begin at a character's first byte, for patterns that match UTF-8 characters.
    while (shown < available && shown < look_back_ + kCharacterTail &&
           (static_cast<unsigned char>(out[out.size() - shown]) & 0xC0) == 0x80)
      ++shown;
    if (shown > at_) make_room();
    std::memcpy(buffer_ + at_ - shown, out.data() + out.size() - shown, shown);
    shown_ = shown;
    return {buffer_ + at_ - shown, length_ - at_ + shown};
  }
  std::size_t shown() const { return shown_; }

  // Window positions to and from the unread rest.
  std::string_view unread(std::size_t count) const { return {buffer_ + at_, count}; }
  void skip(std::size_t count) { at_ += count; }
  std::string_view rest() const { return {buffer_ + at_, length_ - at_}; }

 private:
  // Early on, fewer bytes have been passed than the window shows: the rest moves once into
  // a buffer of its own with room for the look-back in front.
  void make_room() {
    std::string moved(look_back_ + kCharacterTail, '\0');
    moved.append(buffer_ + at_, length_ - at_);
    own_ = std::move(moved);
    buffer_ = own_.data();
    length_ = own_.size();
    at_ = look_back_ + kCharacterTail;
  }

  char* buffer_;
  std::size_t length_;
  std::size_t look_back_;
  std::size_t at_ = 0;
  std::size_t shown_ = 0;
  std::string own_;
};

[[noreturn]] void raise_match_error() { throw VLPlugin_Exception(vl_code::kFailed); }

}  // namespace

void SubstituteMatches(char* subject, std::size_t length, const CompiledExpression& expression,
                       const RegularExpressionReplacement& replacement, bool global,
                       std::string& out) {
  const std::size_t replaced_start = out.size();
  ReplacedSoFar text(subject, length, expression.look_back_bytes());
  MatchGroups groups;
  while (!text.at_end()) {
    const std::string_view window = text.window(out, replaced_start);
    const std::size_t shown = text.shown();
    if (!expression.find(window, shown, PCRE2_NOTEMPTY, groups)) break;
    // \K inside a lookaround can start a match before the text searched or after its own
    // end; replacing such a match rewrites text already passed and need never end.
    if (groups.start() < shown || groups.end() < groups.start()) raise_match_error();
    out.append(text.unread(groups.start() - shown));
    replacement.expand(window, groups, out);
    text.skip(groups.end() - shown);
    if (!global) break;
  }
  out.append(text.rest());
}
