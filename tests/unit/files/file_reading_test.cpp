/*
 * Checks reading files whole, by byte range and by delimited pieces, with the text converted from
 * the thread's encoding to UTF-8. Tests write a small file, set g_text_encoding where it matters,
 * read, and compare the text and g_last_error. Delimited reads take a chunk size, so the same
 * request can be repeated with chunks that cut characters or delimiters and compared with a read
 * in one piece. Both globals outlive a single read, so the fixture resets them around each of its
 * tests.
 */
#include "files/file_reading.h"

#include <random>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/thread_state.h"
#include "files/text_output.h"
#include "temp_tree.h"

namespace {

class FileReading : public ::testing::Test {
 protected:
  void SetUp() override {
    g_last_error = 0;
    g_text_encoding = "UTF-8";
  }
  // Runs even when an ASSERT leaves a test early, so an encoding set inside a loop does not reach
  // the next test.
  void TearDown() override {
    g_last_error = 0;
    g_text_encoding = "UTF-8";
  }
  // The result starts as "untouched" to tell a range that wrote nothing from one that wrote empty
  // text.
  std::string range(const boost::filesystem::path& p, uint64_t from, uint64_t to) {
    std::string out = "untouched";
    ReadFileAsUTF8Extract(p, from, to, out);
    return out;
  }
  std::string delimited(const boost::filesystem::path& p, uint64_t from, uint64_t to,
                        std::size_t chunk = vl_files::kExtractChunkSize,
                        const std::string& delimiter = ",") {
    std::string out;
    ReadFileAsUTF8Extract(p, from, to, chunk, delimiter, out);
    return out;
  }
  TempTree t;
};

}  // namespace

// Positions count from one. With from above to, both count from the end: 5,2 runs from the fifth
// last byte to the second last, "5678". A zero leaves one side open, so 3,0 reads to the end and
// 0,3 gives the last three bytes. An end past the file is cut back (1,99), but a start outside it
// writes nothing.
TEST_F(FileReading, ByteRangesFollowTheRangeRule) {
  auto digits = t.write("digits", "0123456789");
  struct Case {
    uint64_t from, to;
    std::string expected;
  } cases[] = {{3, 0, "23456789"}, {0, 3, "789"}, {3, 5, "234"}, {5, 5, "4"},
               {5, 2, "5678"},    {0, 11, "untouched"}, {11, 0, "untouched"},
               {1, 99, "0123456789"}, {10, 1, "0123456789"}};
  for (const auto& c : cases) EXPECT_EQ(range(digits, c.from, c.to), c.expected) << c.from << "," << c.to;
  // A range outside the file is no error, only an absent result.
  EXPECT_EQ(g_last_error, 0);
}

TEST_F(FileReading, MissingAndEmptyFiles) {
  auto missing = t / "missing";
  EXPECT_EQ(ReadFileAsUTF8(missing), "");
  EXPECT_EQ(g_last_error, vl_code::kFileUnreadable);
  g_last_error = 0;
  EXPECT_EQ(range(missing, 1, 2), "untouched");
  EXPECT_EQ(g_last_error, vl_code::kFileUnreadable);
  g_last_error = 0;
  EXPECT_EQ(delimited(missing, 1, 2), "");
  EXPECT_EQ(g_last_error, vl_code::kFileUnreadable);
  try {
    ReadFileAsBinary(missing);
    // Reached only if nothing was thrown; without it a silent return would pass.
    ADD_FAILURE() << "no exception";
  } catch (const VLPlugin_Exception& e) {
    EXPECT_EQ(e.code(), vl_code::kFileUnreadable);
  }
  g_last_error = 0;
  EXPECT_EQ(ReadWholeFile(missing).size, 0u);
  EXPECT_EQ(g_last_error, vl_code::kFileUnreadable);
  g_last_error = 0;
  auto empty = t.write("empty", "");
  EXPECT_EQ(ReadWholeFile(empty).size, 0u);
  EXPECT_EQ(ReadFileAsUTF8(empty), "");
  EXPECT_TRUE(ReadFileAsBinary(empty).empty());
  EXPECT_EQ(delimited(empty, 0, 1), "");
  EXPECT_EQ(g_last_error, 0);
}

