// The host's calculation evaluator on arbitrary text: no crash, no hang, no unbounded
// recursion. Two harmless functions are registered (nothing of the plug-in runs, so no
// random file or network work is started).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fmx/fmx.h"
#include "vlhost/evaluator.h"

namespace {

fmx::errcode echo(int16_t, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data& result) {
  if (args.Size() > 0) {
    fmx::LocaleUniquePtr locale;
    result.SetAsText(args.AtAsText(0), *locale);
  }
  return 0;
}

// Evaluates its argument again: re-entrant calculations.
fmx::errcode eval(int16_t, const fmx::ExprEnv& env, const fmx::DataVect& args, fmx::Data& result) {
  return env.Evaluate(args.AtAsText(0), result);
}

void register_once() {
  static const bool done = [] {
    fmx::QuadCharUniquePtr id('F', 'u', 'z', 'z');
    fmx::TextUniquePtr name, prototype;
    name->Assign("Echo");
    fmx::ExprEnv::RegisterExternalFunction(*id, 1, *name, *prototype, 0, 3, 0xFF00, echo);
    name->Assign("Eval");
    fmx::ExprEnv::RegisterExternalFunction(*id, 2, *name, *prototype, 1, 1, 0xFF00, eval);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  register_once();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vlhost::Evaluation e = vlhost::evaluate(text);
  if (e.status == vlhost::EvalStatus::kOk) (void)e.value.text();
  return 0;
}
