/*
 * Builds host results from bytes and reads parameters back as bytes, a parameter being either a
 * container or a text. On the way out most overloads converge on store_result, which picks text or
 * container, and store_container, which assembles the streams; paths that go to store_container
 * directly spare a copy. On the way in PreferredContainerType picks the stream, whose bytes are
 * then read whole or, through ParameterBytesReader, in pieces. A host code that fails check()
 * raises, while a container with no usable stream just records an error.
 */
#include "core/containers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/host_bridge.h"
#include "core/host_length.h"
#include "core/parameters.h"
#include "core/quad_char.h"
#include "core/record_error.h"
#include "core/results.h"
#include "core/thread_state.h"
#include "core/image.h"
#include "core/zlib_stream.h"

namespace {

// A host call that answers a non-zero code has not done its work.
void check(fmx::errcode code) {
  if (code != 0) throw VLPlugin_Exception(code);
}

// `added` runs once the host holds its copy of the bytes, before the result takes its own.
void store_container(const std::string& file_name, const char* bytes, std::size_t size,
                     const VLQuadChar& type, int16_t width, int16_t height, fmx::Data& result,
                     const std::function<void()>& added = nullptr) {
  fmx::BinaryDataUniquePtr data;
  check(data->AddFNAMData(*make_text(file_name)));
  // Either side being -1 is enough to leave "SIZE" out: 100 by -1 stores none.
  if (type.is_image() && width != -1 && height != -1) check(data->AddSIZEData(width, height));
  static const char kNoBytes = 0;
  // An empty vector's data() may be null, so a zero-length stream is added with a pointer to a
  // real byte.
  check(data->Add(type.code(), host_length(size), size == 0 ? &kNoBytes : bytes));
  // From here on `bytes` may be gone: the callback can free them, so nothing below may read them.
  if (added) added();
  result.SetBinaryData(*data, true);
}

void store_result(const std::string& file_name, const std::vector<char>& bytes,
                  const std::string& type_name, int16_t width, int16_t height, bool compress_zlib,
                  fmx::Data& result) {
  const VLQuadChar type(type_name);
  const bool zlib = type.is_zlib();
  if (file_name.empty() && !zlib) {
    // Bytes that no candidate encoding reads are no text: an error, not empty text.
    const auto text = TryConvertTextToUTF8(bytes.data(), bytes.size(), g_text_encoding);
    if (!text) throw VLPlugin_Exception(vl_code::kInvalidUTF8);
    SetResult(std::vector<char>(text->begin(), text->end()), result);
    return;
  }
  // The two branches differ in type, so this is a new string whose life the reference extends to
  // the end of the function.
  const std::string& name = file_name.empty() ? kUnnamedContainerFile : file_name;
  if (zlib && compress_zlib && !bytes.empty()) {
    const std::vector<char> compressed = CompressContainerStream(bytes);
    store_container(name, compressed.data(), compressed.size(), type, width, height, result);
  } else {
    store_container(name, bytes.data(), bytes.size(), type, width, height, result);
  }
}

std::vector<char> signed_bytes(const std::vector<unsigned char>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A stream's bytes read by the host straight into a vector of either byte type.
template <class Byte>
std::vector<Byte> stream_bytes(const fmx::BinaryData& container, int32_t index) {
  std::vector<Byte> bytes(container.GetSize(index));
  if (!bytes.empty()) {
    check(container.GetData(index, 0, static_cast<uint32_t>(bytes.size()),
                            reinterpret_cast<char*>(bytes.data())));
  }
  return bytes;
}

// A missing position and a container without a usable stream both give an empty vector, but only
// the latter records an error.
template <class Byte>
std::vector<Byte> parameter_bytes(const fmx::DataVect& parameters, uint32_t i) {
  if (i >= parameters.Size()) return {};
  const fmx::BinaryData& container = parameters.At(i).GetBinaryData();
  if (container.GetCount() == 0) {
    const std::string text = ParameterAsUTF8String(parameters, i);
    return {text.begin(), text.end()};
  }
  const int32_t index = PreferredContainerType(container);
  if (index < 0) {
    record_error(vl_code::kNoStream);
    return {};
  }
  if (StreamIsCompressed(container)) {
    std::vector<char> inflated = UncompressContainerStream(stream_bytes<char>(container, index));
    if constexpr (std::is_same_v<Byte, char>) {
      return inflated;
    } else {
      return {inflated.begin(), inflated.end()};
    }
  }
  return stream_bytes<Byte>(container, index);
}

}  // namespace

void SetResult(const std::string& file_name, const std::vector<char>& bytes,
               const std::string& type, int16_t width, int16_t height, fmx::Data& result) {
  store_result(file_name, bytes, type, width, height, true, result);
}

// Width and height are 0, not -1, so a picture type stored this way carries a "SIZE" of 0 by 0.
void SetResult(const std::string& file_name, const std::vector<char>& bytes,
               const std::string& type, fmx::Data& result) {
  SetResult(file_name, bytes, type, 0, 0, result);
}

void SetResult(const std::string& file_name, const std::vector<unsigned char>& bytes,
               const std::string& type, fmx::Data& result) {
  const VLQuadChar quad(type);
  // A plain container takes the bytes as they are, without a signed copy.
  if (!file_name.empty() && !quad.is_zlib()) {
    store_container(file_name, reinterpret_cast<const char*>(bytes.data()), bytes.size(), quad, 0,
                    0, result);
    return;
  }
  SetResult(file_name, signed_bytes(bytes), type, 0, 0, result);
}

void SetResult(const std::string& file_name, const std::vector<char>& bytes, fmx::Data& result) {
  SetResult(file_name, bytes, "FILE", 0, 0, result);
}

void SetResult(const std::string& file_name, const std::vector<unsigned char>& bytes,
               fmx::Data& result) {
  SetResult(file_name, bytes, "FILE", result);
}

void SetResult(const std::string& file_name, const VLImage& image, fmx::Data& result) {
  constexpr int32_t kLargestSide = INT16_MAX;
  // Must come before the casts below: 40000 cut to 16 bits would become -25536, and 65535 would
  // become -1, which store_container takes as no size at all.
  if (image.width > kLargestSide || image.height > kLargestSide) throw VLPlugin_Exception(EOVERFLOW);
  // An empty name would send the picture's bytes down the text path of store_result, hence the
  // default name.
  SetResult(file_name.empty() ? kUnnamedContainerFile : file_name, signed_bytes(image.bytes),
            image.get_type(), static_cast<int16_t>(image.width), static_cast<int16_t>(image.height),
            result);
}

void SetStoredStreamResult(const std::string& file_name, const std::vector<char>& bytes,
                           const std::string& type, int16_t width, int16_t height,
                           fmx::Data& result) {
  store_result(file_name, bytes, type, width, height, false, result);
}

void SetFileResultReleasing(const std::string& file_name, std::vector<unsigned char>&& bytes,
                            fmx::Data& result) {
  if (file_name.empty()) {
    SetResult(file_name, bytes, "FILE", result);
    return;
  }
  // The swap frees the memory, which clear() would keep as capacity. store_container runs it
  // between the host's Add and SetBinaryData, so the caller finds `bytes` empty after a successful
  // call; if adding the stream raises, they are left intact.
  store_container(file_name, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                  VLQuadChar("FILE"), 0, 0, result,
                  [&] { std::vector<unsigned char>().swap(bytes); });
}

// Classifies the parameter without reading stream content. The reader keeps a reference to the
// parameters and a pointer to the container, so both must outlive it.
ParameterBytesReader::ParameterBytesReader(const fmx::DataVect& parameters, uint32_t i)
    : parameters_(parameters), i_(i) {
  if (i >= parameters.Size()) {
    known_size_ = 0;
    return;
  }
  const fmx::BinaryData& container = parameters.At(i).GetBinaryData();
  if (container.GetCount() == 0) return;  // a text: its size is known once it is read
  container_ = &container;
  index_ = PreferredContainerType(container);
  if (index_ < 0) {
    known_size_ = 0;
    return;
  }
  compressed_ = StreamIsCompressed(container);
  if (!compressed_) known_size_ = container.GetSize(index_);
}

// Piece and inflater are locals, so each call starts again at the first byte. A missing parameter,
// an empty text or an empty stored stream answers true without a call to the sink.
bool ParameterBytesReader::read(const Sink& sink) const {
  if (i_ >= parameters_.Size()) return true;
  if (container_ == nullptr) {
    const std::string text = ParameterAsUTF8String(parameters_, i_);
    if (!text.empty()) sink(text.data(), text.size());
    return true;
  }
  if (index_ < 0) {
    record_error(vl_code::kNoStream);
    return false;
  }
  // Pieces small enough to stay in the caches between the host's copy and their use.
  constexpr uint32_t kPiece = 1u << 20;
  const uint32_t size = container_->GetSize(index_);
  std::vector<char> piece(std::min(size, kPiece));
  std::optional<ContainerStreamInflater> inflater;
  if (compressed_) inflater.emplace(sink);
  for (uint32_t offset = 0; offset < size;) {
    // A stream of 2.5 MiB is read as 1048576, 1048576 and 524288 bytes; the last piece is cut to
    // what is left.
    const uint32_t amount = std::min(size - offset, kPiece);
    check(container_->GetData(index_, offset, amount, piece.data()));
    offset += amount;
    if (!inflater) {
      sink(piece.data(), amount);
    } else if (!inflater->feed(piece.data(), amount)) {
      return false;
    }
  }
  // Feeding every piece without a failure is not yet success: finish() has the last word on a
  // compressed stream, even an empty one for which the loop never ran.
  return !inflater || inflater->finish();
}

bool BinaryDataAvailable(const fmx::DataVect& parameters, uint32_t i) {
  return i < parameters.Size() && parameters.At(i).GetBinaryData().GetCount() > 0;
}

std::vector<char> ParameterAsVectorChar(const fmx::DataVect& parameters, uint32_t i) {
  return parameter_bytes<char>(parameters, i);
}

std::vector<unsigned char> ParameterAsVectorUnsignedChar(const fmx::DataVect& parameters,
                                                         uint32_t i) {
  return parameter_bytes<unsigned char>(parameters, i);
}

std::string ParameterFileName(const fmx::DataVect& parameters, uint32_t i) {
  if (i >= parameters.Size()) return {};
  if (!BinaryDataAvailable(parameters, i))
    return boost::filesystem::path(ParameterAsUTF8String(parameters, i)).filename().string();
  fmx::TextUniquePtr name;
  if (parameters.At(i).GetBinaryData().GetFNAMData(*name) != 0) return {};
  std::string utf8 = TextAsUTF8String(*name);
  // Only the first colon splits: "image:a:b.png" gives "a:b.png", and a name without a colon stays
  // whole.
  const auto colon = utf8.find(':');
  if (colon != std::string::npos) utf8.erase(0, colon + 1);
  return utf8;
}

int32_t IndexForStream(const fmx::BinaryData& container, const std::string& type,
                       bool follow_main) {
  int32_t index;
  try {
    index = container.GetIndex(VLQuadChar(type).code());
  } catch (const std::out_of_range&) {
    return -1;
  }
  if (index < 0 || !follow_main || type != "MAIN") return index;

  char named[4];
  check(container.GetData(index, 0, sizeof named, named));
  // The name ends at a zero byte: 'A', 'B', 0, 0 gives "AB", which is too short for a type and so
  // answers -1 in the next call.
  const std::string named_type(named, strnlen(named, sizeof named));
  // "MAIN" naming itself would be followed without end.
  if (named_type == "MAIN") return -1;
  return IndexForStream(container, named_type, true);
}

int32_t PreferredContainerType(const fmx::BinaryData& container) {
  int32_t index = IndexForStream(container, "MAIN", true);
  // Each pass tests the previous lookup before making the next, so "MAIN" is settled on the first
  // pass and "snd " by the test after the loop.
  for (const char* type : {"FILE", "ZLIB", "snd "}) {
    if (index >= 0) return index;
    index = IndexForStream(container, type, false);
  }
  if (index >= 0) return index;

  int32_t last_jpeg = -1;
  const int32_t count = container.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const VLQuadChar type(container, i);
    if (type.is_image_attribute() || type.is_fork()) continue;
    // The first data stream that is not a "JPEG" wins at once: with a "JPEG" at 1 and another data
    // stream at 2 the answer is 2. With JPEGs alone the last one is kept.
    if (!type.is_jpeg()) return i;
    last_jpeg = i;
  }
  return last_jpeg;
}

// A failing host read raises instead of giving an empty vector.
std::vector<char> DataAsVectorChar(const fmx::BinaryData& container, int32_t index) {
  return stream_bytes<char>(container, index);
}

bool StreamIsCompressed(const fmx::BinaryData& container) {
  return IndexForStream(container, "ZLIB", false) >= 0;
}
