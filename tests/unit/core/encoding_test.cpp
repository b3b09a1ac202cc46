#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/iconv_handle.h"

namespace {

std::string converted(const std::string& bytes, const std::string& to, const std::string& from) {
  const std::vector<char> out = ConvertTextEncoding(bytes.data(), bytes.size(), to, from);
  return std::string(out.begin(), out.end());
}

fmx::errcode conversion_error(const std::string& bytes, const std::string& from,
                              const std::string& to = "UTF-8") {
  try {
    ConvertTextEncoding(bytes.data(), bytes.size(), to, from);
  } catch (const VLPlugin_Exception& e) {
    return e.code();
  }
  return 0;
}

// Strict reference: glibc's own UTF-8 decoder.
bool iconv_accepts_utf8(const std::string& s) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  std::vector<char> out(4 * s.size() + 4);
  char* in = const_cast<char*>(s.data());
  std::size_t in_left = s.size();
  char* write = out.data();
  std::size_t out_left = out.size();
  const bool ok = iconv(cd, &in, &in_left, &write, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  return ok;
}

}  // namespace

TEST(ConvertTextEncoding, TriesTheNamedEncodingThenUTF8ThenUTF16) {
  EXPECT_EQ(converted("caf\xE9", "UTF-8", "ISO-8859-1"), "caf\xC3\xA9");
  // Not ASCII, but valid UTF-8.
  EXPECT_EQ(converted("caf\xC3\xA9", "UTF-8", "ASCII"), "caf\xC3\xA9");
  // Neither ASCII nor UTF-8: read as UTF-16 (here with a little-endian byte-order mark).
  EXPECT_EQ(converted(std::string("\xFF\xFE\x41\x00", 4), "UTF-8", "ASCII"), "A");
  // Invalid in all three (as UTF-16 a lone low surrogate): empty, no error.
  EXPECT_EQ(converted(std::string("\x00\xDC\x41\x00", 4), "UTF-8", "ASCII"), "");
  EXPECT_EQ(converted("", "UTF-8", "ISO-8859-1"), "");
  // A 4-byte form above U+10FFFF that glibc's decoder would pass through is no UTF-8: it
  // is read as UTF-16 (glibc takes little-endian without a byte-order mark).
  const std::string above = converted("\xF6\xB6\xB5\xA4", "UTF-8", "UTF-8");
  EXPECT_EQ(above, "\xEB\x9B\xB6\xEA\x92\xB5");  // U+B6F6 U+A4B5
  EXPECT_TRUE(IsValidUTF8(above));
}

TEST(ConvertTextEncoding, RaisesTheErrnoOfFailuresOtherThanInvalidInput) {
  EXPECT_EQ(conversion_error("abc", "NO-SUCH-ENCODING"), EINVAL);  // no fallback
  // 0xFF is no UTF-8; as UTF-16 a single byte ends inside a unit.
  EXPECT_EQ(conversion_error("\xFF", "UTF-8"), EINVAL);
  EXPECT_EQ(conversion_error("caf\xC3", "UTF-8"), EINVAL);
  EXPECT_THROW(ConvertTextEncoding("a", 1, "NO-SUCH-ENCODING", "UTF-8"), VLPlugin_Exception);
}

TEST(ConvertTextEncoding, KeepsZeroBytesAndEndsStatefulEncodingsInTheirInitialState) {
  EXPECT_EQ(ConvertTextToUTF8("a\0b", 3, "UTF-8"), std::string("a\0b", 3));
  // ISO-2022-JP must shift back to ASCII at the end of the text.
  const std::string jis = converted("\xE6\x97\xA5", "ISO-2022-JP", "UTF-8");
  ASSERT_GE(jis.size(), 3u);
  EXPECT_EQ(jis.substr(jis.size() - 3), "\x1B(B");
  EXPECT_EQ(converted(jis, "UTF-8", "ISO-2022-JP"), "\xE6\x97\xA5");
}

TEST(ConvertTextEncoding, OutputGrowsAsFarAsTheTargetEncodingNeeds) {
  // Twice the input: more than the first guess at the output's size.
  const std::string latin(1000, '\xE9');
  std::string utf16;
  for (int i = 0; i < 1000; ++i) utf16 += std::string("\xE9\x00", 2);
  EXPECT_EQ(converted(latin, "UTF-16LE", "ISO-8859-1"), utf16);
  std::string utf32;
  for (int i = 0; i < 1000; ++i) utf32 += std::string("\xE9\x00\x00\x00", 4);
  EXPECT_EQ(converted(latin, "UTF-32LE", "ISO-8859-1"), utf32);
  // A 4-byte byte-order mark in front: more than four bytes per input byte.
  const std::string marked = converted("a", "UTF-32", "ISO-8859-1");
  EXPECT_EQ(marked.size(), 8u);
  EXPECT_EQ(ConvertTextToUTF8(marked.data(), marked.size(), "UTF-32"), "a");
}

TEST(IsValidUTF8, AcceptsWellFormedUTF8Only) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ASCII text that is longer than eight bytes", true},
      {std::string("a\0b", 3), true},
      {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", true},  // é, 日, 😀
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},          // U+FFFF, U+10FFFF
      {"\x61\xFF", false},                              // reads as UTF-16, but is not UTF-8
      {"\xFF", false},
      {"caf\xC3", false},                               // cut inside a sequence
      {"\x80", false},
      {"\xC0\xAF", false},                              // overlong
      {"\xE0\x80\xAF", false},                          // overlong
      {"\xF0\x80\x80\xAF", false},                      // overlong
      {"\xED\xA0\x80", false},                          // surrogate
      {"\xF4\x90\x80\x80", false},                      // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE6\x97", false},
      {"0123456789abcdef\xE6\x97", false},              // after the ASCII fast path
      {"0123456789abcdef\xE6\x97\xA5", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUTF8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(IsValidUTF8, AgreesWithTheSystemDecoderOnRandomBytes) {
  const unsigned char alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                    0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1), length(0, 12);
  for (int i = 0; i < 200000; ++i) {
    std::string s(length(random), '\0');
    for (auto& c : s) c = static_cast<char>(alphabet[pick(random)]);
    ASSERT_EQ(IsValidUTF8(s), iconv_accepts_utf8(s)) << testing::PrintToString(s);
  }
}

