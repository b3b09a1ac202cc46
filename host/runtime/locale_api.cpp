// FM_Locale_*: the host keeps a locale's type only; text is stored the same under every one.
#include "fmx/c_api.h"
#include "objects.h"

using namespace vlhost::rt;

extern "C" {

fmx::Locale* FM_Locale_Constructor1(int32_t type, fmx::status_t* st) {
  return guarded(__func__, st, [&] { return make_handle<fmx::Locale>(LocaleObj{type}); });
}

void FM_Locale_Delete(fmx::Locale* self, fmx::status_t* st) {
  guarded_release(__func__, st, [&] { delete_handle<LocaleObj>(self); });
}

}  // extern "C"
