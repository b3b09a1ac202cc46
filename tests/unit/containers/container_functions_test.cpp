/*
 * Calls the container functions through the plug-in's entry points and checks the return code, the
 * last error and the type, name and bytes of the streams that come back. The fixture opens a
 * plug-in session for each test and closes it afterwards. Where gzip data is involved, the gzip
 * tool stands on the other side of several checks, so that a mistake shared by the plug-in's
 * packing and unpacking cannot hide. GetType extends the fixture with a picture made by the
 * plug-in itself.
 */
#include "files/container_functions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/zlib_stream.h"
#include "gzip_command.h"
#include "result_streams.h"
#include "support/plugin_call.h"

namespace {

using vltest::container;
using vltest::Stream;

// Gives the same 28,890 bytes on every call, so a test can build it again in place of keeping a
// copy. The repeated rows compress well, and the text is long enough to be cut in half.
std::string sample_text() {
  std::string s;
  for (int i = 0; i < 2000; ++i) s += "row " + std::to_string(i) + "\tvalue\n";
  return s;
}

class ContainerFunctions : public ::testing::Test {
 protected:
  // GoogleTest creates a new fixture for each test, so each one runs between an init and a
  // shutdown of its own.
  vltest::PluginSession session;
  GzipCommand tool;
};

TEST_F(ContainerFunctions, IsCompressed) {
  // Plain text is an error here, not an uncompressed value: it answers -1 with 413 and no result,
  // while a container without a ZLIB stream answers 0 without failing.
  const auto text = vltest::call(VL_ContainerIsCompressed, 250, {"abc"});
  EXPECT_EQ(text.code, -1);
  EXPECT_EQ(text.last_error, 413);
  EXPECT_EQ(text.native_type, 0);
  EXPECT_EQ(vltest::call(VL_ContainerIsCompressed, 250, {container({{"FILE", "f"}})}).number, 0);
  const auto zlib = vltest::call(VL_ContainerIsCompressed, 250,
                                 {container({{"FNAM", "a"}, {"ZLIB", gzip_of("a")}})});
  EXPECT_EQ(zlib.code, 0);
  EXPECT_EQ(zlib.number, 1);
}

TEST_F(ContainerFunctions, CompressAndUncompressRoundTrip) {
  const std::string plain = sample_text();
  const auto zipped =
      vltest::call(VL_ContainerCompress, 251, {container({{"FNAM", "rows.tsv"}, {"FILE", plain}})});
  EXPECT_EQ(zipped.code, 0);
  // Without a name given the value's own name is kept: gzip bytes are never text.
  EXPECT_EQ(types_of(zipped), (std::vector<std::string>{"FNAM", "ZLIB"}));
  EXPECT_EQ(zipped.file_name, "rows.tsv");
  // Unpacked by the gzip tool, not by the plug-in, so the stream is shown to be real gzip data.
  EXPECT_EQ(string_of(tool.zcat(bytes_of(stream_of(zipped, "ZLIB")))), plain);

  const auto renamed =
      vltest::call(VL_ContainerCompress, 251, {container({{"FILE", plain}}), "new.tsv"});
  EXPECT_EQ(renamed.file_name, "new.tsv");

  // The whole compressed value goes back in, its FNAM stream included, together with a name for
  // the result. The ZLIB stream must come back as FILE with the original bytes.
  const auto unzipped =
      vltest::call(VL_ContainerUncompress, 252, {container(zipped.streams), "out.tsv"});
  EXPECT_EQ(unzipped.code, 0);
  EXPECT_EQ(types_of(unzipped), (std::vector<std::string>{"FNAM", "FILE"}));
  EXPECT_EQ(stream_of(unzipped, "FILE"), plain);
}

TEST_F(ContainerFunctions, CompressTextWithoutAnyName) {
  // A text value's name is the last component of its text read as a path.
  const auto from_text = vltest::call(VL_ContainerCompress, 251, {"dir/plain words"});
  EXPECT_EQ(from_text.code, 0);
  EXPECT_EQ(from_text.file_name, "plain words");
  // With no name in the value and none given, the result still has to be a container, so it gets
  // the name untitled.
  const auto unnamed = vltest::call(VL_ContainerCompress, 251, {container({{"FILE", "abc"}})});
  EXPECT_EQ(unnamed.code, 0);
  EXPECT_EQ(unnamed.file_name, "untitled");
  EXPECT_EQ(string_of(UncompressContainerStream(bytes_of(stream_of(unnamed, "ZLIB")))), "abc");
}

TEST_F(ContainerFunctions, ListTypes) {
  // Types are listed in stored order with a carriage return between them and none at the end. The
  // blank in "snd " is part of the four-byte type and must not be trimmed.
  EXPECT_EQ(
      vltest::call(VL_ContainerListTypes, 253,
                   {container({{"FNAM", "a"}, {"SIZE", "1234"}, {"snd ", "s"}, {"JPEG", "j"}})})
          .text,
      "FNAM\rSIZE\rsnd \rJPEG");
  // Unlike VL_ContainerIsCompressed, this function takes plain text as a value without streams:
  // empty text and no error.
  const auto text = vltest::call(VL_ContainerListTypes, 253, {"abc"});
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.text, "");
}