TEST_F(FileReading, WholeFilesAsBytesAndConvertedText) {
  std::string binary("a\0b\xff", 4);
  auto p = t.write("bin", binary);
  auto bytes = ReadFileAsBinary(p);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary);
  EXPECT_EQ(ReadWholeFile(p).view(), binary);
  g_text_encoding = "ISO-8859-1";
  auto latin = t.write("latin", "caf\xe9");
  EXPECT_EQ(ReadFileAsUTF8(latin), "caf\xc3\xa9");
  // Ranges count bytes of the file, before conversion: byte 4 is the single Latin-1 byte, which
  // becomes two bytes of UTF-8.
  EXPECT_EQ(range(latin, 4, 4), "\xc3\xa9");
}

TEST_F(FileReading, BytesNoEncodingAcceptsComeBackRawUpToAZero) {
  // Not UTF-8 (a lead byte without its continuation) and not UTF-16 (a lone low surrogate).
  auto p = t.write("bad", std::string("\x41\xdc\x00\xdc", 4));
  EXPECT_EQ(ReadFileAsUTF8(p), "A\xdc");
}

// A piece comes with its closing delimiter, so 2,3 gives "b,c,". The last piece has none: 4,4 is
// empty, while 3,9 runs on to the end and includes it.
TEST_F(FileReading, ForwardExtracts) {
  auto p = t.write("abcd", "a,b,c,d");
  struct Case {
    uint64_t from, to;
    std::string expected;
  } cases[] = {{1, 1, "a,"}, {2, 3, "b,c,"}, {2, 0, "b,c,d"}, {4, 4, ""}, {3, 9, "c,d"},
               {1, 0, "a,b,c,d"}, {0, 0, ""}};
  for (const auto& c : cases) EXPECT_EQ(delimited(p, c.from, c.to), c.expected) << c.from << "," << c.to;
  auto plain = t.write("plain", "abc");
  EXPECT_EQ(delimited(plain, 1, 0), "");
  EXPECT_EQ(delimited(plain, 0, 1), "abc");
}

