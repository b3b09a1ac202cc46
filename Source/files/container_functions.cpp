#include "files/container_functions.h"

#include <string>
#include <vector>

#include "core/containers.h"
#include "core/encoding.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/quad_char.h"
#include "core/results.h"
#include "core/value_list.h"
#include "files/gzip_names.h"
#include "core/zlib_stream.h"

namespace {

const fmx::BinaryData& container_of(const fmx::DataVect& parameters) {
  return parameters.At(0).GetBinaryData();
}

// A name given as the second parameter, else the value's own file name.
std::string given_or_own_name(const fmx::DataVect& parameters) {
  std::string name = ParameterAsUTF8String(parameters, 1);
  return name.empty() ? ParameterFileName(parameters, 0) : name;
}

// The value's bytes through `recode` as a "FILE" container, named by the second parameter
// or else by `default_name` of the value's own name. No bytes: no result.
void store_recoded(const fmx::DataVect& parameters, std::vector<char> (*recode)(std::vector<char>),
                   std::string (*default_name)(const std::string&), fmx::Data& result) {
  // The bytes are moved into recode, so they can't be used after that call. default_name is
  // consulted only when no name was given.
  std::vector<char> bytes = ParameterAsVectorChar(parameters, 0);
  if (bytes.empty()) return;
  std::string name = ParameterAsUTF8String(parameters, 1);
  if (name.empty()) name = default_name(ParameterFileName(parameters, 0));
  SetResult(name, recode(std::move(bytes)), "FILE", result);
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_ContainerIsCompressed) {
  return run_external([&]() -> fmx::errcode {
    // A value of another type is answered with an error code, not with 0, so 0 means a container
    // without compressed data.
    if (parameters.At(0).GetNativeType() != fmx::Data::kDTBinary) return vl_code::kNotAContainer;
    SetResult(StreamIsCompressed(container_of(parameters)) ? 1.0 : 0.0, result);
    return 0;
  });
}

// Nothing is deflated here: the bytes go to SetResult with the type "ZLIB".
VL_EXTERNAL_FUNCTION(VL_ContainerCompress) {
  return run_external([&] {
    // gzip bytes are no text: without a name given the value's own name is kept.
    SetResult(given_or_own_name(parameters), ParameterAsVectorChar(parameters, 0), "ZLIB", result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ContainerUncompress) {
  return run_external([&] {
    const std::vector<char> bytes = ParameterAsVectorChar(parameters, 0);
    // The name comes from the second parameter alone; unlike in VL_ContainerCompress, the value's
    // own name is not a fallback.
    SetResult(ParameterAsUTF8String(parameters, 1), bytes, "FILE", result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ContainerListTypes) {
  return run_external([&] {
    const fmx::BinaryData& container = container_of(parameters);
    VLStringList types;
    const int32_t count = container.GetCount();
    // One entry per stream in index order, so a type that occurs twice is listed twice.
    for (int32_t i = 0; i < count; ++i)
      types.values.push_back(VLQuadChar(container, i).as_string());
    SetResult(types, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_ContainerGetType) {
  return run_external([&]() -> fmx::errcode {
    const fmx::BinaryData& container = container_of(parameters);
    const std::string type = ParameterAsUTF8String(parameters, 1);
    const int32_t index = IndexForStream(container, type, false);
    // A type the container doesn't hold is no error: the call succeeds with no result.
    if (index < 0) return 0;

    fmx::TextUniquePtr name_text;
    // Name and size are read for every type, but their status is returned only when "FNAM" or
    // "SIZE" itself was asked for. A container lacking either can still give its other streams.
    const fmx::errcode name_status = container.GetFNAMData(*name_text);
    int16_t width = 0, height = 0;
    const fmx::errcode size_status = container.GetSIZEData(width, height);
    const std::string name = TextAsUTF8String(*name_text);

    if (type == "SIZE") {
      // A picture 640 wide and 480 high gives 640, a carriage return, then 480.
      SetResult(std::to_string(width) + "\r" + std::to_string(height), result);
      return size_status;
    }
    if (type == "FNAM") {
      SetResult(name, result);
      return name_status;
    }
    if (type == "MAIN") {
      // "MAIN" is answered as bare bytes, without a name or type; the remaining types are wrapped
      // in a new container below.
      SetResult(DataAsVectorChar(container, index), result);
      return 0;
    }
    // The stored bytes as they are: a "ZLIB" stream is already compressed.
    SetStoredStreamResult(name.empty() ? type : name, DataAsVectorChar(container, index), type,
                          width, height, result);
    return 0;
  });
}

VL_EXTERNAL_FUNCTION(VL_Gzip) {
  return run_external(
      [&] { store_recoded(parameters, CompressContainerStream, gzip_file_name, result); });
}

VL_EXTERNAL_FUNCTION(VL_UnGzip) {
  return run_external(
      [&] { store_recoded(parameters, UncompressContainerStream, ungzip_file_name, result); });
}

namespace {

// A "SIZE" stream holds 16-bit sides: a larger number is refused, never stored wrapped.
int16_t picture_side(int64_t side) {
  // The check comes before the cast: 40000 would otherwise be stored as -25536. The default of -1
  // passes.
  if (side < INT16_MIN || side > INT16_MAX) throw VLPlugin_Exception(EINVAL);
  return static_cast<int16_t>(side);
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_ConvertContainer) {
  return run_external([&]() -> fmx::errcode {
    if (!BinaryDataAvailable(parameters, 0)) return vl_code::kNotAContainer;
    const std::vector<char> bytes = ParameterAsVectorChar(parameters, 0);
    const std::string type = ParameterAsUTF8String(parameters, 1, "FILE");
    // Both sides are checked before SetResult, so a refused number leaves no result behind.
    const auto width = picture_side(ParameterAsLong(parameters, 2, -1));
    const auto height = picture_side(ParameterAsLong(parameters, 3, -1));
    SetResult(ParameterFileName(parameters, 0), bytes, type, width, height, result);
    return 0;
  });
}
