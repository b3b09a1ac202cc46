// Cost of calling an external function through the host's registry (lookup by name, building
// the parameters and the result) against calling the same function directly on prebuilt
// values. Also shows the full calculation path (parse + call) for reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "fmx/fmx.h"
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

// Collects each benchmark's time per call and prints the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) ns_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double d = find("direct"), r = find("registry"), c = find("calculation");
    std::printf("direct call:        %8.1f ns/call\n", d);
    std::printf("through registry:   %8.1f ns/call  ratio %.2fx  (goal: < 300 ns, < 3x)\n", r, r / d);
    std::printf("through calculation:%8.1f ns/call  ratio %.2fx  (parse included)\n", c, c / d);
  }

 private:
  double find(const std::string& prefix) const {
    for (const auto& [name, ns] : ns_)
      if (name.rfind(prefix, 0) == 0) return ns;
    return 0;
  }
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  register_trivial();
  benchmark::RegisterBenchmark("direct", direct)->Iterations(kCalls)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("registry", registry)->Iterations(kCalls)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("calculation", calculation)->Iterations(kCalls)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
