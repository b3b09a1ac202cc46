/*
 * Splits a calculation's text into tokens in one pass from left to right. run alternates between
 * skipping space and comments and reading one token, with a single offset as the shared state, and
 * closes the list with an end token. Each token carries its 1-based start, counted in UTF-16
 * units, and errors leave as LexError with a position of the same kind.
 */
#include "calc_lexer.h"

namespace vlhost::rt {
namespace {

constexpr char16_t kPilcrow = 0x00B6;  // ¶: a carriage return inside text

bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }
// The comparison signs are kept out of names so that a≠b splits into three tokens. Surrogates pass
// the range test, so characters beyond 16 bits can be part of a name.
bool is_name_start(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != 0x2260 && c != 0x2264 && c != 0x2265 &&
          c != kPilcrow);
}
bool is_name_char(char16_t c) { return is_name_start(c) || is_digit(c) || c == '.'; }

class Lexer {
 public:
  explicit Lexer(std::u16string_view s) : s_(s) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    for (;;) {
      skip_space_and_comments();
      if (i_ >= s_.size()) break;
      out.push_back(next());
    }
    // The end token sits one past the text, giving an error about a missing piece a position.
    out.push_back({Tok::kEnd, {}, s_.size() + 1});
    return out;
  }

 private:
  [[noreturn]] void fail(std::size_t at, std::string message) {
    throw LexError{at + 1, std::move(message)};
  }

  void skip_space_and_comments() {
    while (i_ < s_.size()) {
      const char16_t c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0) {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\r' && s_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        const std::size_t start = i_;
        const auto end = s_.find(u"*/", i_ + 2);
        if (end == std::u16string_view::npos) fail(start, "comment is not closed with \"*/\"");
        i_ = end + 2;
      } else {
        break;
      }
    }
  }

  Token next() {
    const std::size_t start = i_;
    const char16_t c = s_[i_];
    if (c == '"') return text(start);
    if (is_digit(c) || (c == '.' && i_ + 1 < s_.size() && is_digit(s_[i_ + 1]))) return number(start);
    if (is_name_start(c)) {
      while (i_ < s_.size() && is_name_char(s_[i_])) ++i_;
      return {Tok::kName, std::u16string(s_.substr(start, i_ - start)), start + 1};
    }
    ++i_;
    switch (c) {
      case '(': return {Tok::kOpen, u"(", start + 1};
      case ')': return {Tok::kClose, u")", start + 1};
      case '[': return {Tok::kOpenBracket, u"[", start + 1};
      case ']': return {Tok::kCloseBracket, u"]", start + 1};
      case ';': return {Tok::kSemicolon, u";", start + 1};
      case '&': case '+': case '-': case '*': case '/': case '=':
        return {Tok::kOperator, std::u16string(1, c), start + 1};
      // The one-character signs get the same token text as their two-character spellings, so the
      // evaluator compares one form only.
      case 0x2260: return {Tok::kOperator, u"<>", start + 1};
      case 0x2264: return {Tok::kOperator, u"<=", start + 1};
      case 0x2265: return {Tok::kOperator, u">=", start + 1};
      case '<':
        if (i_ < s_.size() && (s_[i_] == '>' || s_[i_] == '=')) {
          return {Tok::kOperator, std::u16string{u'<', s_[i_++]}, start + 1};
        }
        return {Tok::kOperator, u"<", start + 1};
      case '>':
        if (i_ < s_.size() && s_[i_] == '=') {
          ++i_;
          return {Tok::kOperator, u">=", start + 1};
        }
        return {Tok::kOperator, u">", start + 1};
      default:
        fail(start, "unexpected character");
    }
  }

  Token number(std::size_t start) {
    bool point = false;
    // A second point ends the number: "1.2.3" gives "1.2" and then ".3".
    while (i_ < s_.size() && (is_digit(s_[i_]) || (s_[i_] == '.' && !point))) {
      if (s_[i_] == '.') point = true;
      ++i_;
    }
    return {Tok::kNumber, std::u16string(s_.substr(start, i_ - start)), start + 1};
  }

  Token text(std::size_t start) {
    std::u16string out;
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) fail(start, "text constant must end with a quotation mark");
      const char16_t c = s_[i_++];
      if (c == '"') break;
      // A backslash escapes only a quotation mark, a backslash or ¶, and an escaped ¶ stays that
      // character instead of becoming a carriage return. Before anything else the backslash is
      // ordinary text.
      if (c == '\\' && i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\\' || s_[i_] == kPilcrow)) {
        out += s_[i_++];
      } else if (c == kPilcrow) {
        out += u'\r';
      } else {
        out += c;
      }
    }
    return {Tok::kText, std::move(out), start + 1};
  }

  // Only a view: the text must outlive the lexer, while tokens own their strings.
  std::u16string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::u16string_view text) { return Lexer(text).run(); }

}  // namespace vlhost::rt
