/*
 * Checks CompressContainerStream and UncompressContainerStream against each other, against the
 * system's gzip tool and against streams made directly with zlib. Failures are reported in two
 * ways at once: the returned bytes are empty and g_last_error holds the zlib status. An error
 * already recorded is not replaced, so the variable must be 0 before each check that expects a
 * certain status. Input comes from generators with fixed results, so sizes and contents are the
 * same on every run.
 */
#include "core/zlib_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "gzip_command.h"

namespace {

std::vector<char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<char> random_bytes(std::size_t n, unsigned seed = 7) {
  // The fixed seed makes runs repeatable. The low byte of each generator value is kept, which
  // leaves nothing for deflate to shorten.
  std::mt19937 gen(seed);
  std::vector<char> v(n);
  for (auto& c : v) c = static_cast<char>(gen());
  return v;
}

std::vector<char> text_bytes(std::size_t n) {
  std::string s;
  // The multiplier scatters the numbers (0, 919, 838, ...), so the text compresses well without
  // being one repeated line.
  for (std::size_t i = 0; s.size() < n; ++i)
    s += "line " + std::to_string(i * 7919 % 1000) + " of text\n";
  // The loop stops at or past n, so the last line is cut to give exactly n bytes.
  s.resize(n);
  return bytes_of(s);
}

// A zlib-framed (RFC 1950) stream at level 9: header 78 DA.
std::vector<char> zlib_framed(const std::vector<char>& plain, int level = 9) {
  // compressBound gives the worst case, so the buffer is large enough; compress2 then sets size to
  // the bytes really written, and the resize below trims to that.
  uLongf size = compressBound(plain.size());
  std::vector<char> out(size);
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), level);
  out.resize(size);
  return out;
}

class ZlibStream : public ::testing::Test {
 protected:
  // The variable outlives a test, and an earlier error would hide a later one.
  void SetUp() override { g_last_error = 0; }
  GzipCommand tool;
};

TEST_F(ZlibStream, CompressedSizesOfSmallAndIncompressibleInputs) {
  // 20 bytes are a 10-byte header, 2 bytes of empty deflate data and an 8-byte trailer. One
  // character needs 18 bits of deflate data, so 3 bytes and 21 in all.
  EXPECT_EQ(CompressContainerStream({}).size(), 20u);
  EXPECT_EQ(CompressContainerStream({'x'}).size(), 21u);
  const auto random = random_bytes(100000);
  const auto gz = CompressContainerStream(random);
  // Random bytes cannot shrink, so the output is slightly larger than the input; the upper bound
  // keeps that overhead under 100 bytes.
  EXPECT_GT(gz.size(), random.size());
  EXPECT_LT(gz.size(), random.size() + 100);
  EXPECT_EQ(g_last_error, 0);
}

TEST_F(ZlibStream, WritesOneGzipMemberWithDefaultHeader) {
  const auto gz = CompressContainerStream(bytes_of("hello"));
  // Header and trailer alone take 18 bytes, so the iterator arithmetic below stays within the
  // data.
  ASSERT_GE(gz.size(), 18u);
  // Magic, deflate, no flags, time stamp 0.
  EXPECT_EQ(std::string(gz.begin(), gz.begin() + 8), std::string("\x1f\x8b\x08\x00\0\0\0\0", 8));
  // Trailer: CRC-32 and size, little-endian.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>("hello"), 5);
  const std::string trailer(gz.end() - 8, gz.end());
  // Only the lowest CRC byte is compared; the size field after it is checked in full.
  EXPECT_EQ(static_cast<unsigned char>(trailer[0]), crc & 0xff);
  EXPECT_EQ(trailer.substr(4), std::string("\x05\0\0\0", 4));
}

