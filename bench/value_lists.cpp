// VL_Values* on one million values (1-20 bytes, many repeats) against the Unix tools that
// do the same job, and VL_ArrayGetValue / VL_ArrayFind on a large array. Each velmora case
// is the whole external function, host text conversion included.
#include <string>

#include "ratio_report.h"
#include "support/plugin_call.h"
#include "text/storage_functions.h"
#include "text/value_list_functions.h"
#include "value_data.h"

namespace {

constexpr std::size_t kValues = 1'000'000;

struct Inputs {
  std::string values;  // "\r"-separated, for the plug-in
  std::string numbers;
  std::string filter;                 // 100,000 values
  bench_ratio::TempFile values_file;  // the same, "\n"-separated, for the tools
  bench_ratio::TempFile numbers_file;
  bench_ratio::TempFile filter_file;

  Inputs(const std::vector<std::string>& pool)
      : values(bench_data::values_text(pool, kValues, 1, '\r')),
        numbers(bench_data::numbers_text(kValues, 2, '\r')),
        filter(bench_data::values_text(pool, 100'000, 3, '\r')),
        values_file(bench_data::with_separator(values, '\r', '\n') + "\n"),
        numbers_file(bench_data::with_separator(numbers, '\r', '\n') + "\n"),
        filter_file(bench_data::with_separator(filter, '\r', '\n') + "\n") {}
};

const Inputs& inputs() {
  static const Inputs data(bench_data::value_pool(100'000, 7));
  return data;
}

void plugin(benchmark::State& state, fmx_ExtPluginType function, int16_t id,
            std::vector<vltest::Arg> args) {
  for (auto _ : state) {
    auto result = vltest::call(function, id, args);
    if (result.code != 0) state.SkipWithError("the call failed");
    benchmark::DoNotOptimize(result.text);
  }
}

std::string on(const bench_ratio::TempFile& file, const std::string& command) {
  return command + " " + file.path() + " > " + bench_ratio::output_path();
}

void register_all() {
  const auto& in = inputs();
  auto add = [](const std::string& name, auto body) {
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  };
  const vltest::Arg values = vltest::text(in.values);
  const vltest::Arg numbers = vltest::text(in.numbers);

  add("ValuesUnique/velmora",
      [values, numbers](auto& s) { plugin(s, VL_ValuesUnique, 350, {values}); });
  add("ValuesUnique/awk",
      [&](auto& s) { bench_ratio::run_reference(s, on(in.values_file, "awk '!seen[$0]++'")); });
  add("ValuesUnique/sort-u",
      [&](auto& s) { bench_ratio::run_reference(s, on(in.values_file, "LC_ALL=C sort -u")); });

  add("ValuesSort/velmora",
      [values, numbers](auto& s) { plugin(s, VL_ValuesSort, 353, {values}); });
  add("ValuesSort/sort",
      [&](auto& s) { bench_ratio::run_reference(s, on(in.values_file, "LC_ALL=C sort")); });
  add("ValuesSortNumeric/velmora", [values, numbers](auto& s) {
    plugin(s, VL_ValuesSort, 353, {numbers, vltest::boolean(true), vltest::boolean(true)});
  });
  add("ValuesSortNumeric/sort-g",
      [&](auto& s) { bench_ratio::run_reference(s, on(in.numbers_file, "LC_ALL=C sort -g")); });

  // grep answers 1 when it prints nothing; only a status above 1 is a failure.
  const std::string grep_filter = "LC_ALL=C grep -v -x -F -f " + in.filter_file.path() + " " +
                                  in.values_file.path() + " > " + bench_ratio::output_path() +
                                  "; test $? -le 1";
  add("ValuesFilterOut/velmora", [values, &in](auto& s) {
    plugin(s, VL_ValuesFilterOut, 351, {values, vltest::text(in.filter)});
  });
  add("ValuesFilterOut/grep-vxFf",
      [grep_filter](auto& s) { bench_ratio::run_reference(s, grep_filter); });
  add("ValuesContainsDuplicates/velmora",
      [values, numbers](auto& s) { plugin(s, VL_ValuesContainsDuplicates, 352, {values}); });
  add("ValuesContainsDuplicates/grep-vxFf",
      [grep_filter](auto& s) { bench_ratio::run_reference(s, grep_filter); });
  add("ValuesContainsDuplicates/sort-uniq-d", [&](auto& s) {
    bench_ratio::run_reference(
        s, "LC_ALL=C sort " + in.values_file.path() + " | uniq -d > " + bench_ratio::output_path());
  });
  add("ValuesTimesDuplicated/velmora", [values, numbers](auto& s) {
    plugin(s, VL_ValuesTimesDuplicated, 354, {values, vltest::number(10)});
  });
  add("ValuesTimesDuplicated/grep-vxFf",
      [grep_filter](auto& s) { bench_ratio::run_reference(s, grep_filter); });
  add("ValuesTimesDuplicated/sort-uniq-c", [&](auto& s) {
    bench_ratio::run_reference(s, "LC_ALL=C sort " + in.values_file.path() +
                                      " | uniq -c | awk '$1 == 10' > " +
                                      bench_ratio::output_path());
  });
}

// A get is O(1): the same call on a 1,000-value and a 1,000,000-value array.
void register_arrays() {
  static const int small_array = [] {
    return static_cast<int>(vltest::call(VL_ArraySetFromValueList, 650,
                                         {vltest::text(bench_data::values_text(
                                             bench_data::value_pool(1000, 9), 1000, 4, '\r'))})
                                .number);
  }();
  static const int large_array = [] {
    return static_cast<int>(
        vltest::call(VL_ArraySetFromValueList, 650, {vltest::text(inputs().values)}).number);
  }();
  benchmark::RegisterBenchmark("ArrayGetValue/velmora", [](benchmark::State& s) {
    plugin(s, VL_ArrayGetValue, 652, {vltest::number(large_array), vltest::number(777'777)});
  });
  benchmark::RegisterBenchmark("ArrayGetValue/1000-values", [](benchmark::State& s) {
    plugin(s, VL_ArrayGetValue, 652, {vltest::number(small_array), vltest::number(777)});
  });
  benchmark::RegisterBenchmark("ArrayFind/velmora", [](benchmark::State& s) {
    plugin(s, VL_ArrayFind, 654, {vltest::number(large_array), vltest::text("abc")});
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ArrayFind/grep-nix",
                               [](benchmark::State& s) {
                                 bench_ratio::run_reference(
                                     s, "LC_ALL=C grep -n -i -x -F abc " +
                                            inputs().values_file.path() + " > " +
                                            bench_ratio::output_path() + "; test $? -le 1");
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  register_arrays();
  return bench_ratio::run(argc, argv);
}
