#include "core/host_bridge.h"

#include <stdexcept>

#include "core/host_connection.h"
#include "core/host_length.h"

fmx::TextUniquePtr make_text(const std::string& utf8) {
  fmx::TextUniquePtr text;
  text->AssignWithLength(utf8.data(), host_length(utf8.size()), fmx::Text::kEncoding_UTF8);
  return text;
}

fmx::TextUniquePtr text_parameter(const fmx::DataVect& parameters, uint32_t i) {
  fmx::TextUniquePtr text;
  // An index past the end skips the read, and the text stays as constructed, which is empty.
  if (i < parameters.Size()) text->SetText(parameters.AtAsText(i));
  return text;
}

fmx::DataUniquePtr text_value(const fmx::Text& text) {
  fmx::DataUniquePtr value;
  fmx::LocaleUniquePtr locale(fmx::Locale::kType_System);
  value->SetAsText(text, *locale, fmx::Data::kDTText);
  return value;
}

namespace {

// A callback field of the host's current call structure; raises when there is none, so a
// host without it fails the call instead of jumping to address 0.
template <class Callback>
Callback call_structure_callback(std::size_t offset) {
  const fmx::ExternCallStruct* call = gFMX_ExternCallPtr;
  // A missing structure and a zero field both become address 0, so one check below covers the two
  // cases.
  auto address = call == nullptr ? 0 : fmx::load_field<uint64_t>(*call, offset);
  if (address == 0) throw std::runtime_error("the host gave no callback");
  return reinterpret_cast<Callback>(address);
}

}  // namespace

fmx::ExprEnvUniquePtr current_environment() {
  // The lookup comes first, so a missing callback raises before an environment is created.
  auto fill = call_structure_callback<fmx::CurrentEnvCall>(fmx::call_field::kCurrentEnv);
  fmx::ExprEnvUniquePtr environment;
  fill(environment.get());
  return environment;
}

fmx::StartScriptCall start_script_callback() {
  return call_structure_callback<fmx::StartScriptCall>(fmx::call_field::kStartScript);
}

fmx::DataUniquePtr evaluate(const fmx::ExprEnv& environment, const std::string& calculation) {
  auto text = make_text(calculation);
  fmx::DataUniquePtr value;
  environment.Evaluate(*text, *value);
  return value;
}
