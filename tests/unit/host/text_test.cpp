#include <gtest/gtest.h>

#include <string>

#include "fmx/fmx.h"

namespace {

std::u16string units(const fmx::Text& t) {
  std::u16string out(t.GetSize(), u'\0');
  t.GetUnicode(reinterpret_cast<uint16_t*>(out.data()), 0, t.GetSize());
  return out;
}

std::string bytes(const fmx::Text& t, fmx::Text::Encoding e, uint32_t capacity = 0) {
  if (capacity == 0) capacity = t.GetSize() * 4 + 1;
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

TEST(Text, NativeEncodingIsLatin1BothWays) {
  fmx::TextUniquePtr t;
  t->Assign("caf\xE9", fmx::Text::kEncoding_Native);
  EXPECT_EQ(units(*t), u"caf\u00E9");
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8), "caf\xC3\xA9");
  t->AssignUnicode(reinterpret_cast<const uint16_t*>(u"a\u20AC"));
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_Native), "a?");
}

TEST(Text, HoldsNulAndLoneSurrogates) {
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
  const wchar_t wide[] = {L'x', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0x1F600),
                          static_cast<wchar_t>(0xDC00), 0};
  fmx::TextUniquePtr t;
  t->AssignWide(wide);
  EXPECT_EQ(units(*t), std::u16string(u"x\xD83D\U0001F600\xDC00"));
}

TEST(Text, GetBytesKeepsWholeCharactersAndTerminates) {
  fmx::TextUniquePtr t;
  t->Assign("a\xC3\xA9" "b", fmx::Text::kEncoding_UTF8);
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8, 2), "a");  // é does not fit
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8, 3), "a\xC3\xA9");
  EXPECT_EQ(bytes(*t, fmx::Text::kEncoding_UTF8, 5), "a\xC3\xA9" "b");
}

TEST(Text, EditingRangesAreClippedToTheText) {
  fmx::TextUniquePtr a, b;
  a->Assign("hello world");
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
  FM_Text_Assign(t.get(), nullptr, 1, &st);
  EXPECT_EQ(st, fmx::kStatusFailure);
  FM_Text_GetSize(nullptr, &st);
  EXPECT_EQ(st, fmx::kStatusFailure);
}

}  // namespace
