/*
 * Checks how text kept as UTF-16 units is converted from and to UTF-8, Latin-1 and wide
 * characters, and how editing, searching and output in pieces behave at the edges. Text mostly
 * goes in through an fmx::Text call and comes back through units(), which shows the stored units,
 * or bytes(), which shows what a caller with a byte buffer receives. The random test compares both
 * UTF-8 directions with the plain converters reference_decode and reference_encode, so a changed
 * conversion rule has to be changed in them too. The piecewise test reads through vlhost::Value
 * instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "fmx/fmx.h"
#include "vlhost/value.h"

namespace {

// Takes the length from GetSize, so a NUL inside the text is kept. The cast is needed because
// char16_t and uint16_t are distinct types.
std::u16string units(const fmx::Text& t) {
  std::u16string out(t.GetSize(), u'\0');
  t.GetUnicode(reinterpret_cast<uint16_t*>(out.data()), 0, t.GetSize());
  return out;
}

// Capacity 0 asks for a buffer that is large enough: a unit needs at most three bytes of UTF-8, so
// four a unit plus one leaves room for the NUL. The result ends at the first NUL, so a text that
// contains one comes back cut.
std::string bytes(const fmx::Text& t, fmx::Text::Encoding e, uint32_t capacity = 0) {
  if (capacity == 0) capacity = t.GetSize() * 4 + 1;
  // The filler is not NUL, so a missing terminator shows: the whole buffer is then returned.
  std::string out(capacity, '\x7f');
  t.GetBytes(out.data(), capacity, 0, fmx::kSizeEnd, e);
  const auto nul = out.find('\0');
  return nul == std::string::npos ? out : out.substr(0, nul);
}

TEST(Text, Utf8InvalidBytesBecomeOneReplacementEach) {
  struct Case {
    std::string in;
    std::u16string expected;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                        // cut sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  fmx::TextUniquePtr t;
  for (const auto& c : cases) {
    t->Assign(c.in.c_str(), fmx::Text::kEncoding_UTF8);
    EXPECT_EQ(units(*t), c.expected) << c.in;
  }
}

// Plain one-character-at-a-time forms of the host's rules, to compare the conversions with.
std::u16string reference_decode(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    // Reads bytes as unsigned, since a signed char would make 0xC3 negative and spoil the range
    // tests.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    // The lead byte gives the sequence length, and 0 marks a byte that cannot lead: 0x80 to 0xBF
    // only continue, 0xC0 and 0xC1 could only start overlong forms, and from 0xF5 on the value
    // would pass U+10FFFF.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // The mask keeps the lead's payload bits, 0x0F for three bytes. E6 97 A5 gives 6, then 0x197,
    // then 0x65E5.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    bool ok = length > 0 && i + length <= s.size();
    for (std::size_t k = 1; ok && k < length; ++k) {
      ok = (b(i + k) & 0xC0) == 0x80;
      cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. E0 9F BF decodes to 0x7FF,
    // below 0x800, and is refused as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= least[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    // Moves on by one byte only, so the rest of a bad sequence is judged anew: ED A0 80 gives
    // three replacements.
    if (!ok) {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // For U+1F600 the remainder is 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten
      // 0x200 give 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += length;
  }
  return out;
}

std::string reference_encode(const std::u16string& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    // The bound is tested before the next unit is read, so a high surrogate at the very end counts
    // as lone. A full pair is taken in one round by the ++i below.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      out += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      out += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
  }
  return out;
}

// Long mixed runs reach the word-at-a-time paths with every kind of character, and stray
// bytes or lone surrogates, at every position of a block.
TEST(Text, Utf8ConversionsMatchTheCharacterRulesOnMixedText) {
  // The order matters: the first seven pieces are valid characters and are what common draws from,
  // while any covers all fifteen. A new piece needs the ranges below adjusted.
  const char* pieces[] = {"a", " ", "\xC3\xA9", "\xD0\x96", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                          "sixteen ascii ok", "\xC1\xBF", "\xC3", "\x80", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xFF", "\xE0\x9F\xBF", "\xEF\xBF\xBF"};
  const std::u16string unit_pieces[] = {u"a", u" ", u"\xE9", u"\x416", u"\x65E5", u"sixteen ascii ok",
                                        {0xD83D}, {0xDE00}, {0xDC00}, {0xFFFF}};
  // The fixed seed makes a failure repeat with the same standard library.
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> common(0, 6), any(0, 14), length(0, 60), stray(0, 30),
      unit(0, 9);
  fmx::TextUniquePtr t;
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    // About one draw in 31 comes from the full list, so stray bytes turn up inside long valid
    // runs.
    for (int n = length(random); n > 0; --n) s += pieces[stray(random) == 0 ? any(random) : common(random)];
    t->AssignWithLength(s.data(), static_cast<uint32_t>(s.size()), fmx::Text::kEncoding_UTF8);
    ASSERT_EQ(units(*t), reference_decode(s)) << testing::PrintToString(s);

    std::u16string u;
    for (int n = length(random); n > 0; --n) u += unit_pieces[unit(random)];
    t->AssignUnicodeWithLength(reinterpret_cast<const uint16_t*>(u.data()), static_cast<uint32_t>(u.size()));
    ASSERT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8), reference_encode(u)) << i;
  }
}

TEST(Text, NativeEncodingIsLatin1BothWays) {
  fmx::TextUniquePtr t;
  t->Assign("caf\xE9", fmx::Text::kEncoding_Native);
  EXPECT_EQ(units(*t), u"caf\u00E9");
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8), "caf\xC3\xA9");
  t->AssignUnicode(reinterpret_cast<const uint16_t*>(u"a\u20AC"));
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_Native), "a?");
}

TEST(Text, HoldsNulAndLoneSurrogates) {
  // The length is given because the constructor would otherwise stop at the NUL.
  const std::u16string s(u"a\0b\xD800z\xDC00", 6);
  fmx::TextUniquePtr t;
  t->AssignUnicodeWithLength(reinterpret_cast<const uint16_t*>(s.data()),
                             static_cast<uint32_t>(s.size()));
  EXPECT_EQ(t->GetSize(), s.size());
  EXPECT_EQ(units(*t), s);
  // UTF-8 cannot carry lone surrogates: each is U+FFFD. The NUL ends the C string.
  std::string out(32, '\x7f');
  t->GetBytes(out.data(), 32, 2, fmx::kSizeEnd, fmx::Text::kEncoding_UTF8);
  EXPECT_EQ(std::string(out.c_str()), "b\xEF\xBF\xBDz\xEF\xBF\xBD");
}

TEST(Text, WideCharactersRoundTripThroughUnits) {
  // The lone 0xD83D is followed by a character that itself becomes a pair starting with 0xD83D, so
  // it must stay alone. This needs a wchar_t wide enough for 0x1F600.
  const wchar_t wide[] = {L'x', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0x1F600),
                          static_cast<wchar_t>(0xDC00), 0};
  fmx::TextUniquePtr t;
  t->AssignWide(wide);
  EXPECT_EQ(units(*t), std::u16string(u"x\xD83D\U0001F600\xDC00"));
}

TEST(Text, GetBytesKeepsWholeCharactersAndTerminates) {
  fmx::TextUniquePtr t;
  // The literal is split because "b" would otherwise be read as another digit of the hex escape.
  // At capacity 3 the text fills the buffer and leaves no room for a NUL, so bytes() returns all
  // of it.
  t->Assign("a\xC3\xA9" "b", fmx::Text::kEncoding_UTF8);
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8, 2), "a");  // é does not fit
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8, 3), "a\xC3\xA9");
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8, 5), "a\xC3\xA9" "b");
}

TEST(Text, EditingRangesAreClippedToTheText) {
  fmx::TextUniquePtr a, b;
  a->Assign("hello world");
  // Only five units follow position 6, so the 100 is cut to "world". Starting past the end, as at
  // 50 or 10 below, changes nothing.
  b->SetText(*a, 6, 100);
  EXPECT_EQ(units(*b), u"world");
  b->AppendText(*a, 5, 1);
  b->AppendText(*a, 50, 3);
  EXPECT_EQ(units(*b), u"world ");
  b->DeleteText(1, 2);
  EXPECT_EQ(units(*b), u"wld ");
  b->DeleteText(10);
  EXPECT_EQ(units(*b), u"wld ");
  a->SetText(*a, 0, 5);  // from itself
  EXPECT_EQ(units(*a), u"hello");
}

TEST(Text, FindAndFindIgnoringCase) {
  fmx::TextUniquePtr hay, needle;
  // "Été" starts at 4 and the second "abc" at 8. The last search shows that ignoring case also
  // covers letters beyond ASCII.
  hay->Assign("Abc \xC9t\xE9 abc", fmx::Text::kEncoding_Native);
  needle->Assign("abc");
  EXPECT_EQ(hay->Find(*needle, 0), 8u);
  EXPECT_EQ(hay->FindIgnoringCase(*needle, 0), 0u);
  EXPECT_EQ(hay->FindIgnoringCase(*needle, 1), 8u);
  EXPECT_EQ(hay->Find(*needle, 9), fmx::kSizeEnd);
  EXPECT_EQ(hay->Find(*needle, 1000), fmx::kSizeEnd);
  needle->Assign("\xE9T\xC9", fmx::Text::kEncoding_Native);
  EXPECT_EQ(hay->FindIgnoringCase(*needle, 0), 4u);
}

TEST(Text, UnknownEncodingAndNullTextAreHostFailures) {
  fmx::TextUniquePtr t;
  EXPECT_THROW(t->Assign("x", static_cast<fmx::Text::Encoding>(9)), std::exception);
  fmx::status_t st = 0;
  // Called directly, the C function reports through st; the wrapper above throws instead.
  FM_Text_Assign(t.get(), nullptr, 1, &st);
  EXPECT_EQ(st, fmx::kStatusFailure);
  FM_Text_GetSize(nullptr, &st);
  EXPECT_EQ(st, fmx::kStatusFailure);
}

}  // namespace

// A value's text handed out in pieces gives, joined, the whole text's UTF-8: a surrogate
// pair is never cut between pieces, a lone surrogate still becomes U+FFFD, and no piece
// is longer than three bytes a unit.
TEST(Text, ValueTextInPiecesJoinsToTheWholeConversion) {
  // Ends in a high surrogate, which must come out as U+FFFD although no further unit will arrive
  // to complete it.
  const std::u16string text = {u'a', 0xD83D, 0xDE00, u'\r', 0xD800, u'b', 0x00E9, 0xD83D,
                               0xDE00, 0x65E5, 0xDC00, u'z', 0xD83D};
  const std::string whole = "a\xF0\x9F\x98\x80\r\xEF\xBF\xBD" "b\xC3\xA9\xF0\x9F\x98\x80\xE6\x97\xA5"
                            "\xEF\xBF\xBDz\xEF\xBF\xBD";
  fmx::TextUniquePtr units;
  units->AssignUnicodeWithLength(reinterpret_cast<const uint16_t*>(text.data()),
                                 static_cast<uint32_t>(text.size()));
  vlhost::Value value;
  fmx::LocaleUniquePtr locale;
  value.data().SetAsText(*units, *locale);
  for (std::size_t piece_units : {1, 2, 3, 5, 64}) {
    std::string joined;
    value.text_in_pieces(
        [&](char* bytes, std::size_t size) {
          // A pair needs two units even when pieces of one are asked for, so the limit does not go
          // below six bytes.
          EXPECT_LE(size, 3 * std::max<std::size_t>(piece_units, 2));
          joined.append(bytes, size);
        },
        piece_units);
    EXPECT_EQ(joined, whole) << piece_units;
  }
  // A value without text must not call back at all, not even with an empty piece.
  std::size_t calls = 0;
  vlhost::Value().text_in_pieces([&](char*, std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0u);
}
