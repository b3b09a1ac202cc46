// Stream -> lexer -> recursive parser. The stream hands out bytes of whole UTF-8
// characters and counts line, column and position; the lexer keeps the exact text of each
// token (numbers become values with it); the parser builds values and is bounded in depth.
#include "json/load.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "json/memory.h"
#include "json/strbuffer.h"
#include "json/strconv.h"
#include "json/utf8.h"

namespace jsonlib {

namespace {

// Both codes are negative, so they cannot collide with a byte, which fetch_byte returns as 0 to
// 255. Stream::state holds the same two codes once reading has stopped.
constexpr int kEof = -1;
constexpr int kDecodeError = -2;

// Punctuation tokens are the character's own code, so the named tokens start at 256, above the
// largest byte value.
enum Token : int {
  kTokenInvalid = -1,
  kTokenEof = 0,
  kTokenString = 256,
  kTokenInteger = 257,
  kTokenReal = 258,
  kTokenTrue = 259,
  kTokenFalse = 260,
  kTokenNull = 261,
};

// Input in chunks: a whole text is one chunk; files and callbacks refill.
struct Source {
  // These may point into this object's own chunk, so a Source is handed around by pointer; a copy
  // would go on reading the first one's chunk.
  const unsigned char* next = nullptr;
  const unsigned char* end = nullptr;
  bool (*refill)(Source* source) = nullptr;  // false at the end of input
  void* data = nullptr;
  unsigned char chunk[1024];
};

struct Stream {
  Source* source;
  // A UTF-8 character takes at most four bytes and the fifth holds a NUL. When buffer[buffer_pos]
  // is NUL the character is used up and the next read must fetch.
  char buffer[5] = {0};  // the bytes of the current character
  int buffer_pos = 0;
  // 0 while reading, then kEof or kDecodeError for good: later reads return that code without
  // touching the source.
  int state = 0;
  int line = 1;
  int column = 0;
  // The column before the latest newline, kept so that stream_unget can step back over it. One
  // value is kept, so two newlines cannot be undone in a row.
  int last_column = 0;
  std::size_t position = 0;
};

struct Lexer {
  Stream stream;
  strbuffer saved_text{};
  std::size_t flags = 0;
  // The number of arrays and objects now open, raised and lowered in parse_value.
  std::size_t depth = 0;
  int token = kTokenInvalid;
  // A string token's decoded bytes (NUL-terminated), in a buffer kept for the whole parse.
  strbuffer string_buffer{};
  // Points into string_buffer, so the bytes last only until the next string token is scanned.
  const char* string_value = nullptr;
  std::size_t string_length = 0;
  int64_t integer_value = 0;
  double real_value = 0;
  bool out_of_memory = false;  // set once; no message is given for it
};

// A refill that returns true must have supplied at least one byte, because the byte is then read
// without a second check.
int fetch_byte(Source* source) {
  if (source->next == source->end && !(source->refill && source->refill(source))) return kEof;
  return *source->next++;
}

// The message, given the lexer's context: "near" the saved token text when it is 1-20
// bytes, alone when longer or after a decoding error, "near end of file" otherwise.
void error_set(json_error_record* error, const Lexer* lex, bool decoding, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void error_set(json_error_record* error, const Lexer* lex, bool decoding, const char* format, ...) {
  if (!error || lex->out_of_memory) return;
  char message[kErrorTextLength];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  const char* saved = strbuffer_value(&lex->saved_text);
  const std::size_t saved_length = lex->saved_text.length;
  const Stream& s = lex->stream;
  // For example, [nul] gives "invalid token near 'nul'", while a lone [ has no saved text when the
  // input ends and gives "']' expected near end of file".
  if (saved && saved[0]) {
    if (saved_length <= 20) {
      jsonp_error_set(error, s.line, s.column, s.position, "%s near '%s'", message, saved);
    } else {
      jsonp_error_set(error, s.line, s.column, s.position, "%s", message);
    }
  } else if (decoding) {
    jsonp_error_set(error, s.line, s.column, s.position, "%s", message);
  } else {
    jsonp_error_set(error, s.line, s.column, s.position, "%s near end of file", message);
  }
}

// Handles what the inline path cannot: refills, the end of input, bytes that were put back and
// multi-byte characters. Such a character is checked whole on its first byte, then handed out one
// byte per call.
int stream_get_slow(Lexer* lex, json_error_record* error) {
  Stream& s = lex->stream;
  if (s.state != 0) return s.state;
  if (s.buffer[s.buffer_pos] == '\0') {
    const int c = fetch_byte(s.source);
    if (c == kEof) {
      s.state = kEof;
      return kEof;
    }
    s.buffer[0] = static_cast<char>(c);
    s.buffer_pos = 0;
    if (c >= 0x80) {
      const int count = utf8_check_first(static_cast<char>(c));
      bool ok = count != 0;
      // If the input ends inside a character, kEof is stored as the byte 0xFF, which UTF-8 never
      // uses, so the check below reports a decoding error.
      for (int i = 1; ok && i < count; ++i) s.buffer[i] = static_cast<char>(fetch_byte(s.source));
      if (ok) ok = utf8_check_full(s.buffer, count, nullptr);
      if (!ok) {
        s.state = kDecodeError;
        error_set(error, lex, true, "unable to decode byte 0x%x", c);
        return kDecodeError;
      }
      s.buffer[count] = '\0';
    } else {
      s.buffer[1] = '\0';
    }
  }
  const int c = static_cast<unsigned char>(s.buffer[s.buffer_pos++]);
  // Position counts bytes and column counts characters: a two-byte character moves position by 2
  // and column by 1.
  ++s.position;
  if (c == '\n') {
    ++s.line;
    s.last_column = s.column;
    s.column = 0;
  } else if (utf8_check_first(static_cast<char>(c))) {
    ++s.column;  // counts characters: only a byte that starts one
  }
  return c;
}

// The common case inline: an ASCII byte straight from the source, counted as above.
inline int stream_get(Lexer* lex, json_error_record* error) {
  Stream& s = lex->stream;
  Source* source = s.source;
  if (s.state == 0 && s.buffer[s.buffer_pos] == '\0' && source->next != source->end &&
      *source->next < 0x80) {
    const int c = *source->next++;
    // The byte also goes into the buffer, though it is returned at once, so that stream_unget can
    // step back to it.
    s.buffer[0] = static_cast<char>(c);
    s.buffer[1] = '\0';
    s.buffer_pos = 1;
    ++s.position;
    if (c == '\n') {
      ++s.line;
      s.last_column = s.column;
      s.column = 0;
    } else {
      ++s.column;
    }
    return c;
  }
  return stream_get_slow(lex, error);
}

// c must be the byte the last read returned: the buffer still holds it, and moving buffer_pos back
// makes the slow path hand it out again. The two negative codes consumed nothing, so there is
// nothing to undo.
void stream_unget(Stream& s, int c) {
  if (c == kEof || c == kDecodeError) return;
  --s.position;
  if (c == '\n') {
    --s.line;
    s.column = s.last_column;
  } else if (utf8_check_first(static_cast<char>(c))) {
    --s.column;
  }
  --s.buffer_pos;
}

void lex_save(Lexer* lex, int c) {
  // A failure is only noted here. Scanning goes on, and lex_scan makes the token invalid at its
  // end.
  if (strbuffer_append_byte(&lex->saved_text, static_cast<char>(c))) lex->out_of_memory = true;
}

int lex_get(Lexer* lex, json_error_record* error) { return stream_get(lex, error); }

int lex_get_save(Lexer* lex, json_error_record* error) {
  const int c = stream_get(lex, error);
  if (c != kEof && c != kDecodeError) lex_save(lex, c);
  return c;
}

void lex_unget(Lexer* lex, int c) { stream_unget(lex->stream, c); }

void lex_unget_unsave(Lexer* lex, int c) {
  // lex_get_save does not save these codes, so a pop here would remove a byte of the token itself.
  if (c == kEof || c == kDecodeError) return;
  stream_unget(lex->stream, c);
  strbuffer_pop(&lex->saved_text);
}

// Saves the remaining bytes of a multi-byte character already handed out.
void lex_save_cached(Lexer* lex) {
  Stream& s = lex->stream;
  while (s.buffer[s.buffer_pos] != '\0') {
    lex_save(lex, static_cast<unsigned char>(s.buffer[s.buffer_pos]));
    ++s.buffer_pos;
    // The column stays as it is, since the character was counted with its first byte.
    ++s.position;
  }
}

void lex_free_string(Lexer* lex) {
  lex->string_value = nullptr;
  lex->string_length = 0;
}

// Room for `size` bytes in the decoded-string buffer; false without memory.
bool reserve_string_buffer(Lexer* lex, std::size_t size) {
  strbuffer& b = lex->string_buffer;
  // The strict comparison leaves a byte for the NUL: a size of 16 does not fit a 16-byte buffer,
  // which is replaced by one of 17.
  if (size < b.size) return true;
  char* grown = static_cast<char*>(jsonp_malloc(size + 1));
  if (!grown) {
    lex->out_of_memory = true;
    return false;
  }
  // The old bytes are not carried over, because both callers write the string from the start of
  // the buffer.
  jsonp_free(b.value);
  b.value = grown;
  b.size = size + 1;
  return true;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_alpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_xdigit(int c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// hex points at the 'u', so the digits are hex[1] to hex[4]: u00e9 gives 0xE9. A character that is
// not a hex digit gives -1.
int32_t decode_unicode_escape(const char* hex) {
  int32_t value = 0;
  for (int i = 1; i <= 4; ++i) {
    const char c = hex[i];
    value <<= 4;
    if (is_digit(c)) {
      value += c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value += c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value += c - 'A' + 10;
    } else {
      return -1;
    }
  }
  return value;
}

// Second pass over a validated string token: escapes decoded into a new buffer.
void decode_string(Lexer* lex, json_error_record* error) {
  // Starts after the opening quote. The loop can stop at the first quote it meets, because a quote
  // inside the string has a backslash before it and is consumed by the escape branch.
  const char* p = strbuffer_value(&lex->saved_text) + 1;
  if (!reserve_string_buffer(lex, lex->saved_text.length)) return;
  char* const out = lex->string_buffer.value;
  char* t = out;
  while (*p != '"') {
    if (*p != '\\') {
      *t++ = *p++;
      continue;
    }
    ++p;
    if (*p == 'u') {
      int32_t value = decode_unicode_escape(p);
      if (value < 0) {
        error_set(error, lex, false, "invalid Unicode escape '%.6s'", p - 1);
        // An early return leaves the token as kTokenInvalid, which scan_string set beforehand.
        return;
      }
      // Skips the 'u' and its four digits.
      p += 5;
      if (value >= 0xD800 && value <= 0xDBFF) {
        if (p[0] == '\\' && p[1] == 'u') {
          const int32_t low = decode_unicode_escape(++p);
          if (low < 0) {
            error_set(error, lex, false, "invalid Unicode escape '%.6s'", p - 1);
            return;
          }
          p += 5;
          if (low < 0xDC00 || low > 0xDFFF) {
            error_set(error, lex, false, "invalid Unicode '\\u%04X\\u%04X'", value, low);
            return;
          }
          value = ((value - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
        } else {
          error_set(error, lex, false, "invalid Unicode '\\u%04X'", value);
          return;
        }
      } else if (value >= 0xDC00 && value <= 0xDFFF) {
        // A second half with no first half before it.
        error_set(error, lex, false, "invalid Unicode '\\u%04X'", value);
        return;
      }
      std::size_t length = 0;
      utf8_encode(value, t, &length);
      t += length;
      continue;
    }
    switch (*p) {
      case 'b': *t = '\b'; break;
      case 'f': *t = '\f'; break;
      case 'n': *t = '\n'; break;
      case 'r': *t = '\r'; break;
      case 't': *t = '\t'; break;
      default: *t = *p; break;  // quote, slash, backslash
    }
    ++t;
    ++p;
  }
  *t = '\0';
  lex->string_value = out;
  lex->string_length = static_cast<std::size_t>(t - out);
  lex->token = kTokenString;
}

// Takes the run of plain characters (printable ASCII other than quote and backslash) that
// follows straight from the source into the saved text, counted as reading them one by one
// would count them.
void lex_save_plain_run(Lexer* lex) {
  Stream& s = lex->stream;
  Source* source = s.source;
  // Bytes still waiting in the buffer come before those in the source, so taking a run now would
  // put them out of order.
  if (s.state != 0 || s.buffer[s.buffer_pos] != '\0') return;
  const unsigned char* p = source->next;
  while (p < source->end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
  // The run also ends where the chunk ends; the caller's next lex_get_save then refills, and the
  // string goes on.
  const std::size_t n = static_cast<std::size_t>(p - source->next);
  if (n == 0) return;
  if (strbuffer_append_bytes(&lex->saved_text, reinterpret_cast<const char*>(source->next), n))
    lex->out_of_memory = true;
  // The buffer still holds the character before the run, so putting a character back right now
  // would return the wrong one. scan_string reads once more before it does so.
  source->next = p;
  s.position += n;
  // The run has no newline and one byte per character, so a plain addition is enough.
  s.column += static_cast<int>(n);
}

// The string between the quotes of a token without escapes, copied as it is.
void copy_plain_string(Lexer* lex) {
  // The saved text includes both quotes: "abc" is 5 bytes there and 3 in the string.
  const std::size_t length = lex->saved_text.length - 2;
  if (!reserve_string_buffer(lex, length)) return;
  char* const out = lex->string_buffer.value;
  std::memcpy(out, strbuffer_value(&lex->saved_text) + 1, length);
  out[length] = '\0';
  lex->string_value = out;
  lex->string_length = length;
  lex->token = kTokenString;
}

// First pass: checks the token and saves it raw, with c as the character read but not yet judged.
// Strings without a backslash are then copied, the others decoded. The token becomes kTokenString
// only after that, so an early return leaves it invalid.
void scan_string(Lexer* lex, json_error_record* error) {
  lex->token = kTokenInvalid;
  bool escaped = false;
  lex_save_plain_run(lex);
  int c = lex_get_save(lex, error);
  while (c != '"') {
    if (c == kDecodeError) return;  // its message is set
    if (c == kEof) {
      error_set(error, lex, false, "premature end of input");
      return;
    }
    if (c >= 0 && c <= 0x1F) {
      // Put back so that the quoted text in the message stops before the control character and the
      // reported place is just ahead of it.
      lex_unget_unsave(lex, c);
      if (c == '\n') {
        error_set(error, lex, false, "unexpected newline");
      } else {
        error_set(error, lex, false, "control character 0x%x", c);
      }
      return;
    }
    if (c == '\\') {
      escaped = true;
      c = lex_get_save(lex, error);
      if (c == 'u') {
        c = lex_get_save(lex, error);
        // Each turn checks one digit and reads the next character, so the loop ends with c as the
        // character after the fourth digit.
        for (int i = 0; i < 4; ++i) {
          if (!is_xdigit(c)) {
            error_set(error, lex, false, "invalid escape");
            return;
          }
          c = lex_get_save(lex, error);
        }
      } else if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' ||
                 c == 'r' || c == 't') {
        c = lex_get_save(lex, error);
      } else {
        error_set(error, lex, false, "invalid escape");
        return;
      }
    } else {
      // After the first byte of a multi-byte character this does nothing, and the remaining bytes
      // come through lex_get_save.
      lex_save_plain_run(lex);
      c = lex_get_save(lex, error);
    }
  }
  // Bytes may be missing from the saved text, so neither its length nor its closing quote can be
  // relied on.
  if (lex->out_of_memory) return;
  if (escaped) {
    decode_string(lex, error);
  } else {
    copy_plain_string(lex);
  }
}

// c is the first character and is already saved. The steps follow JSON's grammar: optional minus,
// integer part, optional fraction, optional exponent. A return before the conversion leaves the
// token invalid.
void scan_number(Lexer* lex, int c, json_error_record* error) {
  lex->token = kTokenInvalid;
  if (c == '-') c = lex_get_save(lex, error);
  if (c == '0') {
    c = lex_get_save(lex, error);
    // A leading zero must stand alone: 01 is refused with only the 0 in the saved text.
    if (is_digit(c)) {
      lex_unget_unsave(lex, c);
      return;
    }
  } else if (is_digit(c)) {
    do c = lex_get_save(lex, error);
    while (is_digit(c));
  } else {
    lex_unget_unsave(lex, c);
    return;
  }
  bool integer = true;
  if (c == '.') {
    integer = false;
    // Read without saving, so that for 1.x the message quotes only "1." and the x is simply put
    // back.
    c = lex_get(lex, error);
    if (!is_digit(c)) {
      lex_unget(lex, c);
      return;
    }
    lex_save(lex, c);
    do c = lex_get_save(lex, error);
    while (is_digit(c));
  }
  if (c == 'E' || c == 'e') {
    integer = false;
    c = lex_get_save(lex, error);
    // The sign is optional but a digit is not: 1e5 and 1E-5 pass, 1e+ does not.
    if (c == '+' || c == '-') c = lex_get_save(lex, error);
    if (!is_digit(c)) {
      lex_unget_unsave(lex, c);
      return;
    }
    do c = lex_get_save(lex, error);
    while (is_digit(c));
  }
  // A number has no end mark, so the character that ended it, such as the ] in [12], goes back for
  // the next scan.
  lex_unget_unsave(lex, c);
  if (lex->out_of_memory) return;
  const char* text = strbuffer_value(&lex->saved_text);
  // With flag 8 an integer token is read as a real at once, so its range as an integer
  // does not matter.
  if (integer && !(lex->flags & JSONLIB_DECODE_INT_AS_REAL)) {
    if (jsonp_strtoint(text, lex->saved_text.length, &lex->integer_value)) {
      // The sign left in integer_value chooses the message.
      error_set(error, lex, false, lex->integer_value < 0 ? "too big negative integer" : "too big integer");
      return;
    }
    lex->token = kTokenInteger;
  } else {
    // With the flag, 12 is read as the real 12.0, and parse_number_token still passes on the text
    // "12".
    if (jsonp_strtod(text, &lex->real_value)) {
      error_set(error, lex, false, "real number overflow");
      return;
    }
    lex->token = kTokenReal;
  }
}

// Reads the next token, which the parser then looks up in lex->token. The saved text belongs to
// that token until the next call clears it.
int lex_scan(Lexer* lex, json_error_record* error) {
  strbuffer_clear(&lex->saved_text);
  if (lex->token == kTokenString) lex_free_string(lex);
  int c;
  do c = lex_get(lex, error);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  // The saved text is empty at this point, which is what makes error_set add "near end of file".
  if (c == kEof) return lex->token = kTokenEof;
  if (c == kDecodeError) return lex->token = kTokenInvalid;
  lex_save(lex, c);
  if (c == '"') {
    scan_string(lex, error);
  } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ':' || c == ',') {
    lex->token = c;
  } else if (c == '-' || is_digit(c)) {
    scan_number(lex, c, error);
  } else if (is_alpha(c)) {
    // The whole run of letters is taken before comparing, so truex is one invalid token and not
    // true followed by x.
    do c = lex_get_save(lex, error);
    while (is_alpha(c));
    lex_unget_unsave(lex, c);
    const char* word = strbuffer_value(&lex->saved_text);
    if (std::strcmp(word, "true") == 0) {
      lex->token = kTokenTrue;
    } else if (std::strcmp(word, "false") == 0) {
      lex->token = kTokenFalse;
    } else if (std::strcmp(word, "null") == 0) {
      lex->token = kTokenNull;
    } else {
      lex->token = kTokenInvalid;
    }
  } else {
    // Completes a multi-byte character, so that a message does not quote just its first byte.
    lex_save_cached(lex);
    lex->token = kTokenInvalid;
  }
  // Overrides a token that seemed good but was scanned from incomplete text.
  if (lex->out_of_memory) lex->token = kTokenInvalid;
  return lex->token;
}

// An object key, copied out of the lexer's buffer: into the caller's small buffer when it
// fits (most keys), else into an allocation of its own.
class KeyCopy {
 public:
  // The copy is needed because parsing the member's value reuses the lexer's buffer before the key
  // is stored. Up to 47 bytes fit in small_, with the terminator that length + 1 brings along.
  KeyCopy(const char* text, std::size_t length) {
    if (length < sizeof small_) {
      std::memcpy(small_, text, length + 1);
      key_ = small_;
    } else {
      key_ = heap_ = jsonp_strndup(text, length);
    }
  }
  ~KeyCopy() { jsonp_free(heap_); }
  // key_ may point into small_, and heap_ is freed by the destructor, so a member-wise copy would
  // dangle or free twice.
  KeyCopy(const KeyCopy&) = delete;
  KeyCopy& operator=(const KeyCopy&) = delete;
  // Null when the allocation for a long key failed.
  const char* get() const { return key_; }

 private:
  char small_[48];
  char* heap_ = nullptr;
  const char* key_;
};

json_value* parse_value(Lexer* lex, json_error_record* error);

// Entered with '{' as the current token and left with the matching '}' as the current one.
// Failures inside the loop break to the single exit that releases the partly built object.
json_value* parse_object(Lexer* lex, json_error_record* error) {
  json_value* object = json_object();
  if (!object) return nullptr;
  lex_scan(lex, error);
  if (lex->token == '}') return object;
  for (;;) {
    if (lex->token != kTokenString) {
      error_set(error, lex, false, "string or '}' expected");
      break;
    }
    // Keys are passed on as C strings, which a NUL would cut short, so this holds even with
    // JSONLIB_ALLOW_NUL.
    if (std::memchr(lex->string_value, '\0', lex->string_length)) {
      error_set(error, lex, false, "NUL byte in object key not supported");
      break;
    }
    const KeyCopy key(lex->string_value, lex->string_length);
    if (!key.get()) break;  // no memory
    if ((lex->flags & JSONLIB_REJECT_DUPLICATES) && json_object_get(object, key.get())) {
      error_set(error, lex, false, "duplicate object key");
      break;
    }
    lex_scan(lex, error);
    if (lex->token != ':') {
      error_set(error, lex, false, "':' expected");
      break;
    }
    lex_scan(lex, error);
    json_value* value = parse_value(lex, error);
    // The value is taken over even when storing it fails, so releasing the object is enough.
    if (!value || json_object_set_new_nocheck(object, key.get(), value)) break;
    lex_scan(lex, error);
    if (lex->token != ',') {
      if (lex->token == '}') return object;
      error_set(error, lex, false, "'}' expected");
      break;
    }
    // The top of the loop now insists on a string, so a trailing comma as in {"a":1,} fails.
    lex_scan(lex, error);
  }
  json_release(object);
  return nullptr;
}

json_value* parse_array(Lexer* lex, json_error_record* error) {
  json_value* array = json_array();
  if (!array) return nullptr;
  lex_scan(lex, error);
  if (lex->token == ']') return array;
  // The end of input leaves the loop too and so gets the "']' expected" message below.
  while (lex->token != kTokenEof) {
    json_value* element = parse_value(lex, error);
    if (!element || json_array_append_new(array, element)) {
      json_release(array);
      return nullptr;
    }
    lex_scan(lex, error);
    if (lex->token != ',') break;
    // In [1,] the ] now reaches parse_value, which refuses it as an unexpected token.
    lex_scan(lex, error);
  }
  if (lex->token != ']') {
    error_set(error, lex, false, "']' expected");
    json_release(array);
    return nullptr;
  }
  return array;
}

// Must run before the next lex_scan, while the saved text is still this number's. A text of 400
// bytes passes, one of 401 fails.
json_value* parse_number_token(Lexer* lex, json_error_record* error) {
  const char* text = strbuffer_value(&lex->saved_text);
  if (lex->saved_text.length > kNumberTextMax) {
    error_set(error, lex, false, "number text too long");
    return nullptr;
  }
  if (lex->token == kTokenReal) return json_real_with_string(text, lex->real_value);
  return json_integer_with_string(lex->integer_value, text);
}

// Expects the value's first token to be scanned already and leaves its last token current, so the
// caller scans for what follows.
json_value* parse_value(Lexer* lex, json_error_record* error) {
  const bool container = lex->token == '{' || lex->token == '[';
  // Counted before recursing: 2048 nested containers pass and the next one fails. Scalars do not
  // count.
  if (container && ++lex->depth > kMaxParseDepth) {
    error_set(error, lex, false, "maximum parsing depth reached");
    return nullptr;
  }
  json_value* value = nullptr;
  switch (lex->token) {
    case kTokenString: {
      if (!(lex->flags & JSONLIB_ALLOW_NUL) && std::memchr(lex->string_value, '\0', lex->string_length)) {
        error_set(error, lex, false, "\\u0000 is not allowed without JSON_ALLOW_NUL");
        return nullptr;
      }
      value = json_stringn_nocheck(lex->string_value, lex->string_length);
      break;
    }
    case kTokenInteger:
    case kTokenReal:
      value = parse_number_token(lex, error);
      break;
    case kTokenTrue:
      value = json_true();
      break;
    case kTokenFalse:
      value = json_false();
      break;
    case kTokenNull:
      value = json_null();
      break;
    case '{':
      value = parse_object(lex, error);
      break;
    case '[':
      value = parse_array(lex, error);
      break;
    case kTokenInvalid:
      error_set(error, lex, false, "invalid token");
      return nullptr;
    // Tokens that cannot begin a value, such as a comma, a closing bracket or the end of input.
    default:
      error_set(error, lex, false, "unexpected token");
      return nullptr;
  }
  // A failed container leaves the count raised, which does no harm because a null result ends the
  // whole parse.
  if (value && container) --lex->depth;
  return value;
}

json_value* parse_json(Source* source, std::size_t flags, json_error_record* error) {
  Lexer lex;
  lex.stream.source = source;
  lex.flags = flags;
  if (strbuffer_init(&lex.saved_text)) return nullptr;
  if (strbuffer_init(&lex.string_buffer)) {
    strbuffer_close(&lex.saved_text);
    return nullptr;
  }
  json_value* result = nullptr;
  lex_scan(&lex, error);
  // Without JSONLIB_DECODE_ANY a bare scalar such as 12 is refused before a value is built.
  if (!(flags & JSONLIB_DECODE_ANY) && lex.token != '[' && lex.token != '{') {
    error_set(error, &lex, false, "'[' or '{' expected");
  } else {
    result = parse_value(&lex, error);
    // One more scan skips trailing white space and must then meet the end. With the flag set,
    // whatever follows the value is left unexamined.
    if (result && !(flags & JSONLIB_DISABLE_EOF_CHECK)) {
      lex_scan(&lex, error);
      if (lex.token != kTokenEof) {
        error_set(error, &lex, false, "end of file expected");
        json_release(result);
        result = nullptr;
      }
    }
    // On success the record gives the number of bytes consumed, so a caller that disabled the end
    // check can find where the value stopped.
    if (result && error) error->position = static_cast<int>(lex.stream.position);
  }
  strbuffer_close(&lex.string_buffer);
  strbuffer_close(&lex.saved_text);
  return result;
}

// With no refill set, the end of the range is the end of input. The length alone bounds it, so a
// NUL byte does not stop the parser.
json_value* parse_range(const char* bytes, std::size_t length, std::size_t flags,
                        json_error_record* error) {
  Source source;
  source.next = reinterpret_cast<const unsigned char*>(bytes);
  source.end = source.next + length;
  return parse_json(&source, flags, error);
}

bool refill_from_file(Source* source) {
  // Reads up to 1024 bytes ahead, so the file's own offset can lie beyond the parsed value.
  const std::size_t n = std::fread(source->chunk, 1, sizeof source->chunk, static_cast<std::FILE*>(source->data));
  source->next = source->chunk;
  source->end = source->chunk + n;
  return n > 0;
}

struct CallbackData {
  json_load_callback_t callback;
  void* data;
};

bool refill_from_callback(Source* source) {
  const auto* cb = static_cast<CallbackData*>(source->data);
  const std::size_t n = cb->callback(source->chunk, sizeof source->chunk, cb->data);
  // A count larger than the chunk cannot be true and ends the input just as 0 does.
  if (n == 0 || n == static_cast<std::size_t>(-1) || n > sizeof source->chunk) return false;
  source->next = source->chunk;
  source->end = source->chunk + n;
  return true;
}

json_value* parse_file(std::FILE* input, std::size_t flags, json_error_record* error) {
  Source source;
  source.refill = refill_from_file;
  source.data = input;
  return parse_json(&source, flags, error);
}

}  // namespace

json_value* json_loads(const char* text, std::size_t flags, json_error_record* error) {
  jsonp_error_init(error, "<string>");
  if (!text) {
    jsonp_error_set(error, -1, -1, 0, "wrong arguments");
    return nullptr;
  }
  // The text ends at its first NUL; json_loadb takes an explicit length instead.
  return parse_range(text, std::strlen(text), flags, error);
}

json_value* json_loadb(const char* buffer, std::size_t length, std::size_t flags,
                       json_error_record* error) {
  jsonp_error_init(error, "<buffer>");
  if (!buffer) {
    jsonp_error_set(error, -1, -1, 0, "wrong arguments");
    return nullptr;
  }
  return parse_range(buffer, length, flags, error);
}

json_value* json_loadf(std::FILE* input, std::size_t flags, json_error_record* error) {
  jsonp_error_init(error, input == stdin ? "<stdin>" : "<stream>");
  if (!input) {
    jsonp_error_set(error, -1, -1, 0, "wrong arguments");
    return nullptr;
  }
  // The stream stays open, since closing it is up to the caller.
  return parse_file(input, flags, error);
}

json_value* json_load_file(const char* path, std::size_t flags, json_error_record* error) {
  jsonp_error_init(error, path);
  if (!path) {
    jsonp_error_set(error, -1, -1, 0, "wrong arguments");
    return nullptr;
  }
  std::FILE* input = std::fopen(path, "rb");
  if (!input) {
    jsonp_error_set(error, -1, -1, 0, "unable to open %s: %s", path, std::strerror(errno));
    return nullptr;
  }
  // The file is closed whether or not the parse succeeded, and the result does not depend on it.
  json_value* result = parse_file(input, flags, error);
  std::fclose(input);
  return result;
}

json_value* json_load_callback(json_load_callback_t callback, void* data, std::size_t flags,
                               json_error_record* error) {
  jsonp_error_init(error, "<callback>");
  if (!callback) {
    jsonp_error_set(error, -1, -1, 0, "wrong arguments");
    return nullptr;
  }
  // Lives on this stack frame, which is long enough because the parse finishes before the function
  // returns.
  CallbackData cb{callback, data};
  Source source;
  source.refill = refill_from_callback;
  source.data = &cb;
  return parse_json(&source, flags, error);
}

}  // namespace jsonlib
