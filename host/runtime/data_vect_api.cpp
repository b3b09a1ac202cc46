// FM_DataVect_*: the parameters of a call.
#include "data.h"
#include "fmx/c_api.h"

using namespace vlhost::rt;

namespace {

// Positions count from 0: with 3 items, 0 to 2 are accepted and 3 throws. Callers run this inside
// guarded().
const DataObj& item(const fmx::DataVect* self, uint32_t position) {
  const auto& items = obj(self).items;
  if (position >= items.size()) throw HostFailure{};
  return items[position];
}

}  // namespace

extern "C" {

fmx::DataVect* FM_DataVect_Constructor1(fmx::status_t* st) {
  return guarded(__func__, st, [] { return make_handle<fmx::DataVect>(DataVectObj{}); });
}

void FM_DataVect_Delete(fmx::DataVect* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<DataVectObj>(self); });
}

uint32_t FM_DataVect_Size(const fmx::DataVect* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return static_cast<uint32_t>(obj(self).items.size()); });
}

const fmx::Data* FM_DataVect_At(const fmx::DataVect* self, uint32_t position, fmx::status_t* st) {
  // Points at the item in the list, not at a copy, so the handle is no longer usable once the list
  // is cleared or deleted.
  return guarded(__func__, st, [&] { return handle<fmx::Data>(&item(self, position)); });
}

const fmx::Text* FM_DataVect_AtAsText(const fmx::DataVect* self, uint32_t position,
                                      fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    const DataObj& d = item(self, position);
    // Makes sure the item's cached text exists before a handle to it is given out.
    text_of(d);
    return handle<fmx::Text>(&d.text);
  });
}

const fmx::FixPt* FM_DataVect_AtAsNumber(const fmx::DataVect* self, uint32_t position,
                                         fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    const DataObj& d = item(self, position);
    // For a text item this reads the number out of the text and keeps it in the item.
    number_of(d);
    return handle<fmx::FixPt>(&d.number);
  });
}

bool FM_DataVect_AtAsBoolean(const fmx::DataVect* self, uint32_t position, fmx::status_t* st) {
  // True when the number is not 0; a text item is read as a number first.
  return guarded(__func__, st, [&] { return boolean_of(item(self, position)); });
}

void FM_DataVect_PushBack(fmx::DataVect* self, const fmx::Data* data, fmx::status_t* st) {
  guarded(__func__, st, [&] {
    // The list holds its own copy. It is taken before the list grows, so `data` may also be an
    // item of this same list.
    DataObj copy = obj(data);
    obj(self).items.push_back(std::move(copy));
  });
}

void FM_DataVect_Clear(fmx::DataVect* self, fmx::status_t* st) {
  guarded(__func__, st, [&] { obj(self).items.clear(); });
}

}  // extern "C"
