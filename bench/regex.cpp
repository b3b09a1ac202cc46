// VL_RegularExpression over 50 MB of log-like text against grep -P with the same
// expression: line by line (option v) and over the whole text. The velmora cases are the
// whole external function, host text conversion included.
#include <random>
#include <string>

#include "ratio_report.h"
#include "support/plugin_call.h"
#include "text/regular_expression_functions.h"
#include "value_data.h"

namespace {

constexpr std::size_t kBytes = 50u << 20;

// Lines such as "2026-12-21 host-17 order 48213 shipped to dana", some without a number.
std::string log_text(char separator) {
  static const char* words[] = {"order", "shipped", "to",     "from",  "invoice", "paid",
                                "dana",  "lee",     "queued", "retry", "host",    "ok"};
  std::mt19937 random(5);
  std::string text;
  text.reserve(kBytes + 100);
  while (text.size() < kBytes) {
    text +=
        "2026-12-" + std::to_string(10 + random() % 20) + " host-" + std::to_string(random() % 40);
    for (int w = 0; w < 6; ++w) {
      text += ' ';
      text += words[random() % 12];
    }
    if (random() % 3) text += " " + std::to_string(10000 + random() % 90000);
    text += separator;
  }
  text.back() = 'X';  // the whole-text case's one match sits at the very end
  return text;
}

struct Inputs {
  std::string text = log_text('\r');
  bench_ratio::TempFile file{bench_data::with_separator(text, '\r', '\n') + "\n"};
};

const Inputs& inputs() {
  static const Inputs data;
  return data;
}

void plugin(benchmark::State& state, std::vector<vltest::Arg> args) {
  for (auto _ : state) {
    auto result = vltest::call(VL_RegularExpression, 240, args);
    if (result.code != 0) state.SkipWithError("the call failed");
    benchmark::DoNotOptimize(result.text);
  }
}

// grep answers 1 when nothing matched; only a status above 1 is a failure.
std::string grep(const std::string& options, const std::string& expression) {
  return "LC_ALL=C grep " + options + " '" + expression + "' " + inputs().file.path() + " > " +
         bench_ratio::output_path() + "; test $? -le 1";
}

void register_all() {
  const vltest::Arg text = vltest::text(inputs().text);
  auto add = [](const char* name, auto body) {
    benchmark::RegisterBenchmark(name, body)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  };
  const char* number = "[0-9]{5}$";
  add("PerLineExtract/velmora", [=](auto& s) { plugin(s, {text, number, "v"}); });
  add("PerLineExtract/grep-P-o",
      [=](auto& s) { bench_ratio::run_reference(s, grep("-P -o", number)); });
  const char* tail = "[0-9]{5}X";
  add("WholeTextFirstMatch/velmora", [=](auto& s) { plugin(s, {text, tail}); });
  add("WholeTextFirstMatch/grep-P-o",
      [=](auto& s) { bench_ratio::run_reference(s, grep("-P -o", tail)); });
  const char* names = "(dana|lee)";
  add("PerLineReplaceAll/velmora", [=](auto& s) { plugin(s, {text, names, "gv", "<$1>"}); });
  add("PerLineReplaceAll/grep-P-o",
      [=](auto& s) { bench_ratio::run_reference(s, grep("-P -o", names)); });
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return bench_ratio::run(argc, argv);
}
