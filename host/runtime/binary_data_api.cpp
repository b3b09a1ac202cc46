// FM_BinaryData_*: containers as ordered typed streams.
#include <cstring>

#include "container.h"
#include "fmx/c_api.h"
#include "objects.h"
#include "text_encoding.h"

using namespace vlhost::rt;

namespace {

// Index check shared by GetType, GetSize and GetData. A negative index is refused before the cast,
// which would turn it into a huge unsigned value; HostFailure becomes status 2 in guarded. The
// reference points into the object's own list, so it must not be kept across an add or a remove.
const Stream& stream_at(const fmx::BinaryData* self, int32_t index) {
  const auto& streams = obj(self).streams;
  if (index < 0 || static_cast<std::size_t>(index) >= streams.size()) throw HostFailure{};
  return streams[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" {

// On failure guarded answers a value-initialised result, so both constructors then give a null
// handle and the status tells why.
fmx::BinaryData* FM_BinaryData_Constructor1(fmx::status_t* st) {
  return guarded(__func__, st, [] { return make_handle<fmx::BinaryData>(BinaryObj{}); });
}

fmx::BinaryData* FM_BinaryData_Constructor2(const fmx::BinaryData* source, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return make_handle<fmx::BinaryData>(obj(source)); });
}

void FM_BinaryData_Delete(fmx::BinaryData* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<BinaryObj>(self); });
}

int32_t FM_BinaryData_GetCount(const fmx::BinaryData* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return static_cast<int32_t>(obj(self).streams.size()); });
}

// A type without a stream gives an index below 0 with status 0. A failed call answers 0, which is
// also the first stream's index, so the status has to be read first.
int32_t FM_BinaryData_GetIndex(const fmx::BinaryData* self, const fmx::QuadChar* type,
                               fmx::status_t* st) {
  return guarded(__func__, st, [&] { return stream_index(obj(self), obj(type).code); });
}

uint32_t FM_BinaryData_GetTotalSize(const fmx::BinaryData* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    uint64_t total = 0;
    for (const auto& s : obj(self).streams) total += s.bytes.size();
    return static_cast<uint32_t>(total);
  });
}

void FM_BinaryData_GetType(const fmx::BinaryData* self, int32_t index, fmx::QuadChar* type,
                           fmx::status_t* st) {
  guarded(__func__, st, [&] { obj(type).code = stream_at(self, index).type; });
}

uint32_t FM_BinaryData_GetSize(const fmx::BinaryData* self, int32_t index, fmx::status_t* st) {
  return guarded(__func__, st,
                 [&] { return static_cast<uint32_t>(stream_at(self, index).bytes.size()); });
}

fmx::errcode FM_BinaryData_GetData(const fmx::BinaryData* self, int32_t index, uint32_t offset,
                                   uint32_t amount, void* buffer, fmx::status_t* st) {
  return guarded(__func__, st, [&]() -> fmx::errcode {
    const auto& bytes = stream_at(self, index).bytes;
    // Summed in 64 bits: offset 4294967295 with amount 2 gives 4294967297 and is refused, where a
    // 32-bit sum would wrap to 1. The test precedes the empty read, so amount 0 succeeds at offset
    // == size but fails beyond it.
    if (uint64_t{offset} + amount > bytes.size()) throw HostFailure{};
    if (amount == 0) return 0;
    // The errcode is 0 after a failure too; only the status shows it.
    if (!buffer) throw HostFailure{};
    std::memcpy(buffer, bytes.data() + offset, amount);
    return 0;
  });
}

fmx::errcode FM_BinaryData_Add(fmx::BinaryData* self, const fmx::QuadChar* type, uint32_t amount,
                               const void* buffer, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    // Null is accepted with amount 0 and adds an empty stream.
    if (!buffer && amount > 0) throw HostFailure{};
    const char* bytes = static_cast<const char*>(buffer);
    return add_stream(obj(self), obj(type).code, std::string_view(bytes ? bytes : "", amount));
  });
}

bool FM_BinaryData_Remove(fmx::BinaryData* self, const fmx::QuadChar* type, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    auto& b = obj(self);
    const int32_t i = stream_index(b, obj(type).code);
    if (i < 0) return false;
    // Later streams move down by one, so indexes read earlier no longer hold: after removing index
    // 1 of 3, the old index 2 is 1.
    b.streams.erase(b.streams.begin() + i);
    return true;
  });
}

void FM_BinaryData_RemoveAll(fmx::BinaryData* self, fmx::status_t* st) {
  guarded(__func__, st, [&] { obj(self).streams.clear(); });
}

fmx::errcode FM_BinaryData_AddFNAMData(fmx::BinaryData* self, const fmx::Text* file_name,
                                       fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    return add_stream(obj(self), kFileNameType, utf16_to_utf8(obj(file_name).units));
  });
}

fmx::errcode FM_BinaryData_GetFNAMData(const fmx::BinaryData* self, fmx::Text* file_name,
                                       fmx::status_t* st) {
  return guarded(__func__, st, [&]() -> fmx::errcode {
    auto& out = obj(file_name);
    const auto& b = obj(self);
    // A missing name is an answer, not a failure: the status stays 0, and the text is emptied so
    // that the caller does not read its former content as a file name.
    if (stream_index(b, kFileNameType) < 0) {
      out.units.clear();
      return kStreamMissing;
    }
    out.units = container_file_name(b);
    return 0;
  });
}

fmx::errcode FM_BinaryData_AddSIZEData(fmx::BinaryData* self, int16_t width, int16_t height,
                                       fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    // Unsigned copies keep the shifts free of sign bits. Each number is stored high byte first:
    // 300 by 200 becomes 01 2C 00 C8.
    const auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
    const char bytes[4] = {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF),
                           static_cast<char>(h >> 8), static_cast<char>(h & 0xFF)};
    return add_stream(obj(self), kSizeType, std::string_view(bytes, 4));
  });
}

fmx::errcode FM_BinaryData_GetSIZEData(const fmx::BinaryData* self, int16_t* width,
                                       int16_t* height, fmx::status_t* st) {
  return guarded(__func__, st, [&]() -> fmx::errcode {
    const auto& b = obj(self);
    const int32_t i = stream_index(b, kSizeType);
    if (i < 0) return kStreamMissing;
    const auto& bytes = b.streams[static_cast<std::size_t>(i)].bytes;
    // Unlike a missing stream, a short one or a null out-pointer is a failure (status 2), and
    // neither output is written.
    if (bytes.size() < 4 || !width || !height) throw HostFailure{};
    *width = static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
    *height = static_cast<int16_t>((bytes[2] << 8) | bytes[3]);
    return 0;
  });
}

}  // extern "C"
