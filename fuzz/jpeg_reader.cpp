// Re-encodes mutated JPEG files with VL_JPEGRecompress at a scale and quality taken from the
// first two bytes: no crash, and an answer that is a JPEG container or a failure.
//
// Pictures whose header claims more than 2^22 pixels are skipped: the plug-in decodes up to
// 2^28 (a few seconds for a file that claims it, under the sanitizers), and the unit tests
// cover the refusal above that.
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/jpeg_functions.h"
#include "support/plugin_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3 || size > (1 << 18)) return 0;  // no picture bytes: no result by design
  static vltest::PluginSession session;
  static tjhandle header_reader = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colour_space = 0;
  if (tjDecompressHeader3(header_reader, data + 2, static_cast<unsigned long>(size - 2), &width, &height,
                          &subsampling, &colour_space) == 0 &&
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > (uint64_t{1} << 22))
    return 0;
  const double scale = data[0] / 100.0;  // 0 (none) .. 2.55 (clamped to 2)
  const double quality = data[1];
  const std::string picture(reinterpret_cast<const char*>(data) + 2, size - 2);
  const auto r = vltest::call(VL_JPEGRecompress, 271,
                              {vltest::container({{"FNAM", "f.jpg"}, {"JPEG", picture}}),
                               vltest::number(quality), vltest::number(scale)});
  if (r.code == 0 && (r.streams.empty() || r.streams.back().type != "JPEG")) std::abort();
  if (r.code != 0 && !r.streams.empty()) std::abort();
  return 0;
}
