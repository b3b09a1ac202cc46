#include "files/file_reading.h"

#include <random>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/thread_state.h"
#include "temp_tree.h"

namespace {

class FileReading : public ::testing::Test {
 protected:
  void SetUp() override {
    g_last_error = 0;
    g_text_encoding = "UTF-8";
  }
  void TearDown() override {
    g_last_error = 0;
    g_text_encoding = "UTF-8";
  }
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

TEST_F(FileReading, ByteRangesFollowTheRangeRule) {
  auto digits = t.write("digits", "0123456789");
  struct Case {
    uint64_t from, to;
    std::string expected;
  } cases[] = {{3, 0, "23456789"}, {0, 3, "789"}, {3, 5, "234"}, {5, 5, "4"},
               {5, 2, "5678"},    {0, 11, "untouched"}, {11, 0, "untouched"},
               {1, 99, "0123456789"}, {10, 1, "0123456789"}};
  for (const auto& c : cases) EXPECT_EQ(range(digits, c.from, c.to), c.expected) << c.from << "," << c.to;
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
    ADD_FAILURE() << "no exception";
  } catch (const VLPlugin_Exception& e) {
    EXPECT_EQ(e.code(), vl_code::kFileUnreadable);
  }
  g_last_error = 0;
  auto empty = t.write("empty", "");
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
  g_text_encoding = "ISO-8859-1";
  auto latin = t.write("latin", "caf\xe9");
  EXPECT_EQ(ReadFileAsUTF8(latin), "caf\xc3\xa9");
  EXPECT_EQ(range(latin, 4, 4), "\xc3\xa9");
}

TEST_F(FileReading, BytesNoEncodingAcceptsComeBackRawUpToAZero) {
  // Not UTF-8 (a lead byte without its continuation) and not UTF-16 (a lone low surrogate).
  auto p = t.write("bad", std::string("\x41\xdc\x00\xdc", 4));
  EXPECT_EQ(ReadFileAsUTF8(p), "A\xdc");
}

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
    const boost::filesystem::path& path;
    uint64_t from, to;
    std::string expected;
  } cases[] = {{trailing, 0, 2, "c,d,"}, {trailing, 3, 2, "c"}, {trailing, 3, 1, "b,c,d,"},
               {t.write("abc", "a,b,c"), 0, 5, "a,b,c"}, {t.write("none", "abc"), 3, 2, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(delimited(c.path, c.from, c.to), c.expected) << c.path << " " << c.from << "," << c.to;
}

// Reading in small chunks must give what one chunk holding the whole file gives, also with
// characters of several bytes cut by chunk ends.
TEST_F(FileReading, ChunkedExtractsMatchReadingInOnePiece) {
  std::mt19937 random(7);
  const std::string pieces[] = {"a", "bc", ",", "\xc3\xa9", "\xe2\x82\xac", ",,", "\xf0\x9f\x98\x80"};
  for (int round = 0; round < 12; ++round) {
    std::string text;
    auto length = 20 + random() % 200;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    auto p = t.write("r" + std::to_string(round), text);
    for (uint64_t from = 0; from < 7; ++from)
      for (uint64_t to = 0; to < 7; ++to)
        for (std::size_t chunk : {1u, 5u, 16u})
          ASSERT_EQ(delimited(p, from, to, chunk), delimited(p, from, to, 1 << 20))
              << "text " << text << " from " << from << " to " << to << " chunk " << chunk;
  }
}

TEST_F(FileReading, MultiByteDelimitersAcrossChunks) {
  auto p = t.write("multi", "one::two::three::four");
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
  EXPECT_TRUE(DetermineOffsetAndDepth(10, 8, 20, offset, length));
  EXPECT_EQ(offset, 7u);
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(DetermineOffsetAndDepth(10, 0, 11, offset, length));
  EXPECT_FALSE(DetermineOffsetAndDepth(10, 11, 0, offset, length));
  EXPECT_FALSE(DetermineOffsetAndDepth(10, 11, 3, offset, length));
  EXPECT_FALSE(DetermineOffsetAndDepth(0, 1, 1, offset, length));
}
