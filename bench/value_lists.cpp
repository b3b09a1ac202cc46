// VL_Values* on one million values of 1-20 bytes, repeat-heavy (100,000 distinct) and
// mostly distinct (about 900,000), against the Unix tools doing the same job on the same
// values, one a line: unique against awk and sort -u, sort against LC_ALL=C sort with one
// thread (the plug-in runs on one; the default, threaded sort beside it), duplicates against
// sort | uniq -d, times-duplicated against sort | uniq -c, filter-out against grep -vxFf with
// the same 100,000 patterns. Then VL_ArrayGetValue / VL_ArrayFind on a large array. Each
// velmora case is the external function called as the host calls it, on host texts built
// once, its result left as the host's text.
#include <functional>
#include <memory>
#include <string>

#include "host_call.h"
#include "ratio_report.h"
#include "support/plugin_call.h"
#include "text/storage_functions.h"
#include "text/value_list_functions.h"
#include "value_data.h"

namespace {

constexpr std::size_t kValues = 1'000'000;

struct Inputs {
  std::string values;  // "\r"-separated, for the plug-in
  std::string filter;  // 100,000 values
  bench_ratio::TempFile values_file;  // the same, "\n"-separated, for the tools
  bench_ratio::TempFile filter_file;

  Inputs(const std::vector<std::string>& pool, std::size_t from_pool)
      : values(bench_data::values_text(pool, kValues, 1, '\r', from_pool)),
        filter(bench_data::values_text(pool, 100'000, 3, '\r')),
        values_file(bench_data::with_separator(values, '\r', '\n') + "\n"),
        filter_file(bench_data::with_separator(filter, '\r', '\n') + "\n") {}
};

// Repeat-heavy: a million values drawn from 100,000.
const Inputs& repeated() {
  static const Inputs data(bench_data::value_pool(100'000, 7), 0);
  return data;
}

// Mostly distinct: 900,000 values once each, 100,000 more drawn from them.
const Inputs& distinct() {
  static const Inputs data(bench_data::value_pool(900'000, 8), 900'000);
  return data;
}

struct Numbers {
  std::string values = bench_data::numbers_text(kValues, 2, '\r');
  bench_ratio::TempFile file{bench_data::with_separator(values, '\r', '\n') + "\n"};
};

const Numbers& numbers() {
  static const Numbers data;
  return data;
}

void add_plugin(const std::string& name, fmx_ExtPluginType function, int16_t id,
                std::vector<vltest::Arg> args) {
  auto call = std::make_shared<bench_call::HostCall>(function, id, std::move(args));
  bench_call::add(name, [call](auto& s) { call->time(s); });
}

void add_tool(const std::string& name, const std::string& command) {
  bench_call::add(name, [command](auto& s) { bench_ratio::run_reference(s, command); });
}

std::string on(const bench_ratio::TempFile& file, const std::string& command) {
  return command + " " + file.path() + " > " + bench_ratio::output_path();
}

void register_shape(const std::string& shape, const Inputs& in) {
  const vltest::Arg values = vltest::text(in.values);
  const std::string sorted = "LC_ALL=C sort --parallel=1 " + in.values_file.path();
  add_plugin("ValuesUnique" + shape + "/velmora", VL_ValuesUnique, 350, {values});
  add_tool("ValuesUnique" + shape + "/awk", on(in.values_file, "awk '!seen[$0]++'"));
  add_tool("ValuesUnique" + shape + "/sort-u-1", on(in.values_file, "LC_ALL=C sort -u --parallel=1"));
  add_tool("ValuesUnique" + shape + "/sort-u", on(in.values_file, "LC_ALL=C sort -u"));

  add_plugin("ValuesSort" + shape + "/velmora", VL_ValuesSort, 353, {values});
  add_tool("ValuesSort" + shape + "/sort-1", on(in.values_file, "LC_ALL=C sort --parallel=1"));
  add_tool("ValuesSort" + shape + "/sort", on(in.values_file, "LC_ALL=C sort"));

  // grep answers 1 when it prints nothing; only a status above 1 is a failure.
  add_plugin("ValuesFilterOut" + shape + "/velmora", VL_ValuesFilterOut, 351,
             {values, vltest::text(in.filter)});
  add_tool("ValuesFilterOut" + shape + "/grep-vxFf",
           "LC_ALL=C grep -v -x -F -f " + in.filter_file.path() + " " + in.values_file.path() +
               " > " + bench_ratio::output_path() + "; test $? -le 1");
  add_plugin("ValuesContainsDuplicates" + shape + "/velmora", VL_ValuesContainsDuplicates, 352,
             {values});
  add_tool("ValuesContainsDuplicates" + shape + "/sort-uniq-d",
           sorted + " | uniq -d > " + bench_ratio::output_path());
  add_plugin("ValuesTimesDuplicated" + shape + "/velmora", VL_ValuesTimesDuplicated, 354,
             {values, vltest::number(10)});
  add_tool("ValuesTimesDuplicated" + shape + "/sort-uniq-c",
           sorted + " | uniq -c | awk '$1 == 10' > " + bench_ratio::output_path());
}

void register_all() {
  register_shape("", repeated());
  register_shape("Distinct", distinct());
  add_plugin("ValuesSortNumeric/velmora", VL_ValuesSort, 353,
             {vltest::text(numbers().values), vltest::boolean(true), vltest::boolean(true)});
  add_tool("ValuesSortNumeric/sort-g-1", on(numbers().file, "LC_ALL=C sort -g --parallel=1"));
  add_tool("ValuesSortNumeric/sort-g", on(numbers().file, "LC_ALL=C sort -g"));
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
        vltest::call(VL_ArraySetFromValueList, 650, {vltest::text(repeated().values)}).number);
  }();
  static const bench_call::HostCall get_large(
      VL_ArrayGetValue, 652, {vltest::number(large_array), vltest::number(777'777)});
  static const bench_call::HostCall get_small(
      VL_ArrayGetValue, 652, {vltest::number(small_array), vltest::number(777)});
  static const bench_call::HostCall find(VL_ArrayFind, 654,
                                         {vltest::number(large_array), vltest::text("abc")});
  benchmark::RegisterBenchmark("ArrayGetValue/velmora", [](benchmark::State& s) { get_large.time(s); });
  benchmark::RegisterBenchmark("ArrayGetValue/1000-values",
                               [](benchmark::State& s) { get_small.time(s); });
  benchmark::RegisterBenchmark("ArrayFind/velmora", [](benchmark::State& s) { find.time(s); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ArrayFind/grep-nix",
                               [](benchmark::State& s) {
                                 bench_ratio::run_reference(
                                     s, "LC_ALL=C grep -n -i -x -F abc " +
                                            repeated().values_file.path() + " > " +
                                            bench_ratio::output_path() + "; test $? -le 1");
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  bench_call::start_session();
  register_all();
  register_arrays();
  return bench_ratio::run(argc, argv);
}
