// Cost of calling an external function through the host's registry (lookup by name, building
// the parameters and the result) against calling the same function directly on prebuilt
// values (the reference). Also the full calculation path (parse + call).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fmx/fmx.h"
#include "ratio_report.h"
#include "vlhost/calls.h"
#include "vlhost/evaluator.h"
#include "vlhost/value.h"

namespace {

constexpr int64_t kCalls = 1000000;

// The trivial external function: the sum of its two numbers.
fmx::errcode trivial(int16_t, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data& result) {
  fmx::FixPtUniquePtr sum;
  sum->AssignDouble(args.AtAsNumber(0).AsFloat() + args.AtAsNumber(1).AsFloat());
  result.SetAsNumber(*sum);
  return 0;
}

void register_trivial() {
  fmx::QuadCharUniquePtr id('B', 'n', 'c', 'h');
  fmx::TextUniquePtr name, prototype;
  name->Assign("BN_Trivial");
  prototype->Assign("BN_Trivial ( a ; b )");
  fmx::ExprEnv::RegisterExternalFunction(*id, 1, *name, *prototype, 2, 2, 0xFF00, trivial);
}

void direct(benchmark::State& state) {
  fmx::DataVectUniquePtr args;
  fmx::DataUniquePtr a, b, result;
  fmx::FixPtUniquePtr n(3);
  a->SetAsNumber(*n);
  n->AssignInt(4);
  b->SetAsNumber(*n);
  args->PushBack(*a);
  args->PushBack(*b);
  fmx::ExprEnvUniquePtr env;
  for (auto _ : state) {
    benchmark::DoNotOptimize(trivial(1, *env, *args, *result));
    benchmark::ClobberMemory();
  }
}

void registry(benchmark::State& state) {
  const std::vector<vlhost::Value> values{vlhost::Value::number(3.0), vlhost::Value::number(4.0)};
  for (auto _ : state) {
    auto outcome = vlhost::call_function("BN_Trivial", values);
    benchmark::DoNotOptimize(outcome.code);
  }
}

void calculation(benchmark::State& state) {
  const std::u16string calc = u"BN_Trivial ( 3 ; 4 )";
  for (auto _ : state) {
    auto e = vlhost::evaluate(calc);
    benchmark::DoNotOptimize(e.code);
  }
}

}  // namespace

// "call_overhead": through the registry (goal: under 300 ns per call and under 3x the
// direct call); "calculation": the whole calculation path, parse included.
int main(int argc, char** argv) {
  register_trivial();
  const auto add = [](const char* name, void (*f)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, f)->Iterations(kCalls)->Unit(benchmark::kNanosecond);
  };
  add("call_overhead/direct", direct);
  add("call_overhead/velmora", registry);
  add("calculation/direct", direct);
  add("calculation/velmora", calculation);
  return bench_ratio::run(argc, argv);
}
