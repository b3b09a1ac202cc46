/*
 * Feeds generated pictures through the JPEG recompression call and has separate tools judge the
 * result. A picture goes from ppm() through cjpeg into a container, then through the plug-in; the
 * "JPEG" stream that comes back is decoded by djpeg, and the "SIZE" text is read with a second
 * plug-in call. Some cases use the turbojpeg library directly, for what those tools do not show or
 * make here. The last test works on VLJPEG itself, without a plug-in session.
 */
#include "files/jpeg_functions.h"

#include <turbojpeg.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <sstream>

#include "core/containers.h"
#include "core/errors.h"
#include "files/container_functions.h"
#include "files/jpeg.h"
#include "peer_tools.h"
#include "plugin_fixture.h"

namespace fs = boost::filesystem;
using vltest::call;
using vltest::number;

namespace {

// A picture of the size with a gradient in it, as a binary PPM.
std::string ppm(int width, int height) {
  // In this format a single whitespace byte ends the header, and the pixels follow as three raw
  // bytes each.
  std::string s = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Scaled to stay below 255: with a width of 1000, x = 500 gives 127 and x = 999 gives 254.
      s += static_cast<char>(x * 255 / width);
      s += static_cast<char>(y * 255 / height);
      s += static_cast<char>((x + y) % 256);
    }
  return s;
}

// What djpeg makes of the bytes: the PNM header's kind ("P6" colour, "P5" gray) and size.
struct Decoded {
  std::string kind;
  int width = 0, height = 0;
  bool operator==(const Decoded&) const = default;
};
// Lets a failed EXPECT_EQ print "P6 300x200" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Decoded& d) {
  return os << d.kind << " " << d.width << "x" << d.height;
}

}  // namespace

class JPEGRecompress : public PluginFiles {
 protected:
  // A JPEG made by cjpeg from a generated picture, with cjpeg's extra options.
  std::string jpeg(int width, int height, const std::vector<std::string>& options = {}) {
    // Each call overwrites the same source file, so callers keep the returned bytes and not a
    // path.
    const auto source = t.write("source.ppm", ppm(width, height));
    std::vector<std::string> argv = {"cjpeg", "-quality", "90"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(source.string());
    auto made = peer::tool(argv);
    EXPECT_EQ(made.status, 0) << made.err;
    return made.out;
  }

  Decoded djpeg(const std::string& bytes) {
    const auto file = t.write("result.jpg", bytes);
    auto decoded = peer::tool({"djpeg", file.string()});
    Decoded d;
    // If djpeg writes nothing, the kind stays empty and the sides zero, which matches none of the
    // expected values.
    std::istringstream(decoded.out) >> d.kind >> d.width >> d.height;
    return d;
  }

  static vltest::Arg box(const std::string& bytes) {
    return vltest::container({{"FNAM", "photo.jpg"}, {"JPEG", bytes}});
  }

  static std::string picture_of(const vltest::Result& r) {
    for (const auto& s : r.streams)
      if (s.type == "JPEG") return s.bytes;
    return {};
  }

  // Packs the result's streams into a container again and asks for "SIZE", which reads as width,
  // carriage return, height.
  static std::string size_of(const vltest::Result& r) {
    return call(VL_ContainerGetType, 254, {vltest::container(r.streams), "SIZE"}).text;
  }
};

TEST_F(JPEGRecompress, OutputSizesAreTheLargestScaledSizeInTheBox) {
  const std::string wide = jpeg(1000, 600);
  const std::string photo = jpeg(1200, 800);
  // Scaling goes in eighths, from 1/8 up to 2. A box of 350 by 350 around 1200 by 800 allows at
  // most 350/1200 = 0.29, so 2/8 is taken and gives 300 by 200; 3/8 would already be 450 wide. The
  // sources are held by reference, so `wide` and `photo` must outlive the table.
  struct Case {
    const char* what;
    const std::string& source;
    int16_t function;
    std::vector<vltest::Arg> options;
    int width, height;
  } cases[] = {
      {"no options", wide, 271, {}, 1000, 600},
      {"scale 0.5", wide, 271, {number(75), number(0.5)}, 500, 300},
      {"scale 0.01: one eighth", wide, 271, {number(75), number(0.01)}, 125, 75},
      {"scale 5: twice", wide, 271, {number(75), number(5)}, 2000, 1200},
      {"width only", photo, 270, {number(75), number(300)}, 300, 200},
      {"height only", photo, 270, {number(75), number(0), number(200)}, 300, 200},
      {"box 350 by 350", photo, 270, {number(75), number(350), number(350)}, 300, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<vltest::Arg> args = {box(c.source)};
    for (const auto& o : c.options) args.push_back(o);
    auto r = call(VL_JPEGRecompress, c.function, args);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.file_name, "photo.jpg");
    EXPECT_EQ(djpeg(picture_of(r)), (Decoded{"P6", c.width, c.height}));
    EXPECT_EQ(size_of(r), std::to_string(c.width) + "\r" + std::to_string(c.height));
  }
  // Even one eighth of this picture is 150 by 100, too wide for the box, so the call fails and
  // returns no streams.
  auto too_small = call(VL_JPEGRecompress, 270, {box(photo), number(75), number(100), number(100)});
  EXPECT_FAILS_WITH(too_small, vl_jpeg::kDecodeFailed);
  EXPECT_TRUE(too_small.streams.empty());
}

TEST_F(JPEGRecompress, QualityIsClampedAndSubsamplingAndGrayAreKept) {
  // "1x1" keeps colour at full resolution, which is the 4:4:4 looked for below.
  const std::string source = jpeg(320, 240, {"-sample", "1x1"});
  auto at = [&](double quality) {
    return picture_of(call(VL_JPEGRecompress, 271, {box(source), number(quality)}));
  };
  EXPECT_EQ(at(0), at(1));
  EXPECT_EQ(at(250), at(100));
  // Guards the two checks above, which would also pass if the quality were ignored.
  EXPECT_LT(at(1).size(), at(100).size());

  // djpeg's output does not tell the subsampling, so the header of the new JPEG is read with the
  // library.
  tjhandle handle = tjInitDecompress();
  int w = 0, h = 0, subsampling = -1, colour_space = -1;
  const std::string out = at(75);
  ASSERT_EQ(tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(out.data()),
                                out.size(), &w, &h, &subsampling, &colour_space), 0);
  EXPECT_EQ(subsampling, TJSAMP_444);

