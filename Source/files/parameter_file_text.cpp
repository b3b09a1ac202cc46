/*
 * Picks the source of a text parameter and the way to cut an extract from it. Container data is
 * handled in memory unless a delimiter is given; then it passes through a temporary file, so that
 * the same reader serves both sources. Anything that is not binary data is taken as a path.
 */
#include "files/parameter_file_text.h"

#include "core/containers.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/parameters.h"
#include "core/thread_state.h"
#include "files/file_reading.h"
#include "files/file_system.h"
#include "files/temporary_file.h"

namespace {

std::string container_text(const fmx::DataVect& parameters, uint32_t i, uint64_t from,
                           uint64_t to, const std::string& delimiter) {
  auto bytes = ParameterAsVectorChar(parameters, i);
  if (!delimiter.empty()) {
    // For a container, a delimiter without bounds selects nothing, and no temporary file is
    // written.
    if (from == 0 && to == 0) return {};
    // The extract is searched as a file of the selected encoding would be.
    auto encoded = ConvertTextEncoding(bytes.data(), bytes.size(), g_text_encoding, "UTF-8");
    TemporaryFile temp;
    if (auto code = temp.write(encoded); code != 0) throw VLPlugin_Exception(code);
    std::string extract;
    ReadFileAsUTF8Extract(temp.path(), from, to, vl_files::kExtractChunkSize, delimiter,
                          extract);
    return extract;
  }
  if (from > 0 || to > 0) {
    uint64_t offset = 0, length = 0;
    // Offset and length count bytes here, and a range that selects nothing gives empty text.
    if (!DetermineOffsetAndDepth(bytes.size(), from, to, offset, length)) return {};
    return std::string(bytes.data() + offset, length);
  }
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string ParameterPathOrContainerAsUTF8(const fmx::DataVect& parameters, uint32_t i,
                                           uint64_t from, uint64_t to,
                                           const std::string& delimiter) {
  if (BinaryDataAvailable(parameters, i)) return container_text(parameters, i, from, to, delimiter);
  auto path = ParameterAsPath(parameters, i);
  std::string text;
  // The delimiter is tested first because it decides what from and to mean to the reader; without
  // one, either bound alone is enough for an extract.
  if (!delimiter.empty())
    ReadFileAsUTF8Extract(path, from, to, vl_files::kExtractChunkSize, delimiter, text);
  else if (from > 0 || to > 0)
    ReadFileAsUTF8Extract(path, from, to, text);
  else
    text = ReadFileAsUTF8(path);
  return text;
}