class GetType : public ContainerFunctions {
 protected:
  vltest::Result get(const std::vector<Stream>& streams, const char* type) {
    return vltest::call(VL_ContainerGetType, 254, {container(streams), type});
  }
  // A picture made by the plug-in's own writer, so its "SIZE" is the host's.
  std::vector<Stream> picture() {
    return vltest::call(VL_ConvertContainer, 700,
                        {container({{"FNAM", "shot.jpg"}, {"FILE", "jpegbytes"}}), "JPEG",
                         vltest::number(640), vltest::number(480)})
        .streams;
  }
};

TEST_F(GetType, SizeAndNameAsText) {
  // The two sides come back as decimal text, width first, separated by a carriage return.
  const auto size = get(picture(), "SIZE");
  EXPECT_EQ(size.code, 0);
  EXPECT_EQ(size.text, "640\r480");
  // The stored name whole, without removing its prefix.
  const auto name = get({{"FNAM", "photo:shot.jpg"}, {"JPEG", "j"}}, "FNAM");
  EXPECT_EQ(name.code, 0);
  EXPECT_EQ(name.text, "photo:shot.jpg");
}

TEST_F(GetType, MissingOrBadTypesGiveNothing) {
  // Three ways to miss: a type of three bytes, a proper type the picture does not hold, and one
  // with a fifth byte. In each case the answer is empty without an error code, so a caller has to
  // look at the result and not at the code.
  for (const char* type : {"JPG", "PNGf", "JPEG "}) {
    const auto r = get(picture(), type);
    EXPECT_EQ(r.code, 0) << type;
    EXPECT_EQ(r.native_type, 0) << type;
  }
}

TEST_F(GetType, StreamAsNewContainer) {
  // The requested stream does not travel alone: the name and the size of the picture come with it,
  // so the new container is still a complete picture.
  const auto jpeg = get(picture(), "JPEG");
  EXPECT_EQ(jpeg.code, 0);
  EXPECT_EQ(types_of(jpeg), (std::vector<std::string>{"FNAM", "SIZE", "JPEG"}));
  EXPECT_EQ(stream_of(jpeg, "FNAM"), "shot.jpg");
  EXPECT_EQ(stream_of(jpeg, "JPEG"), "jpegbytes");

  // Without a stored name the requested type itself becomes the file name.
  const auto unnamed = get({{"FILE", "f"}}, "FILE");
  EXPECT_EQ(unnamed.file_name, "FILE");
  EXPECT_EQ(stream_of(unnamed, "FILE"), "f");
}

TEST_F(GetType, ZlibStreamPassesThroughAsStored) {
  // Asking for ZLIB by type must return the stored bytes, still compressed; unpacking belongs to
  // VL_ContainerUncompress.
  const std::string gz = gzip_of(sample_text());
  const auto r = get({{"FNAM", "rows.tsv"}, {"ZLIB", gz}}, "ZLIB");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(stream_of(r, "ZLIB"), gz);
}

TEST_F(GetType, MainAsText) {
  // MAIN holds the name of another type, so it is answered as text, with the trailing blank of
  // "PDF " kept.
  const auto r = get({{"MAIN", "PDF "}, {"PDF ", "p"}}, "MAIN");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "PDF ");
}

