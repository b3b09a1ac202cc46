/*
 * Runs the container reader and writer inside plugin calls and checks what reaches the caller.
 * Small external functions hand their parameters by position to the code under test, and
 * run_external wraps each of them. The tests build arguments with vltest::container, vltest::text
 * and vltest::number, then compare the call's code, last_error, number, text or streams. Reading
 * covers which stream is picked, inflating and file names; writing covers which streams are stored
 * and when the result is text instead. The ZLIB cases also ask the system's gzip tool to confirm
 * the bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/external_function.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/thread_state.h"
#include "core/zlib_stream.h"
#include "gzip_command.h"
#include "result_streams.h"
#include "support/plugin_call.h"

namespace {

using vltest::Stream;

// Small external functions that expose the reader and the writer to vltest::call.
VL_EXTERNAL_FUNCTION(PreferredIndex) {
  // The stream index travels back as a number, so -1 can stand for a container with no usable
  // stream.
  return run_external(
      [&] { SetResult(double(PreferredContainerType(parameters.At(0).GetBinaryData())), result); });
}
VL_EXTERNAL_FUNCTION(MainIndex) {
  return run_external([&] {
    SetResult(double(IndexForStream(parameters.At(0).GetBinaryData(), "MAIN", true)), result);
  });
}
// The bytes of the first parameter as a "FILE" container named "bytes".
VL_EXTERNAL_FUNCTION(ReadBytes) {
  return run_external(
      [&] { SetResult(std::string("bytes"), ParameterAsVectorChar(parameters, 0), result); });
}
VL_EXTERNAL_FUNCTION(ReadFileName) {
  return run_external([&] { SetResult(ParameterFileName(parameters, 0), result); });
}
// name; bytes (read as a parameter); type; width; height.
VL_EXTERNAL_FUNCTION(Write) {
  return run_external([&] {
    // Several tests pass only name, bytes and type, so positions 3 and 4 can be absent and are
    // still read here.
    SetResult(ParameterAsUTF8String(parameters, 0), ParameterAsVectorChar(parameters, 1),
              ParameterAsUTF8String(parameters, 2),
              static_cast<int16_t>(ParameterAsLong(parameters, 3)),
              static_cast<int16_t>(ParameterAsLong(parameters, 4)), result);
  });
}

class ContainerValues : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so every test body runs with a session of its own.
  vltest::PluginSession session;
};

TEST_F(ContainerValues, PreferredStreamOrder) {
  // Together the cases fix the ranking: the stream MAIN names, then FILE, ZLIB, sound, other data
  // or pictures, and JPEG last. Among several JPEG streams the last wins, while among other
  // pictures the first does. In the case cut at a zero, "PDF\0" becomes "PDF", which does not
  // equal the four-character type "PDF ", so FILE at index 2 is chosen.
  struct Case {
    const char* name;
    std::vector<Stream> streams;
    double index;
  } cases[] = {
      {"picture attributes skipped", {{"FNAM", "p.jpg"}, {"SIZE", "size"}, {"JPEG", "j"}}, 2},
      {"JPEG only as last resort", {{"JPEG", "j"}, {"PNGf", "p"}}, 1},
      {"first data stream", {{"PNGf", "p"}, {"JPEG", "j"}}, 0},
      {"first picture", {{"GIFf", "g"}, {"PNGf", "p"}}, 0},
      {"last JPEG", {{"JPEG", "1"}, {"SIZE", "s"}, {"JPEG", "2"}, {"FORK", "f"}}, 2},
      {"fork skipped", {{"FORK", "f"}, {"DPI_", "d"}, {"META", "m"}}, 2},
      {"MAIN names a stream", {{"FILE", "f"}, {"MAIN", "PDF "}, {"PDF ", "%PDF"}}, 2},
      {"MAIN names an absent stream", {{"FILE", "f"}, {"MAIN", "PDF "}}, 0},
      {"MAIN type cut at a zero",
       {{"MAIN", std::string("PDF\0", 4)}, {"PDF ", "p"}, {"FILE", "f"}},
       2},
      {"MAIN naming MAIN", {{"MAIN", "MAIN"}, {"ZLIB", "z"}}, 1},
      {"FILE before ZLIB", {{"ZLIB", "z"}, {"FILE", "f"}}, 1},
      {"ZLIB before sound", {{"snd ", "s"}, {"ZLIB", "z"}}, 1},
      {"sound before pictures", {{"PNGf", "p"}, {"snd ", "s"}}, 1},
      {"attributes only", {{"FNAM", "n"}, {"SIZE", "s"}, {"DPI_", "d"}, {"FORK", "f"}}, -1},
  };
  for (auto& c : cases) {
    const auto r = vltest::call(PreferredIndex, 1, {vltest::container(c.streams)});
    // The case name is printed on failure because all cases share these two lines.
    EXPECT_EQ(r.code, 0) << c.name;
    EXPECT_EQ(r.number, c.index) << c.name;
  }
}

TEST_F(ContainerValues, MainThatNamesItselfEnds) {
  // In the second container a later MAIN does name an existing FILE, yet the answer stays -1: the
  // first MAIN decides, and pointing to itself must end the search rather than loop.
  for (auto streams : {std::vector<Stream>{{"MAIN", "MAIN"}},
                       std::vector<Stream>{{"MAIN", "MAIN"}, {"MAIN", "FILE"}, {"FILE", "f"}}}) {
    const auto r = vltest::call(MainIndex, 1, {vltest::container(streams)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.number, -1);
  }
  // Two bytes are fewer than the four a stream type takes, so this is an error and not just "not
  // found".
  const auto short_main = vltest::call(MainIndex, 1, {vltest::container({{"MAIN", "PD"}})});
  EXPECT_EQ(short_main.code, -1);  // the host refuses to read past the stream
}

TEST_F(ContainerValues, ReadsPreferredStreamInflatingZlib) {
  EXPECT_EQ(
      stream_of(vltest::call(ReadBytes, 1, {vltest::container({{"FNAM", "a"}, {"FILE", "abc"}})}),
                "FILE"),
      "abc");
  // The ZLIB stream comes back under the type FILE, since the reader inflates it before the bytes
  // are stored.
  const auto zlib = vltest::call(
      ReadBytes, 1, {vltest::container({{"FNAM", "a"}, {"ZLIB", gzip_of("inflated")}})});
  EXPECT_EQ(zlib.code, 0);
  EXPECT_EQ(stream_of(zlib, "FILE"), "inflated");

  const auto corrupt = vltest::call(ReadBytes, 1, {vltest::container({{"ZLIB", "not gzip"}})});
  EXPECT_EQ(corrupt.code, -1);
  EXPECT_EQ(corrupt.last_error, Z_DATA_ERROR);
  EXPECT_EQ(stream_of(corrupt, "FILE"), "");
}

TEST_F(ContainerValues, TextAndMissingParametersAndUnusableContainers) {
  const auto text = vltest::call(ReadBytes, 1, {"h\xC3\xA9llo"});
  EXPECT_EQ(stream_of(text, "FILE"), "h\xC3\xA9llo");

  // A missing parameter counts as empty content and is no error, unlike the container below, which
  // has a name but no data stream and gives error 10.
  const auto missing = vltest::call(ReadBytes, 1, {});
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.last_error, 0);
  EXPECT_EQ(stream_of(missing, "FILE"), "");

  const auto name_only = vltest::call(ReadBytes, 1, {vltest::container({{"FNAM", "a.txt"}})});
  EXPECT_EQ(name_only.code, -1);
  EXPECT_EQ(name_only.last_error, 10);
  EXPECT_EQ(stream_of(name_only, "FILE"), "");
}

TEST_F(ContainerValues, FileNames) {
  // Only the first colon ends the prefix, so "image:/a:b.png" keeps its second colon and gives
  // "/a:b.png". A text path is reduced to its last component instead.
  struct Case {
    const char* name;
    std::vector<vltest::Arg> args;
    const char* file_name;
  } cases[] = {
      {"prefix cut at the first colon",
       {vltest::container({{"FNAM", "image:/a:b.png"}, {"PNGf", "p"}})},
       "/a:b.png"},
      {"plain name", {vltest::container({{"FNAM", "report.pdf"}, {"FILE", "f"}})}, "report.pdf"},
      {"container without a name", {vltest::container({{"FILE", "f"}})}, ""},
      {"text path", {"/tmp/some dir/data.txt"}, "data.txt"},
      {"missing", {}, ""},
  };
  for (auto& c : cases) {
    const auto r = vltest::call(ReadFileName, 1, c.args);
    EXPECT_EQ(r.code, 0) << c.name;
    EXPECT_EQ(r.text, c.file_name) << c.name;
  }
}

TEST_F(ContainerValues, WritesNameSizeAndOneStream) {
  // SIZE is written for the picture types only: FILE and "snd " go without it even with valid
  // dimensions. A size of 0 by 0 is still stored, but a negative height drops the stream.
  struct Case {
    const char* type;
    int width, height;
    std::vector<std::string> types;
  } cases[] = {
      {"FILE", 10, 20, {"FNAM", "FILE"}},       {"JPEG", 10, 20, {"FNAM", "SIZE", "JPEG"}},
      {"PNGf", 0, 0, {"FNAM", "SIZE", "PNGf"}}, {"JPEG", 100, -1, {"FNAM", "JPEG"}},
      {"snd ", 5, 5, {"FNAM", "snd "}},
  };
  for (auto& c : cases) {
    const auto r = vltest::call(
        Write, 1,
        {"pic.x", "abc", vltest::text(c.type), vltest::number(c.width), vltest::number(c.height)});
    EXPECT_EQ(r.code, 0) << c.type;
    // Comparing whole vectors also fixes the order: the name first, then SIZE, then the data.
    EXPECT_EQ(types_of(r), c.types) << c.type;
    EXPECT_EQ(stream_of(r, "FNAM"), "pic.x");
    EXPECT_EQ(stream_of(r, c.type), "abc") << c.type;
  }
}

TEST_F(ContainerValues, ZlibResultsHoldGzipAndAreAlwaysContainers) {
  GzipCommand tool;
  const std::string plain(5000, 'z');
  const auto named = vltest::call(Write, 1, {"z.bin", vltest::text(plain), "ZLIB"});
  ASSERT_EQ(types_of(named), (std::vector<std::string>{"FNAM", "ZLIB"}));
  const std::string gz = stream_of(named, "ZLIB");
  EXPECT_TRUE(tool.accepts({gz.begin(), gz.end()}));
  EXPECT_EQ(tool.zcat({gz.begin(), gz.end()}), std::vector<char>(plain.begin(), plain.end()));

  const auto unnamed = vltest::call(Write, 1, {"", vltest::text(plain), "ZLIB"});
  EXPECT_EQ(unnamed.code, 0);
  EXPECT_EQ(stream_of(unnamed, "FNAM"), kUnnamedContainerFile);
  // Equal bytes under another name show that the file name is not written into the gzip data.
  EXPECT_EQ(stream_of(unnamed, "ZLIB"), gz);

  // Empty content is stored as an empty stream, not as the 20 bytes that compressing nothing would
  // give.
  const auto empty = vltest::call(Write, 1, {"e", "", "ZLIB"});
  EXPECT_EQ(stream_of(empty, "ZLIB"), "");
}

TEST_F(ContainerValues, EmptyNameGivesTextInTheThreadEncoding) {
  // The encoding is a global that outlives the call, so it is set back right after it, before any
  // check.
  g_text_encoding = "ISO-8859-1";
  const auto latin1 =
      vltest::call(Write, 1, {"", vltest::container({{"FILE", "\xE9t\xE9"}}), "FILE"});
  g_text_encoding = "UTF-8";
  EXPECT_EQ(latin1.code, 0);
  EXPECT_EQ(latin1.native_type, 1);
  EXPECT_EQ(latin1.text, "\xC3\xA9t\xC3\xA9");

  // The explicit length 5 keeps the bytes after the zero in the input; the text result ends at
  // that zero.
  const auto zero =
      vltest::call(Write, 1, {"", vltest::container({{"FILE", std::string("ab\0cd", 5)}}), "FILE"});
  EXPECT_EQ(zero.text, "ab");
}

TEST_F(ContainerValues, TypeOfWrongLengthStoresNothing) {
  // The type has three characters instead of four. Not even FNAM is stored, although the name
  // itself is usable.
  const auto r = vltest::call(Write, 1, {"a", "abc", "FIL"});
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, -1);
  EXPECT_TRUE(r.streams.empty());
}

}  // namespace
