// SetResult of a 100 MB valid UTF-8 string (validation plus the host's UTF-16 text) beside
// two conversions of the same bytes to UTF-16 units: a plain scalar decoding loop (the
// anchor; goal: SetResult at most 2x its time) and iconv.
#include <iconv.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/results.h"
#include "ratio_report.h"
#include "support/plugin_call.h"
#include "vlhost/value.h"

namespace {

constexpr std::size_t kSize = 100u << 20;

// Mostly ASCII words with Latin, CJK and emoji characters mixed in.
std::string sample_text(std::size_t size) {
  // Each piece holds whole characters, so only the cut down to size can split one.
  const char* pieces[] = {"value ", "caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC ", "line\r",
                          "\xF0\x9F\x98\x80", "plain text ", "12.50 ", "na\xC3\xAFve "};
  std::mt19937 random(7);
  std::string s;
  // The loop adds whole pieces of at most 11 bytes, so it overshoots size by at most 10 and never
  // outgrows this reserve.
  s.reserve(size + 16);
  while (s.size() < size) s += pieces[random() % (sizeof pieces / sizeof pieces[0])];
  while (s.size() > size) s.pop_back();
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  // With the trailing continuation bytes gone, the lead byte they belonged to is left bare and
  // must go too. A complete last character is dropped the same way, so the text stays valid UTF-8
  // but can be up to 4 bytes short of size.
  if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
  return s;
}

// Built on the first call and then shared, so the three cases convert the same bytes.
const std::string& text() {
  static const std::string t = sample_text(kSize);
  return t;
}

// Decodes valid UTF-8 one character at a time into units sized once.
std::u16string scalar_to_utf16(const std::string& bytes) {
  // One unit per byte is enough: characters of 1 to 3 bytes give one unit and those of 4 bytes
  // give two. The resize at the end cuts the unused rest.
  std::u16string out(bytes.size(), u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  char16_t* w = out.data();
  // Input must be valid UTF-8: the lead byte alone decides how many bytes are read, with no check
  // of the bytes that follow or of the end.
  while (p < end) {
    const unsigned b = *p;
    char32_t c;
    if (b < 0x80) {
      c = b;
      p += 1;
    } else if (b < 0xE0) {
      c = ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      p += 2;
    } else if (b < 0xF0) {
      // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
      c = ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      p += 3;
    } else {
      c = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      p += 4;
    }
    // Characters beyond 16 bits become a surrogate pair: 0x10437 leaves 0x437, whose upper bits
    // give 0xD801 and lower ten bits 0xDC37.
    if (c >= 0x10000) {
      *w++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *w++ = static_cast<char16_t>(c);
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

std::vector<char> iconv_to_utf16(const std::string& bytes) {
  // UTF-16 takes at most two bytes for each UTF-8 byte, so a single iconv call has room for the
  // whole text.
  std::vector<char> out(2 * bytes.size() + 2);
  // Naming the byte order keeps iconv from putting a byte order mark in front.
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* write = out.data();
  std::size_t out_left = out.size();
  iconv(cd, &in, &in_left, &write, &out_left);
  iconv_close(cd);
  // iconv lowers out_left by the bytes it wrote, so the difference is the length of the result.
  out.resize(out.size() - out_left);
  return out;
}

void velmora(benchmark::State& state) {
  static vltest::PluginSession session;
  for (auto _ : state) {
    // A fresh value each time, so creating and destroying it is part of the measured time.
    vlhost::Value result;
    SetResult(text(), result.data());
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void scalar_loop(benchmark::State& state) {
  // The temporary lives to the end of the statement, so the pointer is valid here, and its
  // allocation and release are timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(scalar_to_utf16(text()).data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void with_iconv(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(iconv_to_utf16(text()).data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

}  // namespace

int main(int argc, char** argv) {
  using Body = void (*)(benchmark::State&);
  const std::pair<const char*, Body> cases[] = {{"TextResult100MB/velmora", velmora},
                                                {"TextResult100MB/scalar-loop", scalar_loop},
                                                {"TextResult100MB/iconv", with_iconv}};
  for (const auto& [name, body] : cases)
    benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  return bench_ratio::run(argc, argv);
}
