// FM_QuadChar_*: four-character codes.
#include "fmx/c_api.h"
#include "objects.h"

using namespace vlhost::rt;

extern "C" {

fmx::QuadChar* FM_QuadChar_Constructor1(fmx::status_t* st) {
  // A fresh handle comes from make_handle and is given back through FM_QuadChar_Delete.
  return guarded(__func__, st, [] { return make_handle<fmx::QuadChar>(QuadObj{}); });
}

fmx::QuadChar* FM_QuadChar_Constructor2(char c0, char c1, char c2, char c3, fmx::status_t* st) {
  return guarded(__func__, st,
                 [&] { return make_handle<fmx::QuadChar>(QuadObj{{c0, c1, c2, c3}}); });
}

fmx::QuadChar* FM_QuadChar_Constructor3(const fmx::QuadChar* source, fmx::status_t* st) {
  // Builds the new handle from the object behind source, so both report equal in
  // FM_QuadChar_Equals.
  return guarded(__func__, st, [&] { return make_handle<fmx::QuadChar>(obj(source)); });
}

void FM_QuadChar_Delete(fmx::QuadChar* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<QuadObj>(self); });
}

void FM_QuadChar_Assign(fmx::QuadChar* self, const fmx::QuadChar* source, fmx::status_t* st) {
  guarded(__func__, st, [&] { obj(self).code = obj(source).code; });
}

uint8_t FM_QuadChar_At(const fmx::QuadChar* self, int32_t index, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    // Valid positions are 0 to 3; anything else throws before the code is read.
    if (index < 0 || index > 3) throw HostFailure{};
    // The cast makes high bytes come out positive: a char holding 0xE9 is returned as 233 even
    // where char is signed.
    return static_cast<uint8_t>(obj(self).code[static_cast<std::size_t>(index)]);
  });
}

bool FM_QuadChar_Equals(const fmx::QuadChar* self, const fmx::QuadChar* other, fmx::status_t* st) {
  // Compares the codes held, not the handles, so two separate handles with the same four
  // characters are equal.
  return guarded(__func__, st, [&] { return obj(self).code == obj(other).code; });
}

}  // extern "C"
