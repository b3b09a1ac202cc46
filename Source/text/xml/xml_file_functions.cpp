/*
 * Entry points that turn the caller's parameters into paths or text, run one file tool and hand
 * back its outcome. Stripping nodes and splitting give their code twice, as the numeric result and
 * as the return value. The UTF-16 function passes file errors to record_error and returns 0 for
 * them.
 */
#include "text/xml/xml_file_functions.h"

#include <cctype>

#include "core/parameters.h"
#include "core/record_error.h"
#include "core/results.h"
#include "files/file_errors.h"
#include "text/xml/utf16_strip.h"
#include "text/xml/xml_call.h"
#include "text/xml/xml_file_tools.h"
#include "text/xml/xml_reader.h"

namespace {

// The first character that is not white space decides: "  <a/>" is text and "/tmp/a.xml" is not.
// Empty or blank text gives false too, so VL_XMLParse takes it as a path.
bool looks_like_xml(const std::string& text) {
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) return c == '<';
  return false;
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_XMLParse) {
  return run_xml_external([&] {
    with_reader_codes([&] {
      const std::string text = ParameterAsUTF8String(parameters, 0);
      if (looks_like_xml(text)) {
        SetResult(VLXMLTextReader(text, VLXMLTextReader::FromText{}).parse(), result);
      } else {
        SetResult(VLXMLTextReader(ParameterAsPath(parameters, 0)).parse(), result);
      }
    });
  });
}

VL_EXTERNAL_FUNCTION(VL_XMLStripNodes) {
  return run_xml_external([&]() -> fmx::errcode {
    const int32_t code =
        StripXMLNodes(ParameterAsPath(parameters, 0), ParameterAsPath(parameters, 1),
                      SplitElementNames(ParameterAsUTF8String(parameters, 2)));
    SetResult(static_cast<double>(code), result);
    return static_cast<fmx::errcode>(code);
  });
}

VL_EXTERNAL_FUNCTION(VL_SplitVLFileNodes) {
  return run_xml_external([&]() -> fmx::errcode {
    const int32_t code = SplitVLXMLFiles(ParameterAsPath(parameters, 0));
    SetResult(static_cast<double>(code), result);
    return static_cast<fmx::errcode>(code);
  });
}

VL_EXTERNAL_FUNCTION(VL_StripInvalidUTF16CharactersFromXMLFile) {
  return run_xml_external([&]() -> fmx::errcode {
    const auto input = ParameterAsPath(parameters, 0);
    // With one parameter the file is rewritten in place.
    const auto output = parameters.Size() > 1 ? ParameterAsPath(parameters, 1) : input;
    UTF16StripResult stripped;
    const fmx::errcode file_code =
        file_error_code([&] { stripped = StripInvalidUTF16Characters(input, output); });
    if (file_code != 0) {
      record_error(file_code);  // no result
      return 0;
    }
    // Bytes, not characters: three units removed give 6. The count is set even when the sizes do
    // not add up and the code is 10000.
    SetResult(static_cast<double>(stripped.removed), result);
    return stripped.sizes_add_up ? 0 : vl_utf16::kSizesDoNotAddUp;
  });
}