TEST_F(ZlibStream, RoundTripsAndTheGzipToolAgrees) {
  for (const auto& plain :
       {std::vector<char>{}, bytes_of("a"), text_bytes(300000), random_bytes(70000)}) {
    const auto gz = CompressContainerStream(plain);
    EXPECT_TRUE(tool.accepts(gz)) << plain.size();
    EXPECT_EQ(tool.zcat(gz), plain) << plain.size();
    // Undoing our own output comes after the tool's verdict, so an error shared by both of our
    // functions would still show.
    EXPECT_EQ(UncompressContainerStream(gz), plain) << plain.size();
    EXPECT_EQ(g_last_error, 0);
  }
}

TEST_F(ZlibStream, ReadsWhatTheGzipToolWrites) {
  const auto plain = text_bytes(1 << 20);
  // By default gzip stores the input's file name in the header and -n leaves it out, so the reader
  // meets headers with and without that optional field.
  for (const char* options : {"-9", "-1", "-n"}) {
    const auto gz = tool.gzip(plain, options);
    ASSERT_FALSE(gz.empty());
    EXPECT_EQ(UncompressContainerStream(gz), plain) << options;
    EXPECT_EQ(g_last_error, 0);
  }
}

TEST_F(ZlibStream, ReadsZlibFramedStreams) {
  const auto plain = text_bytes(50000);
  const auto framed = zlib_framed(plain);
  // These two bytes prove that the input has no gzip magic, so the other framing is really
  // exercised.
  ASSERT_EQ(static_cast<unsigned char>(framed[0]), 0x78);
  ASSERT_EQ(static_cast<unsigned char>(framed[1]), 0xDA);
  EXPECT_EQ(UncompressContainerStream(framed), plain);
  EXPECT_EQ(g_last_error, 0);
}

