/*
 * Carries text between the host's calls and files or containers, converting through the encoding
 * held in g_text_encoding. Reads and writes use that encoding as it stands when they are called,
 * so VL_SetTextEncoding has to run first to affect them. Writes convert the complete text before
 * any output is produced, while reads try cheaper whole-file routes before the general extraction.
 */
#include "files/text_file_functions.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/containers.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/thread_state.h"
#include "files/file_errors.h"
#include "files/file_reading.h"
#include "files/file_system.h"
#include "files/parameter_file_text.h"
#include "files/pattern_counter.h"
#include "files/single_byte_text.h"
#include "files/text_output.h"

namespace {

// Counts the lead byte and the continuation bytes (10xxxxxx) behind it: "é;" is C3 A9 3B and gives
// 2, empty text gives 0.
std::size_t first_character_length(const std::string& text) {
  std::size_t n = text.empty() ? 0 : 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Negative positions are raised to 0 before the cast; -1 would otherwise wrap to the largest
// unsigned value.
uint64_t position_parameter(const fmx::DataVect& parameters, uint32_t i) {
  return static_cast<uint64_t>(std::max<int64_t>(0, ParameterAsLong(parameters, i, 0)));
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_FileReadText) {
  return run_external([&] {
    auto from = position_parameter(parameters, 1);
    auto to = position_parameter(parameters, 2);
    auto delimiter = ParameterAsUTF8String(parameters, 3);
    // One character, which may take several bytes.
    delimiter.resize(first_character_length(delimiter));
    // The shortcuts hold only for a whole file named by path; a bound, a delimiter or container
    // data needs the general extraction further down.
    if (from == 0 && to == 0 && delimiter.empty() && !BinaryDataAvailable(parameters, 0)) {
      const auto path = ParameterAsPath(parameters, 0);
      // A whole file in a single-byte encoding goes straight to the host's UTF-16 units.
      std::optional<HostUnits> units;
      auto code = file_error_code([&] { units = ReadSingleByteFileAsUTF16(path); });
      if (code != 0) return code;
      // Empty units without an error mean this route did not apply, so the next one is tried.
      if (units) {
        SetResult(std::move(*units), result);
        return fmx::errcode{0};
      }
      // Valid UTF-8 goes to the host as it was read, checked once.
      if (NamesUTF8(g_text_encoding)) {
        FileBytes bytes;
        code = file_error_code([&] { bytes = ReadWholeFile(path); });
        // A failed read short-circuits with the result untouched; bytes that are not valid UTF-8
        // are left to DecodeFileText.
        if (code == 0 && !SetResultIfValidUTF8(bytes.data, bytes.size, result))
          SetResult(DecodeFileText(bytes.data.get(), bytes.size), result);
        return code;
      }
    }
    std::string text;
    auto code = file_error_code(
        [&] { text = ParameterPathOrContainerAsUTF8(parameters, 0, from, to, delimiter); });
    if (code == 0) SetResult(text, result);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_FileWriteText) {
  return run_external([&] {
    auto path = ParameterAsPath(parameters, 0);
    auto mode = parameters.Size() == 3 && ParameterAsBoolean(parameters, 2)
                    ? vl_files::kAppendMode
                    : vl_files::kTruncateMode;
    // Converted before the file is opened: text the encoding cannot hold fails the call and
    // leaves the file as it was.
    auto encoding = mode == vl_files::kAppendMode ? encoding_for_appending(path, g_text_encoding)
                                                  : g_text_encoding;
    auto bytes = EncodeTextFromUTF8(ParameterAsUTF8String(parameters, 1), encoding);
    auto code = write_to_file(path, bytes, mode);
    SetResult(static_cast<double>(code), result);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_WriteTextFileToContainer_Deprecated) {
  return run_external([&]() -> fmx::errcode {
    auto file_name = ParameterFileName(parameters, 0);
    if (file_name.empty()) return vl_code::kNoStream;
    std::string text;
    if (ParameterAsBoolean(parameters, 2, false) && BinaryDataAvailable(parameters, 0)) {
      // The container holds encoded bytes: decode them so nothing is encoded twice.
      auto existing = ParameterAsVectorChar(parameters, 0);
      text = DecodeFileText(existing.data(), existing.size());
    }
    // Old and new text are joined first and encoded in one conversion, so iconv adds no second
    // byte-order mark between them.
    text += ParameterAsUTF8String(parameters, 1);
    auto bytes = EncodeTextFromUTF8(text, g_text_encoding);
    // Empty output sets no result, yet the call still returns 0.
    if (!bytes.empty()) SetResult(file_name, bytes, "FILE", result);
    return 0;
  });
}

VL_EXTERNAL_FUNCTION(VL_FilePatternCount) {
  return run_external([&] {
    auto paths = ParameterAsStringValueList(parameters, 0, true, true);
    auto patterns = ParameterAsStringValueList(parameters, 1, true, true);
    if (patterns->empty()) {
      SetResult(std::string("0"), result);
      return fmx::errcode{0};
    }
    PatternCounter counter(patterns->values);
    fmx::errcode code = 0;
    // One file's text at a time: counts never span files, so nothing more need be kept.
    for (const auto& path : paths->values) {
      code = file_error_code([&] { counter.count_in(ReadFileAsUTF8(path)); });
      // The first file that fails ends the loop; the counts gathered up to then are still set
      // below, next to the error code.
      if (code != 0) break;
    }
    std::string lines;
    for (auto count : counter.counts()) {
      if (!lines.empty()) lines += '\r';  // a count is never empty text
      // Counts 3, 0 and 12 become "3", "0" and "12" parted by carriage returns, with none at the
      // end.
      lines += std::to_string(count);
    }
    SetResult(lines, result);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_SetTextEncoding) {
  return run_external([&] {
    auto name = ParameterAsUTF8String(parameters, 0);
    auto code = static_cast<fmx::errcode>(TestTextEncoding(name));
    // A name that fails the test leaves the earlier encoding in force.
    if (code == 0) g_text_encoding = name;
    SetResult(static_cast<double>(code), result);
    return code;
  });
}