// Long runs of characters with a stray byte now and then: the word-at-a-time paths meet
// every kind of character at every position of a block.
TEST(IsValidUTF8, AgreesWithTheSystemDecoderOnMixedText) {
  const char* pieces[] = {"a", " ", "\xC3\xA9", "\xD0\x96", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                          "thirty-two bytes of ascii text..", "\xC1\xBF", "\xC3", "\x80",
                          "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
  std::mt19937 random(777);
  std::uniform_int_distribution<int> common(0, 6), any(0, 12), length(0, 40), stray(0, 30);
  for (int i = 0; i < 100000; ++i) {
    std::string s;
    for (int n = length(random); n > 0; --n) s += pieces[stray(random) == 0 ? any(random) : common(random)];
    ASSERT_EQ(IsValidUTF8(s), iconv_accepts_utf8(s)) << testing::PrintToString(s);
  }
}

TEST(StringHelpers, JoinEolsAndProtection) {
  EXPECT_EQ(join("", "secret", ":"), "");
  EXPECT_EQ(join("user", "", ":"), "user");
  EXPECT_EQ(join("user", "secret", ":"), "user:secret");

  std::string text = "a\r\nb\rc\n";
  EXPECT_EQ(ConvertFileMakerEOLs(text), "a\n\nb\nc\n");
  EXPECT_EQ(text, "a\n\nb\nc\n");

  EXPECT_EQ(protect_text(""), "");
  EXPECT_EQ(protect_text("abcd"), "****");
  EXPECT_EQ(protect_text("hunter2"), "*******");
  EXPECT_EQ(protect_text("p\xC3\xA4ss"), "*****");  // bytes, not characters
  vl_free(nullptr);
}

// Conversions a thread keeps for its later calls convert as new ones do: a conversion left
// in a shifted state by a failure starts again in the initial state, a mark's byte order
// seen by one read is not applied to the next, and nested uses of one pair each get a
// conversion of their own.
TEST(KeptConversions, ConvertAsNewOnesDo) {
  // A conversion given back after the kanji, in the two-byte shift state, without the
  // closing sequence.
  {
    IconvHandle cd = open_conversion("ISO-2022-JP", "UTF-8");
    std::string kanji = "\xE6\x97\xA5\xE6\x9C\xAC";
    char out[32];
    char* in = kanji.data();
    char* write = out;
    std::size_t in_left = kanji.size(), out_left = sizeof out;
    ASSERT_NE(iconv(cd.get(), &in, &in_left, &write, &out_left), static_cast<std::size_t>(-1));
    ASSERT_EQ(out[0], '\x1B');  // the shift in
  }
  EXPECT_EQ(converted("A", "ISO-2022-JP", "UTF-8"), "A");

  for (const char* marked : {"UTF-16", "utf16", "UNICODE", "UTF-32"}) {
    const bool wide = std::string(marked) == "UTF-32";
    const std::string big_marked = wide ? std::string("\0\0\xFE\xFF\0\0\0B", 8) : std::string("\xFE\xFF\0B", 4);
    const std::string plain = wide ? std::string("A\0\0\0", 4) : std::string("A\0", 2);
    EXPECT_EQ(ConvertTextToUTF8Strictly(big_marked.data(), big_marked.size(), marked), "B") << marked;
    EXPECT_EQ(ConvertTextToUTF8Strictly(plain.data(), plain.size(), marked), "A") << marked;
  }

  IconvHandle outer = open_conversion("UTF-8", "ISO-8859-1");
  IconvHandle inner = open_conversion("UTF-8", "ISO-8859-1");
  EXPECT_NE(outer.get(), inner.get());
  const iconv_t kept = inner.get();
  inner = IconvHandle();
  EXPECT_EQ(open_conversion("UTF-8", "ISO-8859-1").get(), kept);  // given back, lent again
}

// Threads keep conversions of their own: sixteen threads converting in sixteen encodings at
// once each get what one thread alone gets.
TEST(KeptConversions, AreEachThreadsOwn) {
  const char* const encodings[] = {"ISO-8859-1", "ISO-8859-2", "ISO-8859-5",  "ISO-8859-7",
                                   "CP1250",     "CP1251",     "CP1252",      "KOI8-R",
                                   "UTF-16LE",   "UTF-16",     "UTF-32BE",    "ISO-2022-JP",
                                   "SHIFT_JIS",  "EUC-JP",     "GB18030",     "UTF-7"};
  const std::string text = "Caf\xC3\xA9 \xD0\x96 \xCE\xA9 \xE6\x97\xA5";  // one of each script
  std::vector<std::string> alone;
  for (const char* e : encodings) {
    try {
      alone.push_back(converted(converted(text, e, "UTF-8"), "UTF-8", e));
    } catch (const VLPlugin_Exception& error) {
      alone.push_back("error " + std::to_string(error.code()));
    }
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < std::size(encodings); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string got;
        try {
          got = converted(converted(text, encodings[t], "UTF-8"), "UTF-8", encodings[t]);
        } catch (const VLPlugin_Exception& error) {
          got = "error " + std::to_string(error.code());
        }
        if (got != alone[t]) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}
