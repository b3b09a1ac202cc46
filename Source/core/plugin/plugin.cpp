/*
 * Registers external functions with the host under the plug-in's id and withdraws them again. The
 * shown and hidden variants differ only in their flags and meet in RegisterPluginFunction, which
 * fetches the texts, picks the host call by interface version and notes accepted numbers in
 * registered_. The destructor walks that list.
 */
#include "core/plugin/plugin.h"

#include "core/plugin/entry_point.h"
#include "core/not_implemented.h"
#include "core/plugin/plugin_strings.h"

namespace {

// A number served by VL_NotImplemented says so in the host's function list, so that a user
// learns it there rather than by calling it.
void MarkUnavailable(fmx::Text& description) {
  fmx::TextUniquePtr said;
  said->Assign("not available");
  // A description that already says so, in whatever letter case, is left as it is, so the remark
  // is not doubled.
  if (description.FindIgnoringCase(*said, 0) != fmx::kSizeEnd) return;
  fmx::TextUniquePtr note;
  note->Assign(" Not available on this host: it answers error 3.");
  description.AppendText(*note);
}

}  // namespace

VLFileMakerPlugin::VLFileMakerPlugin(const fmx::QuadChar& id) : id_(id) {}

VLFileMakerPlugin::~VLFileMakerPlugin() {
  for (int16_t number : registered_) {
    // The try stands inside the loop: a failure on one number still lets the rest be unregistered.
    try {
      fmx::ExprEnv::UnRegisterExternalFunction(*id_, number);
    } catch (...) {
    }
  }
}

fmx::errcode VLFileMakerPlugin::RegisterFunction(int16_t number, fmx_ExtPluginType function,
                                                 int min, int max) {
  return RegisterPluginFunction(kShownFlags, number, function, min, max);
}

fmx::errcode VLFileMakerPlugin::RegisterHiddenFunction(int16_t number, fmx_ExtPluginType function,
                                                       int min, int max) {
  return RegisterPluginFunction(kHiddenFlags, number, function, min, max);
}

fmx::errcode VLFileMakerPlugin::RegisterPluginFunction(uint32_t flags, int16_t number,
                                                       fmx_ExtPluginType function, int min,
                                                       int max) {
  fmx::TextUniquePtr name;
  fmx::TextUniquePtr prototype;
  Do_GetString(number, *name, kStringName);
  Do_GetString(number, *prototype, kStringPrototype);
  const auto min_args = static_cast<int16_t>(min);
  // With min 2 and max 0 the host is told 2 and 2; with min 1 and max 4 it is told 1 and 4.
  const auto max_args = static_cast<int16_t>(max != 0 ? max : min);
  registered_.reserve(registered_.size() + 1);  // a number the host accepted is always kept
  fmx::errcode answer;
  // Below 56 the host gets no description, so the note from MarkUnavailable is sent only from 56
  // on.
  if (HostInterfaceVersion() < 56) {
    answer = fmx::ExprEnv::RegisterExternalFunction(*id_, number, *name, *prototype, min_args,
                                                    max_args, flags, function);
  } else {
    fmx::TextUniquePtr description;
    Do_GetString(number, *description, kStringDescription);
    if (function == VL_NotImplemented) MarkUnavailable(*description);
    answer = fmx::ExprEnv::RegisterExternalFunctionEx(*id_, number, *name, *prototype,
                                                      *description, min_args, max_args, flags,
                                                      function);
  }
  // A refused number stays out of the list, so the destructor does not try to unregister it.
  if (answer == 0) registered_.push_back(number);
  return answer;
}

fmx::QuadCharUniquePtr VLFileMakerPlugin::id() const { return fmx::QuadCharUniquePtr(*id_); }
