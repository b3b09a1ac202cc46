// JPEG pictures re-encoded through TurboJPEG at a new quality and one of the sixteen sizes
// the decoder can scale to.
#pragma once

#include <cstdint>
#include <vector>

#include "core/image.h"

namespace vl_jpeg {
constexpr int kNoHeader = 15000;       // the bytes are no readable JPEG
constexpr int kNoDecompressor = 15001;
constexpr int kDecodeFailed = 15002;   // also a box below one eighth, CMYK and YCCK, too many pixels
constexpr int kEncodeFailed = 15003;
constexpr int kNoCompressor = 15004;
constexpr int kNoBytes = 102;
// The most pixels a source or an output may hold (1 GiB of four-byte pixels): a tiny file
// can claim any size in its header.
constexpr uint64_t kPixelLimit = uint64_t{1} << 28;
}  // namespace vl_jpeg

class VLJPEG : public VLImage {
 public:
  // Width and height are the requested output size; 0 or below: not requested.
  VLJPEG(std::vector<unsigned char> bytes, int32_t width, int32_t height)
      : VLImage(std::move(bytes), width, height) {}
  std::string get_type() const override { return "JPEG"; }

  // Quality, clamped to 1 .. 100.
  void set_compression_level(int64_t quality);
  // Scaling, clamped to 0.125 .. 2.
  void set_scaling(double scaling);

  void read_header();
  // Fixes the output size: the requested box (a missing side from the aspect ratio, both
  // missing: the source size) times the scaling, then the largest of TurboJPEG's scaled
  // sizes of the source that fits in it.
  void adjust_dimensions(int32_t source_width, int32_t source_height);
  void decompress();
  void compress();
  void recompress();

  int quality() const noexcept { return quality_; }
  double scaling() const noexcept { return scaling_; }

 private:
  int pixel_format() const;

  int source_width_ = 0;
  int source_height_ = 0;
  double scaling_ = 0;
  int colour_space_ = 0;
  int quality_ = 75;
  int subsampling_ = 0;
};