  const std::string gray = jpeg(64, 48, {"-grayscale"});
  auto g = call(VL_JPEGRecompress, 271, {box(gray)});
  EXPECT_EQ(djpeg(picture_of(g)), (Decoded{"P5", 64, 48}));

  // A tiny picture: the new JPEG is larger than its pixels, and whole.
  auto tiny = call(VL_JPEGRecompress, 271, {box(jpeg(8, 8))});
  EXPECT_EQ(djpeg(picture_of(tiny)), (Decoded{"P6", 8, 8}));
  // Without a file name the picture is still a container.
  auto unnamed = call(VL_JPEGRecompress, 271, {vltest::container({{"JPEG", jpeg(16, 16)}})});
  EXPECT_EQ(unnamed.code, 0);
  EXPECT_EQ(unnamed.file_name, kUnnamedContainerFile);

  // CMYK cannot be decoded into the working pixel formats.
  std::vector<unsigned char> cmyk(16 * 16 * 4, 0x80);
  // A null pointer makes tjCompress2 allocate the output itself. The bytes are copied into a
  // string before tjFree releases them.
  unsigned char* encoded = nullptr;
  unsigned long encoded_size = 0;
  tjhandle compressor = tjInitCompress();
  ASSERT_EQ(tjCompress2(compressor, cmyk.data(), 16, 0, 16, TJPF_CMYK, &encoded, &encoded_size,
                        TJSAMP_444, 90, 0), 0);
  const std::string cmyk_jpeg(reinterpret_cast<char*>(encoded), encoded_size);
  tjFree(encoded);
  tjDestroy(compressor);
  tjDestroy(handle);
  EXPECT_FAILS_WITH(call(VL_JPEGRecompress, 271, {box(cmyk_jpeg)}), vl_jpeg::kDecodeFailed);
}

TEST_F(JPEGRecompress, BadBytesAndOversizedPicturesAreRefused) {
  EXPECT_FAILS_WITH(call(VL_JPEGRecompress, 271, {box("no picture at all")}), vl_jpeg::kNoHeader);
  EXPECT_FAILS_WITH(call(VL_JPEGRecompress, 271, {"text"}), vl_jpeg::kNoHeader);
  // A container without a "JPEG" stream gets a different error from one whose bytes are no
  // picture.
  auto none = call(VL_JPEGRecompress, 271, {vltest::container({{"FNAM", "empty.jpg"}})});
  EXPECT_FAILS_WITH(none, vl_code::kNoStream);

  // A small file whose header claims 60000 by 60000: refused before any buffer is made.
  std::string huge = jpeg(16, 16);
  // FF C0 starts the baseline frame header. After the marker come two length bytes and one
  // precision byte, so the height is at offset 5 and the width at 7, high byte first: 60000 is
  // written as EA 60.
  const auto sof = huge.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  for (int i : {5, 7}) {
    huge[sof + i] = static_cast<char>(60000 >> 8);
    huge[sof + i + 1] = static_cast<char>(60000 & 0xff);
  }
  // The time limit is loose on purpose: it tells a refusal from an attempt to decode 3.6 billion
  // pixels.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FAILS_WITH(call(VL_JPEGRecompress, 271, {box(huge)}), vl_jpeg::kDecodeFailed);
  // Even when the box asks for a small picture: the source holds too many pixels.
  EXPECT_FAILS_WITH(call(VL_JPEGRecompress, 271, {box(huge), number(75), number(0.125)}),
                    vl_jpeg::kDecodeFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  // Twice 20000 is a side "SIZE" cannot hold.
  auto wide = call(VL_JPEGRecompress, 271, {box(jpeg(20000, 8)), number(75), number(2)});
  EXPECT_FAILS_WITH(wide, EOVERFLOW);
  EXPECT_TRUE(wide.streams.empty());
}

TEST(JPEGDimensions, ComputedSidesAreClampedBeforeConversion) {
  // The ratio 65000:1 applied to this height bound gives a width near 1.4e14. The scale of 2 then
  // sets the result: 130000 by 2.
  VLJPEG picture({}, 0, std::numeric_limits<int32_t>::max());
  picture.set_scaling(2);
  picture.adjust_dimensions(65000, 1);  // the width from the ratio: far beyond an int
  EXPECT_EQ(picture.width, 130000);
  EXPECT_EQ(picture.height, 2);
  VLJPEG clamped({}, -1, -1);
  clamped.set_scaling(1e300);
  EXPECT_EQ(clamped.scaling(), 2.0);
  clamped.set_compression_level(-5);
  EXPECT_EQ(clamped.quality(), 1);
}
