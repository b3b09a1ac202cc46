// FM_FixPt_*: numbers.
#include <algorithm>

#include "fmx/c_api.h"
#include "objects.h"

using namespace vlhost::rt;

namespace {

// Negative precisions become 0 and those above kMaxPrecision become 400, so 500 is stored as 400.
int32_t clamp_precision(int32_t p) { return std::clamp(p, 0, kMaxPrecision); }

// Shared by the plain assignments; the precision is left alone. The literal must go, because
// number_text prefers it to the value: a number read from "1.50" and then set to 2 would still
// print as 1.50.
void assign(fmx::FixPt* self, long double value) {
  Number& n = obj(self).number;
  n.value = value;
  n.literal.clear();
}

}  // namespace

extern "C" {

// The number starts without a literal, so it prints from its value under the given precision.
fmx::FixPt* FM_FixPt_Constructor1(int32_t value, int32_t precision, fmx::status_t* st) {
  return guarded(__func__, st, [&] {
    Number n = computed(value);
    n.precision = clamp_precision(precision);
    return make_handle<fmx::FixPt>(NumberObj{n});
  });
}

void FM_FixPt_Delete(fmx::FixPt* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<NumberObj>(self); });
}

void FM_FixPt_AssignInt(fmx::FixPt* self, int32_t value, fmx::status_t* st) {
  guarded(__func__, st, [&] { assign(self, value); });
}

void FM_FixPt_AssignInt64(fmx::FixPt* self, int64_t value, fmx::status_t* st) {
  guarded(__func__, st, [&] { assign(self, static_cast<long double>(value)); });
}

void FM_FixPt_AssignDouble(fmx::FixPt* self, double value, fmx::status_t* st) {
  guarded(__func__, st, [&] { assign(self, value); });
}

// Takes the value (and its literal text); the precision stays this number's own.
void FM_FixPt_AssignFixPt(fmx::FixPt* self, const fmx::FixPt* source, fmx::status_t* st) {
  guarded(__func__, st, [&] {
    const Number& from = obj(source).number;
    Number& to = obj(self).number;
    to.value = from.value;
    to.literal = from.literal;
  });
}

// The fraction is cut off, not rounded, and out-of-range values stop at the limit: -2.7 gives -2
// and 3000000000 gives 2147483647.
int32_t FM_FixPt_AsLong(const fmx::FixPt* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return as_int32(obj(self).number.value); });
}

int64_t FM_FixPt_AsLong64(const fmx::FixPt* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return as_int64(obj(self).number.value); });
}

// Narrowing to double can lose digits that the stored long double holds.
double FM_FixPt_AsFloat(const fmx::FixPt* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return static_cast<double>(obj(self).number.value); });
}

int32_t FM_FixPt_GetPrecision(const fmx::FixPt* self, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return obj(self).number.precision; });
}

// Neither the value nor the literal is touched. The value is not rounded, and a number that still
// has its literal prints the same as before.
void FM_FixPt_SetPrecision(fmx::FixPt* self, int32_t precision, fmx::status_t* st) {
  guarded(__func__, st, [&] { obj(self).number.precision = clamp_precision(precision); });
}

}  // extern "C"