TEST_F(ContainerFunctions, GzipIsReadByTheGzipTool) {
  const std::string plain = sample_text();
  // In contrast to VL_ContainerCompress, the gzip data arrives as an ordinary FILE stream, and .gz
  // is added to the stored name.
  const auto r = vltest::call(VL_Gzip, 260, {container({{"FNAM", "a.txt"}, {"FILE", plain}})});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(types_of(r), (std::vector<std::string>{"FNAM", "FILE"}));
  EXPECT_EQ(r.file_name, "a.txt.gz");
  const auto gz = bytes_of(stream_of(r, "FILE"));
  EXPECT_TRUE(tool.accepts(gz));
  EXPECT_EQ(string_of(tool.zcat(gz)), plain);

  // A name passed as argument is used as it stands: no second .gz is added and the folder part
  // stays.
  EXPECT_EQ(vltest::call(VL_Gzip, 260, {container({{"FILE", plain}}), "/out/x.gz"}).file_name,
            "/out/x.gz");
}

TEST_F(ContainerFunctions, UnGzipReadsTheGzipTool) {
  const std::string plain = sample_text();
  const std::string gz = string_of(tool.gzip(bytes_of(plain)));
  // Only a final .gz in lower case is removed. So data.tar.gz loses one suffix and becomes
  // data.tar, while report.GZ and plain keep their names although their content is unpacked just
  // the same.
  struct Case {
    const char* name;
    const char* result;
  } cases[] = {{"report.pdf.gz", "report.pdf"},
               {"data.tar.gz", "data.tar"},
               {"report.GZ", "report.GZ"},
               {"plain", "plain"}};
  for (const auto& c : cases) {
    const auto r = vltest::call(VL_UnGzip, 261, {container({{"FNAM", c.name}, {"FILE", gz}})});
    EXPECT_EQ(r.code, 0) << c.name;
    EXPECT_EQ(r.file_name, c.result);
    EXPECT_EQ(stream_of(r, "FILE"), plain) << c.name;
  }
  // A zlib-framed stream decodes too.
  std::vector<char> framed(compressBound(plain.size()));
  // On entry size is the room in the buffer, which compressBound makes large enough for the worst
  // case; compress2 sets it to the bytes written. Without the resize below, the stream would carry
  // unused bytes at its end.
  uLongf size = framed.size();
  compress2(reinterpret_cast<Bytef*>(framed.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  framed.resize(size);
  const auto r = vltest::call(VL_UnGzip, 261, {container({{"FILE", string_of(framed)}}), "t.txt"});
  EXPECT_EQ(r.file_name, "t.txt");
  EXPECT_EQ(stream_of(r, "FILE"), plain);
}

TEST_F(ContainerFunctions, UnGzipOfTruncatedInputFails) {
  const std::string gz = gzip_of(sample_text());
  // Cutting 4 bytes damages only the 8-byte trailer that ends a gzip member, while cutting half
  // loses compressed data. Both must fail with zlib's Z_BUF_ERROR, and no partly unpacked stream
  // may come back.
  for (std::size_t cut : {std::size_t{4}, gz.size() / 2}) {
    const auto r = vltest::call(
        VL_UnGzip, 261, {container({{"FNAM", "t.gz"}, {"FILE", gz.substr(0, gz.size() - cut)}})});
    EXPECT_EQ(r.code, -1) << cut;
    EXPECT_EQ(r.last_error, Z_BUF_ERROR) << cut;
    EXPECT_EQ(stream_of(r, "FILE"), "") << cut;
  }
}

TEST_F(ContainerFunctions, GzipFunctionsWithoutBytes) {
  for (auto f : {VL_Gzip, VL_UnGzip}) {
    // A container with a name but no data stream is an error, whereas empty text below simply
    // gives an empty result with code 0.
    const auto name_only = vltest::call(f, 260, {container({{"FNAM", "a.gz"}})});
    EXPECT_EQ(name_only.code, -1);
    EXPECT_EQ(name_only.last_error, 10);
    EXPECT_EQ(name_only.native_type, 0);
    const auto empty = vltest::call(f, 260, {""});
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.native_type, 0);
  }
}

TEST_F(ContainerFunctions, ConvertContainer) {
  // The bytes are stored under the new type as they are, with no check that they form a JPEG. One
  // side alone makes no SIZE stream; the picture helper above passes both and gets one.
  const auto jpeg = vltest::call(
      VL_ConvertContainer, 700,
      {container({{"FNAM", "p.bin"}, {"FILE", "bytes"}}), "JPEG", vltest::number(100)});
  EXPECT_EQ(jpeg.code, 0);
  EXPECT_EQ(types_of(jpeg), (std::vector<std::string>{"FNAM", "JPEG"}));
  EXPECT_EQ(stream_of(jpeg, "JPEG"), "bytes");

  // With no type given the target is FILE, and a compressed source is unpacked on the way.
  const auto file = vltest::call(VL_ConvertContainer, 700,
                                 {container({{"FNAM", "p.bin"}, {"ZLIB", gzip_of("zipped")}})});
  EXPECT_EQ(types_of(file), (std::vector<std::string>{"FNAM", "FILE"}));
  EXPECT_EQ(stream_of(file, "FILE"), "zipped");

  // The opposite direction: asking for ZLIB compresses the bytes, and a value without a name
  // becomes untitled, as with VL_ContainerCompress.
  const auto zlib_unnamed =
      vltest::call(VL_ConvertContainer, 700, {container({{"FILE", "raw"}}), "ZLIB"});
  EXPECT_EQ(zlib_unnamed.code, 0);
  EXPECT_EQ(zlib_unnamed.file_name, "untitled");
  EXPECT_EQ(string_of(UncompressContainerStream(bytes_of(stream_of(zlib_unnamed, "ZLIB")))), "raw");

  // A type that is not four bytes long is refused here, whereas VL_ContainerGetType answers the
  // same JPG with an empty result and no error.
  const auto bad_type = vltest::call(VL_ConvertContainer, 700, {container({{"FILE", "f"}}), "JPG"});
  EXPECT_EQ(bad_type.code, -1);
  EXPECT_EQ(bad_type.last_error, -1);
  const auto text = vltest::call(VL_ConvertContainer, 700, {"abc"});
  EXPECT_EQ(text.code, -1);
  EXPECT_EQ(text.last_error, 413);
  EXPECT_EQ(text.native_type, 0);
}

// "SIZE" holds 16-bit sides: a larger side is refused, never stored wrapped.
TEST_F(ContainerFunctions, ConvertContainerRefusesSidesBeyondSixteenBits) {
  // Kept in 16 signed bits, 100000 would turn into 34464, 40000 into -25536 and -40000 into 25536,
  // which looks like a valid side. The last case, 32767, is the largest side that fits and must
  // pass.
  struct Case {
    double width, height;
    int last_error;
  } cases[] = {{100000, 10, EINVAL}, {10, 40000, EINVAL}, {-40000, 10, EINVAL}, {32767, 32767, 0}};
  for (const auto& c : cases) {
    const auto r = vltest::call(VL_ConvertContainer, 700,
                                {container({{"FNAM", "p.png"}, {"FILE", "bytes"}}), "PNGf",
                                 vltest::number(c.width), vltest::number(c.height)});
    EXPECT_EQ(r.last_error, c.last_error) << c.width << "x" << c.height;
    // Two sides of two bytes each; the assertion runs only for the accepted case, since a refused
    // call has no size to measure.
    if (c.last_error == 0) EXPECT_EQ(stream_of(r, "SIZE").size(), 4u);
  }
}

// Without a file name the bytes become text: bytes that no candidate encoding reads (not
// UTF-8, and a lone low surrogate in UTF-16) are an error, not empty text.
TEST_F(ContainerFunctions, UnnamedBytesThatAreNoTextFail) {
  // The length is given because the third byte is zero and would otherwise end the string. Read as
  // little-endian UTF-16 the units are DC41 and DC00, two low surrogates without a high one before
  // them; in UTF-8 the byte DC would need a continuation byte after it.
  const std::string bad("\x41\xdc\x00\xdc", 4);
  const auto converted = vltest::call(VL_ConvertContainer, 700, {container({{"FILE", bad}})});
  EXPECT_EQ(converted.code, -1);
  EXPECT_EQ(converted.last_error, 10100);
  // The same bytes inside a ZLIB stream must fail alike, so the error has to come from reading the
  // unpacked bytes as text.
  const auto uncompressed =
      vltest::call(VL_ContainerUncompress, 252, {container({{"ZLIB", gzip_of(bad)}})});
  EXPECT_EQ(uncompressed.code, -1);
  EXPECT_EQ(uncompressed.last_error, 10100);
  // The counterpart: readable bytes without a name do come back as text, so the failures above are
  // due to the bytes and not to the missing name.
  const auto text = vltest::call(VL_ConvertContainer, 700, {container({{"FILE", "abc"}})});
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.text, "abc");
}

}  // namespace