TEST_F(FileReading, BackwardExtracts) {
  auto trailing = t.write("trailing", "a,b,c,d,");
  struct Case {
    // Brace initialisation keeps a temporary bound to this reference alive as long as the array; a
    // constructor taking the path would not.
    const boost::filesystem::path& path;
    uint64_t from, to;
    // The trailing delimiter closes "d" and starts no empty piece, so the last two pieces are
    // "c,d,". Asking for more pieces than there are, as 0,5 does, gives the whole text.
    std::string expected;
  } cases[] = {{trailing, 0, 2, "c,d,"}, {trailing, 3, 2, "c"}, {trailing, 3, 1, "b,c,d,"},
               {t.write("abc", "a,b,c"), 0, 5, "a,b,c"}, {t.write("none", "abc"), 3, 2, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(delimited(c.path, c.from, c.to), c.expected) << c.path << " " << c.from << "," << c.to;
}

// Reading in small chunks must give what one chunk holding the whole file gives, also with
// characters of several bytes cut by chunk ends.
TEST_F(FileReading, ChunkedExtractsMatchReadingInOnePiece) {
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string pieces[] = {"a", "bc", ",", "\xc3\xa9", "\xe2\x82\xac", ",,", "\xf0\x9f\x98\x80"};
  for (int round = 0; round < 12; ++round) {
    std::string text;
    auto length = 20 + random() % 200;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    auto p = t.write("r" + std::to_string(round), text);
    // Values from 0 to 6 cover open ends, forward and backward requests, and positions past the
    // last piece.
    for (uint64_t from = 0; from < 7; ++from)
      for (uint64_t to = 0; to < 7; ++to)
        for (std::size_t chunk : {1u, 5u, 16u})
          ASSERT_EQ(delimited(p, from, to, chunk), delimited(p, from, to, 1 << 20))
              << "text " << text << " from " << from << " to " << to << " chunk " << chunk;
  }
}

TEST_F(FileReading, MultiByteDelimitersAcrossChunks) {
  auto p = t.write("multi", "one::two::three::four");
  // A chunk of 1 is shorter than the delimiter, and one of 4 ends between the first two colons, so
  // a match has to carry over from one chunk to the next.
  for (std::size_t chunk : {1u, 2u, 3u, 4u, 64u}) {
    EXPECT_EQ(delimited(p, 2, 3, chunk, "::"), "two::three::") << chunk;
    EXPECT_EQ(delimited(p, 0, 2, chunk, "::"), "three::four") << chunk;
  }
}

TEST(DetermineOffsetAndDepth, RangesOutsideTheTextAreEmpty) {
  uint64_t offset = 0, length = 0;
  EXPECT_TRUE(DetermineOffsetAndDepth(10, 0, 0, offset, length));
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(length, 10u);
  // Position 8 becomes offset 7; the end 20 is cut back to 10, leaving 3 bytes.
  EXPECT_TRUE(DetermineOffsetAndDepth(10, 8, 20, offset, length));
  EXPECT_EQ(offset, 7u);
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(DetermineOffsetAndDepth(10, 0, 11, offset, length));
  EXPECT_FALSE(DetermineOffsetAndDepth(10, 11, 0, offset, length));
  EXPECT_FALSE(DetermineOffsetAndDepth(10, 11, 3, offset, length));
  EXPECT_FALSE(DetermineOffsetAndDepth(0, 1, 1, offset, length));
}

namespace {

struct EncodedFile {
  const char* encoding;  // the thread's text encoding while reading
  const char* encode_as; // what the text is written in
  std::string mark;      // put before the text
};

// A name without a byte order leaves the order to the mark, while a BE or LE name fixes it.
// ISO-2022-JP and UTF-7 carry shift states, so what a byte means can depend on bytes in an earlier
// chunk.
const EncodedFile kEncodedFiles[] = {
    {"UTF-8", "UTF-8", ""},
    {"UTF-16", "UTF-16BE", "\xFE\xFF"},
    {"UTF-16", "UTF-16LE", "\xFF\xFE"},
    {"UTF-16", "UTF-16LE", ""},  // iconv's own order without a mark
    {"utf16", "UTF-16BE", "\xFE\xFF"},
    {"UTF-16BE", "UTF-16BE", ""},
    {"UTF-16LE", "UTF-16LE", ""},
    {"UTF-32", "UTF-32BE", std::string("\0\0\xFE\xFF", 4)},
    {"UTF-32LE", "UTF-32LE", ""},
    {"SHIFT_JIS", "SHIFT_JIS", ""},
    {"EUC-JP", "EUC-JP", ""},
    {"GB18030", "GB18030", ""},
    {"ISO-2022-JP", "ISO-2022-JP", ""},
    {"UTF-7", "UTF-7", ""},
};

std::string encoded(const EncodedFile& f, const std::string& utf8) {
  auto bytes = EncodeTextFromUTF8(utf8, f.encode_as);
  return f.mark + std::string(bytes.begin(), bytes.end());
}

// Conversion throws for a character the encoding lacks; such pieces are left out of the text,
// which would otherwise fail to encode.
bool holds(const char* encoding, const std::string& utf8) {
  try {
    EncodeTextFromUTF8(utf8, encoding);
    return true;
  } catch (const VLPlugin_Exception&) {
    return false;
  }
}

}  // namespace

// Characters of several bytes (surrogate pairs; Shift_JIS trail bytes that look like "\" or
// ","), cut by 16 KiB chunk ends at random places, read in chunks must give what reading
// the file in one piece gives, forwards and backwards, in every encoding.
TEST_F(FileReading, ChunkedAndOnePieceReadsAgreeInEveryEncoding) {
  std::mt19937 random(11);
  // 表 and ソ have "\" as their Shift_JIS trail byte; 𠀋 is four bytes in GB18030 and a
  // surrogate pair in UTF-16.
  const std::string pieces[] = {"a", ",", "\xe8\xa1\xa8", "\xe3\x82\xbd", "\xe6\x97\xa5",
                                "\xf0\xa0\x80\x8b", "\xc3\xa9", "\xe2\x82\xac", ",,"};
  const std::pair<uint64_t, uint64_t> positions[] = {{1, 0}, {2, 3}, {3, 9},  {0, 1}, {0, 2},
                                                     {0, 5}, {3, 2}, {4, 1}, {9, 8}};
  for (const auto& f : kEncodedFiles) {
    for (int round = 0; round < 3; ++round) {
      // Plain text up to a little before the first chunk end, then mixed characters across
      // it and across the next chunk end.
      std::string text(vl_files::kExtractChunkSize / 4 - random() % 8, 'a');
      // UTF-32 takes four bytes a character, so 4096 letters would already fill 16 KiB. Cut to
      // 3072 they end at byte 12288, and mixed characters cross the chunk end.
      if (std::string(f.encode_as).find("32") != std::string::npos) text.resize(text.size() / 4 * 3);
      while (text.size() < 5000 + vl_files::kExtractChunkSize / 2) {
        const auto& piece = pieces[random() % std::size(pieces)];
        if (holds(f.encode_as, piece)) text += piece;
      }
      auto p = t.write("enc", encoded(f, text));
      g_text_encoding = f.encoding;
      for (auto [from, to] : positions) {
        auto one_piece = delimited(p, from, to, 1 << 22);
        ASSERT_EQ(delimited(p, from, to), one_piece)
            << f.encoding << " " << f.mark.size() << " from " << from << " to " << to;
        // Sizes from 1000 to 1008 include odd ones, which also split two-byte and four-byte units.
        ASSERT_EQ(delimited(p, from, to, 1000 + random() % 9), one_piece)
            << f.encoding << " " << f.mark.size() << " from " << from << " to " << to;
      }
      EXPECT_EQ(ReadFileAsUTF8(p), text) << f.encoding;
      g_text_encoding = "UTF-8";
    }
  }
}

// A character cut by the first chunk's end in the backward search.
TEST_F(FileReading, BackwardExtractsOfCharactersCutByAChunkEnd) {
  struct Case {
    const char* encoding;
    // 16383 one-byte letters put the first half of the next two-byte character at byte 16384, the
    // last of a 16 KiB chunk.
    std::string prefix;
  } cases[] = {{"SHIFT_JIS", std::string(16383, 'a')},
               {"UTF-16LE", std::string(8191, 'a')},
               {"GB18030", std::string(16383, 'a')}};
  for (const auto& c : cases) {
    g_text_encoding = c.encoding;
    const bool pairs = std::string(c.encoding) != "SHIFT_JIS";  // no emoji in Shift_JIS
    auto bytes = EncodeTextFromUTF8(
        c.prefix + "\xe6\x97\xa5\xe6\x9c\xac" + (pairs ? "\xf0\x9f\x98\x80" : "") + ",x,y",
        c.encoding);
    auto p = t.write("cut", std::string(bytes.begin(), bytes.end()));
    // The text has three pieces, so the last two and everything from the second on are the same
    // "x,y".
    EXPECT_EQ(delimited(p, 0, 2), "x,y") << c.encoding;
    EXPECT_EQ(delimited(p, 2, 0), "x,y") << c.encoding;
    EXPECT_EQ(g_last_error, 0) << c.encoding;
  }
}

TEST_F(FileReading, ByteRangesAfterTheStartKeepTheMarksByteOrder) {
  g_text_encoding = "UTF-16";
  auto big = t.write("big", std::string("\xFE\xFF\0a\0b\0c", 8));
  // Bytes 3 and 4 hold no mark, so the order has to come from the start of the file. Positions
  // still count the mark's two bytes.
  EXPECT_EQ(range(big, 3, 4), "a");
  EXPECT_EQ(range(big, 5, 0), "bc");
  EXPECT_EQ(range(big, 1, 4), "a");
  // The literal is split because a hex escape would take the following "a" as one more digit.
  auto little = t.write("little", std::string("\xFF\xFE" "a\0b\0", 6));
  EXPECT_EQ(range(little, 5, 6), "b");
}

TEST_F(FileReading, AByteOrderMarkAloneIsEmptyText) {
  for (const char* encoding : {"UTF-16", "UTF-32", "UNICODE"}) {
    g_text_encoding = encoding;
    // The UTF-32 mark begins with the same two bytes as the UTF-16 one and ends in zeros, hence
    // the explicit length.
    auto mark = std::string(encoding) == "UTF-32" ? std::string("\xFF\xFE\0\0", 4) : "\xFF\xFE";
    auto p = t.write("mark", mark);
    EXPECT_EQ(ReadFileAsUTF8(p), "") << encoding;
    EXPECT_EQ(delimited(p, 0, 1), "") << encoding;
    // Empty rather than "untouched": the range lies inside the file, so it is read, and only the
    // mark is dropped.
    EXPECT_EQ(range(p, 1, 0), "") << encoding;
  }
}
