// VL_JPEGRecompress (271) of a 24-megapixel JPEG at scale 0.5 and quality 75 beside
// `djpeg -scale 1/2 | cjpeg -quality 75 -sample 2x2` of the same file: both decode at half
// size with the accurate DCT and fancy upsampling and encode with 4:2:0 subsampling.
#include <string>

#include "files/jpeg_functions.h"
#include "fmx/fmx.h"
#include "ratio_report.h"
#include "sample_documents.h"
#include "support/plugin_call.h"
#include "vlhost/value.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

}  // namespace

int main(int argc, char** argv) {
  vltest::PluginSession session;
  const std::string source = bench_documents::photo_jpeg(kWidth, kHeight);
  const bench_ratio::TempFile file(source);

  benchmark::RegisterBenchmark("JPEG24MPScaleHalf/velmora", [&](benchmark::State& state) {
    vlhost::Value picture = vlhost::Value::container({{"FNAM", "photo.jpg"}, {"JPEG", source}});
    vlhost::Value quality = vlhost::Value::number("75");
    vlhost::Value scale = vlhost::Value::number("0.5");
    fmx::DataVectUniquePtr args;
    args->PushBack(picture.data());
    args->PushBack(quality.data());
    args->PushBack(scale.data());
    fmx::ExprEnvUniquePtr env;
    for (auto _ : state) {
      fmx::DataUniquePtr result;
      if (VL_JPEGRecompress(271, *env, *args, *result) != 0) state.SkipWithError("call failed");
      benchmark::DoNotOptimize(result->GetBinaryData().GetTotalSize());
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("JPEG24MPScaleHalf/djpeg|cjpeg", [&](benchmark::State& state) {
    bench_ratio::run_reference(state, "djpeg -scale 1/2 '" + file.path() +
                                          "' | cjpeg -quality 75 -sample 2x2 > '" +
                                          bench_ratio::output_path() + "'");
  })->Unit(benchmark::kMillisecond);
  return bench_ratio::run(argc, argv);
}
