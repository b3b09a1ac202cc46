// Cryptography on 100 MB as the host calls it, beside the command-line tools on the same
// bytes in a file:
// - VL_MessageDigest SHA-256 of a 100 MB text (the host's UTF-16 text read as UTF-8 a piece
//   at a time into the digest) and the digest of a 100 MB container's bytes read in pieces as
//   container parameters are read, each against `openssl dgst -sha256 file`;
// - VL_CipherEncrypt AES-256-CBC of a 100 MB container into a "FILE" container result
//   against `openssl enc -aes-256-cbc -K … -iv … -nosalt` writing a file; the hex text result
//   beside it (twice the bytes, widened to UTF-16 by the host);
// - VL_Base64_Decode_Deprecated of the Base64 text of 100 MB into a container against
//   `base64 -d` writing a file, and VL_Base64_Encode_Deprecated of a 100 MB container
//   against `base64 -w0` writing a file.
// The rows of Base64 and of the digest also run as a user runs them, in a "_vlhost" column
// beside the tool: vlhost on a container imported from the file (VL_FileImport), on the
// file's text (VL_FileReadText) for the digest of text and for decoding, the result written
// to a file (--out for a container), both ratios printed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers.h"
#include "crypto/base64.h"
#include "crypto/base64_functions.h"
#include "crypto/cipher_functions.h"
#include "crypto/digest_functions.h"
#include "crypto/digests.h"
#include "host_call.h"
#include "ratio_report.h"

namespace {

constexpr std::size_t kSize = 100u << 20;
const std::string kKey = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
const std::string kIv = "0F0E0D0C0B0A09080706050403020100";

std::string random_bytes(std::size_t size) {
  std::mt19937_64 random(11);
  std::string s(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t word = random();
    std::memcpy(&s[i], &word, 8);
  }
  return s;
}

std::string ascii_text(std::size_t size) {
  std::mt19937 random(5);
  std::string s(size, ' ');
  for (auto& c : s) c = static_cast<char>(' ' + random() % 95);
  return s;
}

struct Inputs {
  std::string bytes = random_bytes(kSize);
  std::string text = ascii_text(kSize);
  std::string base64 = Base64_Encode(bytes);
  bench_ratio::TempFile bytes_file{bytes};
  bench_ratio::TempFile text_file{text};
  bench_ratio::TempFile base64_file{base64};
};

Inputs& inputs() {
  static Inputs in;
  return in;
}

vltest::Arg container_of(const std::string& bytes) {
  return vltest::container({{"FNAM", "data.bin"}, {"FILE", bytes}});
}

// The container's bytes read as container parameters are read, in pieces into the digest.
class ContainerDigest {
 public:
  explicit ContainerDigest(const std::string& bytes) : value_(container_of(bytes).take()) {
    args_->PushBack(value_.data());
  }
  void time(benchmark::State& state) const {
    for (auto _ : state) {
      MessageDigester digester(2);
      ParameterBytesReader(*args_, 0).read(
          [&](const char* bytes, std::size_t size) { digester.add(bytes, size); });
      benchmark::DoNotOptimize(digester.finish(1));
    }
  }

 private:
  vlhost::Value value_;
  fmx::DataVectUniquePtr args_;
};

void add_call(const std::string& name, const std::shared_ptr<bench_call::HostCall>& call) {
  bench_call::add(name, [call](benchmark::State& state) { call->time(state); });
}

void add_tool(const std::string& name, const std::string& command) {
  bench_call::add(name, [command](benchmark::State& state) {
    bench_ratio::run_reference(state, command);
  });
}

// The group's process-level column: vlhost evaluating the calculation beside the tool.
void add_process(const std::string& group, const std::string& vlhost_command,
                 const std::string& tool_name, const std::string& tool) {
  add_tool(group + "_vlhost/velmora", vlhost_command);
  add_tool(group + "_vlhost/" + tool_name, tool);
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

// Goals: digest within 2.5x (text) and 1.2x (container) of openssl dgst; AES-256-CBC into
// a file result within 1.3x of openssl enc; Base64 within 1.5x of base64 each way.
int main(int argc, char** argv) {
  bench_call::start_session();
  Inputs& in = inputs();
  const std::string out = " > " + bench_ratio::output_path();

  add_call("SHA256_Text_100MB/velmora",
           std::make_shared<bench_call::HostCall>(
               VL_MessageDigest, 154,
               std::vector<vltest::Arg>{vltest::text(in.text), vltest::number(2)}));
  add_tool("SHA256_Text_100MB/openssl", "openssl dgst -sha256 " + in.text_file.path() + out);
  add_process("SHA256_Text_100MB",
              bench_call::vlhost("VL_MessageDigest ( VL_FileReadText ( " +
                                 quoted(in.text_file.path()) + " ) ; 2 )"),
              "openssl", "openssl dgst -sha256 " + in.text_file.path() + out);
  auto container_digest = std::make_shared<ContainerDigest>(in.bytes);
  bench_call::add("SHA256_Container_100MB/velmora",
                  [container_digest](benchmark::State& state) { container_digest->time(state); });
  add_tool("SHA256_Container_100MB/openssl", "openssl dgst -sha256 " + in.bytes_file.path() + out);

  const std::string enc = "openssl enc -aes-256-cbc -K " + kKey + " -iv " + kIv +
                          " -nosalt -in " + in.bytes_file.path() + " -out " +
                          bench_ratio::output_path();
  add_call("AES256CBC_File_100MB/velmora",
           std::make_shared<bench_call::HostCall>(
               VL_CipherEncrypt, 504,
               std::vector<vltest::Arg>{"aes-256-cbc", container_of(in.bytes),
                                        vltest::text(kKey), vltest::text(kIv),
                                        vltest::boolean(true), "out.bin"}));
  add_tool("AES256CBC_File_100MB/openssl", enc);
  add_call("AES256CBC_Hex_100MB/velmora",
           std::make_shared<bench_call::HostCall>(
               VL_CipherEncrypt, 504,
               std::vector<vltest::Arg>{"aes-256-cbc", container_of(in.bytes),
                                        vltest::text(kKey), vltest::text(kIv)}));
  add_tool("AES256CBC_Hex_100MB/openssl", enc);

  add_call("Base64Decode_100MB/velmora",
           std::make_shared<bench_call::HostCall>(
               VL_Base64_Decode_Deprecated, 172,
               std::vector<vltest::Arg>{vltest::text(in.base64), "data.bin"}));
  add_tool("Base64Decode_100MB/base64", "base64 -d " + in.base64_file.path() + out);
  add_process("Base64Decode_100MB",
              std::string(VL_BUILD_DIR) + "/bin/vlhost --out " + bench_ratio::output_path() +
                  " 'VL_Base64_Decode_Deprecated ( VL_FileReadText ( " +
                  quoted(in.base64_file.path()) + " ) ; \"data.bin\" )' > /dev/null",
              "base64", "base64 -d " + in.base64_file.path() + out);
  add_call("Base64Encode_100MB/velmora",
           std::make_shared<bench_call::HostCall>(
               VL_Base64_Encode_Deprecated, 173,
               std::vector<vltest::Arg>{container_of(in.bytes)}));
  add_tool("Base64Encode_100MB/base64", "base64 -w0 " + in.bytes_file.path() + out);
  add_process("Base64Encode_100MB",
              bench_call::vlhost("VL_Base64_Encode_Deprecated ( VL_FileImport ( " +
                                 quoted(in.bytes_file.path()) + " ) )"),
              "base64", "base64 -w0 " + in.bytes_file.path() + out);
  return bench_ratio::run(argc, argv);
}
