/*
 * Re-encodes a JPEG in place: the inherited bytes, width and height carry the picture from step to
 * step. Decoding first reads the header, which fixes the output size, colour space and
 * subsampling, then replaces the encoded bytes with raw pixels. Encoding reads those pixels with
 * the same size and format and replaces them with the new JPEG. Quality and scaling must therefore
 * be set before recompress runs. Failures throw VLPlugin_Exception with a number from vl_jpeg.
 */
#include "files/jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/errors.h"

namespace {

struct TurboJPEGDestroyer {
  void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
using TurboJPEGHandle = std::unique_ptr<void, TurboJPEGDestroyer>;

// The encoder allocates its output with TurboJPEG's own allocator, so tjFree has to release it,
// not delete or free.
struct TurboJPEGFree {
  void operator()(unsigned char* buffer) const noexcept { tjFree(buffer); }
};

TurboJPEGHandle start(tjhandle (*init)(), int failure) {
  TurboJPEGHandle handle(init());
  if (!handle) throw VLPlugin_Exception(failure);
  return handle;
}

// A computed side as an int: NaN and anything below 0 give 0, anything past the int's
// range its largest value (converting those would be undefined).
int32_t clamped_side(double side) {
  if (!(side > 0)) return 0;
  // The largest int32_t is exact in a double, so the cast below only sees values in range.
  if (side >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(side);
}

bool within_pixel_limit(uint64_t width, uint64_t height) {
  // Both sides come from 32-bit ints, so the 64-bit product cannot wrap.
  return width * height <= vl_jpeg::kPixelLimit;
}

}  // namespace

void VLJPEG::set_compression_level(int64_t quality) {
  quality_ = static_cast<int>(std::clamp<int64_t>(quality, 1, 100));
}

void VLJPEG::set_scaling(double scaling) {
  // NaN is handled apart because std::clamp would hand it back unchanged.
  scaling_ = std::isnan(scaling) ? 0.125 : std::clamp(scaling, 0.125, 2.0);
}

// Run once per picture: it changes width and height from the requested box to the final size, and
// a second run would apply the scaling again.
void VLJPEG::read_header() {
  const TurboJPEGHandle handle = start(tjInitDecompress, vl_jpeg::kNoDecompressor);
  if (bytes.empty()) throw VLPlugin_Exception(vl_jpeg::kNoBytes);
  if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                          &source_width_, &source_height_, &subsampling_, &colour_space_) != 0)
    throw VLPlugin_Exception(vl_jpeg::kNoHeader);
  adjust_dimensions(source_width_, source_height_);
}

void VLJPEG::adjust_dimensions(int32_t source_width, int32_t source_height) {
  const double w_source = source_width, h_source = source_height;
  if (width <= 0 && height <= 0) {
    width = source_width;
    height = source_height;
  } else if (width <= 0) {
    // The division is done in double. With a source of 800 x 600 and only a height of 150
    // requested, the width becomes 800 * (150 / 600) = 200.
    width = clamped_side(std::ceil(w_source * (height / h_source)));
  } else if (height <= 0) {
    height = clamped_side(std::ceil(h_source * (width / w_source)));
  }
  // 0 means no scaling was set; set_scaling itself never stores less than 0.125.
  if (scaling_ != 0) {
    width = clamped_side(std::ceil(width * scaling_));
    height = clamped_side(std::ceil(height * scaling_));
  }
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const int64_t n = factors[i].num, d = factors[i].denom;
    // Rounds up as TurboJPEG does for scaled sizes: 1001 at 1/2 gives (2 + 1001 - 1) / 2 = 501.
    const int64_t scaled_width = (d + source_width * n - 1) / d;
    const int64_t scaled_height = (d + source_height * n - 1) / d;
    // TurboJPEG lists its factors from largest to smallest, so the first fit is the largest. For
    // 800 x 600 in a 300 x 300 box, 1/2 gives 400 x 300 and is too wide; 3/8 gives 300 x 225 and
    // is taken. If none fits, the box stays as it is and tjDecompress2 refuses it.
    if (scaled_width <= width && scaled_height <= height) {
      width = static_cast<int32_t>(scaled_width);
      height = static_cast<int32_t>(scaled_height);
      return;
    }
  }
}

int VLJPEG::pixel_format() const {
  switch (colour_space_) {
    case TJCS_RGB: return TJPF_RGB;
    case TJCS_GRAY: return TJPF_RGBX;
    case TJCS_CMYK: return TJPF_BGRX;
    case TJCS_YCCK: return TJPF_XBGR;
    default: return TJPF_BGR;  // YCbCr
  }
}

void VLJPEG::decompress() {
  read_header();
  const TurboJPEGHandle handle = start(tjInitDecompress, vl_jpeg::kNoDecompressor);
  // Sizes are checked before anything is allocated: the header alone decides them.
  if (width <= 0 || height <= 0 || !within_pixel_limit(source_width_, source_height_) ||
      !within_pixel_limit(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    throw VLPlugin_Exception(vl_jpeg::kDecodeFailed);
  const int format = pixel_format();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                    static_cast<std::size_t>(tjPixelSize[format]));
  if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                    pixels.data(), width, 0, height, format, 0) != 0)
    throw VLPlugin_Exception(vl_jpeg::kDecodeFailed);
  // Replaced only after a successful decode; until then the encoded input is still in place.
  bytes = std::move(pixels);
}

// Needs decompress to have run, since bytes must hold packed pixels of width x height in the
// format pixel_format gives.
void VLJPEG::compress() {
  const TurboJPEGHandle handle = start(tjInitCompress, vl_jpeg::kNoCompressor);
  // No buffer offered: the encoder allocates one of the size it needs and hands it back.
  unsigned char* encoded = nullptr;
  unsigned long encoded_size = 0;
  const int status = tjCompress2(handle.get(), bytes.data(), width, 0, height, pixel_format(),
                                 &encoded, &encoded_size, subsampling_, quality_, 0);
  // Takes ownership before the status check, so the buffer is released on the throw below and also
  // if assign throws.
  const std::unique_ptr<unsigned char, TurboJPEGFree> owned(encoded);
  if (status != 0 || encoded == nullptr) throw VLPlugin_Exception(vl_jpeg::kEncodeFailed);
  bytes.assign(encoded, encoded + encoded_size);
}

void VLJPEG::recompress() {
  decompress();
  compress();
}