// Gzip members one after the other are one content, as zcat reads them; other bytes after
// the stream are ignored.
TEST_F(ZlibStream, ConcatenatedGzipMembersAreDecodedAsZcatDoes) {
  const auto first = CompressContainerStream(bytes_of("first "));
  // The middle member comes from the tool at another level, so members of different writers are
  // mixed.
  const auto second = tool.gzip(bytes_of("second "), "-1");
  const auto third = CompressContainerStream(text_bytes(70000));
  auto joined = [](std::initializer_list<std::vector<char>> parts) {
    std::vector<char> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const auto zcat = tool.zcat(joined({first, second, third}));
  // "first " has 6 bytes and "second " has 7, followed by the 70000 of the third member.
  ASSERT_EQ(zcat.size(), 13u + 70000u);
  // What follows a member decides the outcome. Padding, "!" or a lone 1F is ignored, but the full
  // magic 1F 8B starts another member, and if that one is cut or malformed the whole result is
  // empty, including what was already decoded.
  struct Case {
    std::vector<char> gz;
    std::vector<char> expected;  // empty: fails
  } cases[] = {{joined({first, second}), bytes_of("first second ")},
               {joined({first, second, third}), zcat},
               {joined({first, second, {'\0', '\0', '\0'}}), bytes_of("first second ")},
               {joined({first, {'!'}}), bytes_of("first ")},
               {joined({first, {'\x1f'}}), bytes_of("first ")},
               {joined({first, {'\x1f', '\x8b', 8, 0}}), {}},
               {joined({first, {'\x1f', '\x8b', 'x', 'y', 'z'}}), {}}};
  int n = 0;
  for (const auto& c : cases) {
    g_last_error = 0;
    EXPECT_EQ(UncompressContainerStream(c.gz), c.expected) << n;
    if (c.expected.empty())
      EXPECT_NE(g_last_error, 0) << n;
    else
      EXPECT_EQ(g_last_error, 0) << n;
    ++n;
  }
  // A zlib-framed stream is one stream: what follows it is not read.
  g_last_error = 0;
  // Had the second part been read, the result would be "zfirst ".
  EXPECT_EQ(UncompressContainerStream(joined({zlib_framed(bytes_of("z")), first})), bytes_of("z"));
  EXPECT_EQ(g_last_error, 0);
}

// The size in a gzip trailer is anyone's to write: four bytes of padding that claim 4 GiB
// after a megabyte's member must not reserve a gigabyte before a byte is decoded.
TEST_F(ZlibStream, ACraftedSizeTrailerReservesLittle) {
  // Random content keeps the compressed size near a megabyte, so the limit below is about 8 MiB,
  // far under the claimed 4 GiB.
  const auto plain = random_bytes(1 << 20);
  auto gz = CompressContainerStream(plain);
  const std::size_t input = gz.size() + 4;
  gz.insert(gz.end(), {'\xff', '\xff', '\xff', '\xff'});
  auto out = UncompressContainerStream(gz);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(g_last_error, 0);
  // The capacity is checked because the size would be right even if far too much had been
  // reserved.
  EXPECT_LT(out.capacity(), 8 * input);
}

TEST_F(ZlibStream, EmptyInputInflatesToNothingWithoutError) {
  // No bytes at all is valid empty content, while a header without data is reported as Z_BUF_ERROR
  // below.
  EXPECT_TRUE(UncompressContainerStream({}).empty());
  EXPECT_EQ(g_last_error, 0);
}

TEST_F(ZlibStream, FailuresGiveEmptyBytesAndTheZlibStatus) {
  const auto gz = CompressContainerStream(text_bytes(100000));
  // Drops the last n bytes. Input that ends early gives Z_BUF_ERROR, and input that contradicts
  // itself gives Z_DATA_ERROR.
  const auto cut = [&](std::size_t n) { return std::vector<char>(gz.begin(), gz.end() - n); };
  struct Case {
    const char* name;
    std::vector<char> input;
    fmx::errcode status;
  } cases[] = {
      {"not a stream", bytes_of("this is not compressed"), Z_DATA_ERROR},
      {"trailer size missing", cut(4), Z_BUF_ERROR},
      {"whole trailer missing", cut(8), Z_BUF_ERROR},
      {"cut in the middle", cut(gz.size() / 2), Z_BUF_ERROR},
      {"header only", std::vector<char>(gz.begin(), gz.begin() + 10), Z_BUF_ERROR},
      {"corrupt CRC",
       [&] {
         auto v = gz;
         // Flips one bit in the lowest CRC byte. The deflate data and the size stay intact, so
         // only the checksum comparison can notice.
         v[v.size() - 8] ^= 1;
         return v;
       }(),
       Z_DATA_ERROR},
  };
  for (auto& c : cases) {
    // Without this the Z_DATA_ERROR of the first case would stay and fail the second, which
    // expects Z_BUF_ERROR.
    g_last_error = 0;
    EXPECT_TRUE(UncompressContainerStream(c.input).empty()) << c.name;
    EXPECT_EQ(g_last_error, c.status) << c.name;
  }
}

TEST_F(ZlibStream, StreamAskingForADictionaryFails) {
  z_stream zs{};
  deflateInit(&zs, 9);
  // The dictionary has to be set after deflateInit and before the first deflate, so that the zlib
  // header announces it.
  deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>("dictionary"), 10);
  std::vector<char> out(256);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>("dictionary words"));
  zs.avail_in = 16;
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = out.size();
  // One call is enough because 256 bytes easily hold the 16 bytes of input compressed.
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  EXPECT_TRUE(UncompressContainerStream(out).empty());
  EXPECT_EQ(g_last_error, Z_NEED_DICT);
}

TEST_F(ZlibStream, KeepsAnErrorRecordedEarlierInTheCall) {
  g_last_error = 10;
  const auto gz = CompressContainerStream(bytes_of("kept"));
  EXPECT_EQ(UncompressContainerStream(gz), bytes_of("kept"));
  EXPECT_EQ(g_last_error, 10);
  // This call fails with a status of its own, yet 10 remains: the first error wins, and the
  // successes above do not clear it either.
  UncompressContainerStream(bytes_of("garbage"));
  EXPECT_EQ(g_last_error, 10);
}

}  // namespace
