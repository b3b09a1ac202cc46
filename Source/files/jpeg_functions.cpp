/*
 * Connects the host's parameters to VLJPEG: one function serves two ids, which differ only in how
 * the output size is given.
 */
#include "files/jpeg_functions.h"

#include "core/containers.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "files/jpeg.h"

namespace {
constexpr int16_t kFitIntoBox = 270;
}

VL_EXTERNAL_FUNCTION(VL_JPEGRecompress) {
  return run_external([&] {
    std::vector<unsigned char> bytes = ParameterAsVectorUnsignedChar(parameters, 0);
    // An empty container ends the call without a result or an error.
    if (bytes.empty()) return;
    VLJPEG picture(std::move(bytes), -1, -1);
    picture.set_compression_level(ParameterAsLong(parameters, 1, 75));
    if (function_id == kFitIntoBox) {
      picture.width = static_cast<int32_t>(ParameterAsLong(parameters, 2, 0));
      picture.height = static_cast<int32_t>(ParameterAsLong(parameters, 3, 0));
    } else {
      const double scale = ParameterAsDouble(parameters, 2, 0);
      // A missing or zero factor must skip set_scaling, which would clamp 0 to 0.125 and shrink
      // the picture.
      if (scale != 0) picture.set_scaling(scale);
    }
    picture.recompress();
    SetResult(ParameterFileName(parameters, 0), picture, result);
  });
}
