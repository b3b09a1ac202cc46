// Random texts to VL_XMLParse, as XML text and as the content of a file it is given the
// path of: no crash, no leak, no hang; a well-formed verdict is empty text, any other an
// answer of error lines that each name the document.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/plugin_call.h"
#include "text/xml/xml_file_functions.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

const std::string& scratch_file() {
  static const std::string path = "/tmp/vl-fuzz-xml-parse-" + std::to_string(::getpid()) + ".xml";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static vltest::PluginSession session;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::ofstream(scratch_file(), std::ios::binary | std::ios::trunc) << text;
    const auto r = vltest::call(VL_XMLParse, 211, {vltest::text(scratch_file())});
    require(r.code == 0 || r.last_error != 0);
    require(r.text.empty() || r.text.rfind(scratch_file(), 0) == 0);
  } else {
    const auto r = vltest::call(VL_XMLParse, 211, {vltest::text("<" + text)});
    require(r.code == 0 || r.last_error != 0);
    require(r.text.empty() || r.text.rfind("XML at line ", 0) == 0 || r.text.rfind("file:", 0) == 0 ||
            r.text.find(" at line ") != std::string::npos);
  }
  return 0;
}
