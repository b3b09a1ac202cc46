// FM_Data_*: host values.
#include "data.h"
#include "fmx/c_api.h"

using namespace vlhost::rt;

namespace {

// Hands the type back so that the check can sit inside a call's arguments. Its callers run it
// inside guarded(), where the throw belongs.
int32_t checked_type(int32_t type) {
  if (!is_native_type(type)) throw HostFailure{};
  return type;
}

}  // namespace

extern "C" {

fmx::Data* FM_Data_Constructor1(fmx::status_t* st) {
  return guarded(__func__, st, [] { return make_handle<fmx::Data>(DataObj{}); });
}

void FM_Data_Delete(fmx::Data* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<DataObj>(self); });
}

bool FM_Data_IsEmpty(const fmx::Data* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return is_empty(obj(self)); });
}

int32_t FM_Data_GetNativeType(const fmx::Data* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return obj(self).type; });
}

const fmx::Text* FM_Data_GetAsText(const fmx::Data* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    const DataObj& d = obj(self);
    // Called to fill the cached text. The handle then points at that cache inside the value, so it
    // must not be used once the value is deleted, and a later setter changes what it shows.
    text_of(d);
    return handle<fmx::Text>(&d.text);
  });
}

const fmx::FixPt* FM_Data_GetAsNumber(const fmx::Data* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    const DataObj& d = obj(self);
    // Derives the number, if it is not ready, before a handle to it is given out.
    number_of(d);
    return handle<fmx::FixPt>(&d.number);
  });
}

bool FM_Data_GetAsBoolean(const fmx::Data* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return boolean_of(obj(self)); });
}

const fmx::BinaryData* FM_Data_GetBinaryData(const fmx::Data* self, fmx::status_t* st) {
  // A value last set as text or number shows no streams here, as set_text and set_number clear
  // them.
  return guarded(__func__, st, [&] { return handle<fmx::BinaryData>(&obj(self).binary); });
}

fmx::errcode FM_Data_SetAsText(fmx::Data* self, const fmx::Text* text, const fmx::Locale* locale,
                               int32_t native_type, fmx::status_t* st) {
  return guarded(__func__, st, [&]() -> fmx::errcode {
    obj(locale);
    const int32_t type = checked_type(native_type);
    // is_empty judges a container by its streams, so text stored under that type would count as
    // empty.
    if (type == kBinary) throw HostFailure{};
    // Copied before the value changes, since `text` may be the very text that FM_Data_GetAsText
    // gave out from it.
    std::u16string units = obj(text).units;
    set_text(obj(self), std::move(units), type);
    return 0;
  });
}

void FM_Data_SetAsNumber(fmx::Data* self, const fmx::FixPt* number, int32_t native_type,
                         fmx::status_t* st) {
  guarded(__func__, st, [&] {
    const int32_t type = checked_type(native_type);
    if (type == kBinary) throw HostFailure{};
    // As with text, `number` may belong to the value that is about to change.
    Number n = obj(number).number;
    set_number(obj(self), std::move(n), type);
  });
}

// A container is always stored with the container type; the flag is kept for the interface.
void FM_Data_SetBinaryData(fmx::Data* self, const fmx::BinaryData* data,
                           bool force_binary_native_type, fmx::status_t* st) {
  guarded(__func__, st, [&] {
    // `data` may be this value's own streams, which set_binary replaces.
    BinaryObj copy = obj(data);
    set_binary(obj(self), std::move(copy));
  });
}

void FM_Data_Clear(fmx::Data* self, int32_t native_type, fmx::status_t* st) {
  // The container type is accepted here and gives a container without streams. An unknown type
  // throws before anything is cleared.
  guarded(__func__, st, [&] { clear(obj(self), checked_type(native_type)); });
}

}  // extern "C"
