// A container goes through a named cipher in pieces as the host reads it; the answer must be
// the one the same call gives with the bytes as hex text, which reaches the cipher whole.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/zlib_stream.h"
#include "crypto/cipher_functions.h"
#include "crypto/hex.h"
#include "crypto/named_ciphers.h"
#include "crypto/openssl_library.h"
#include "process/run_program.h"
#include "support/plugin_call.h"

namespace {

constexpr std::size_t kMiB = 1u << 20;

class CipherPieces : public ::testing::Test {
 protected:
  vltest::PluginSession session;
};

// What a call answered, comparable across the two forms of input.
struct Answer {
  std::string bytes;  // the result's bytes, empty on failure
  fmx::errcode error = 0;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << "error " << a.error << ", " << a.bytes.size() << " bytes";
}

// Copies by pointers, so that the unoptimised sanitizer build copies them at memcpy's speed.
std::vector<unsigned char> bytes_of(const std::string& s) {
  const auto* first = reinterpret_cast<const unsigned char*>(s.data());
  return std::vector<unsigned char>(first, first + s.size());
}
std::string string_of(const std::vector<unsigned char>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string as_hex(const std::string& bytes) {
  return hex_upper(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

using CipherStep = std::vector<unsigned char> (*)(const std::string&, const std::vector<unsigned char>&,
                                                  const std::vector<unsigned char>&,
                                                  const std::vector<unsigned char>&, bool);
struct Direction {
  fmx_ExtPluginType function;
  int16_t number;
  CipherStep step;
};
constexpr Direction kEncrypt{VL_CipherEncrypt, 504, CipherEncrypt};
constexpr Direction kDecrypt{VL_CipherDecrypt, 505, CipherDecrypt};

// The data as a container of the streams, the result as a "FILE" container.
Answer from_streams(Direction d, const std::string& cipher, const std::vector<vltest::Stream>& data,
                    const std::string& key, const std::string& iv, bool padding = true) {
  const auto r = vltest::call(d.function, d.number,
                              {vltest::text(cipher), vltest::container(data), vltest::text(key),
                               vltest::text(iv), vltest::boolean(padding), "out.bin"});
  if (r.code != 0) return {{}, r.last_error};
  return {r.streams.size() == 2 ? r.streams[1].bytes : "no file result", 0};
}

Answer from_container(Direction d, const std::string& cipher, const std::string& data,
                      const std::string& key, const std::string& iv, bool padding = true) {
  return from_streams(d, cipher, {{"FILE", data}}, key, iv, padding);
}

// The data as hex text, the result as hex text.
Answer from_hex(Direction d, const std::string& cipher, const std::string& data,
                const std::string& key, const std::string& iv, bool padding = true) {
  const auto r = vltest::call(d.function, d.number,
                              {vltest::text(cipher), vltest::text(as_hex(data)), vltest::text(key),
                               vltest::text(iv), vltest::boolean(padding)});
  if (r.code != 0) return {{}, r.last_error};
  return {string_of(hex_decode(r.text)), 0};
}

// The bytes given to the cipher at once, as the hex text reaches it once decoded, without
// the host's text (which takes most of the time under the sanitizers).
Answer from_bytes(Direction d, const std::string& cipher, const std::string& data,
                  const std::string& key, const std::string& iv, bool padding = true) {
  try {
    return {string_of(d.step(cipher, bytes_of(data), hex_decode(key), hex_decode(iv), padding)), 0};
  } catch (const VLPlugin_Exception& e) {
    return {{}, e.code()};
  }
}

std::string pseudo_random_bytes(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Every cipher OpenSSL lists in the plug-in's context that the plug-in takes, by the name
// OpenSSL gives it first.
std::vector<std::string> accepted_ciphers() {
  std::set<std::string> names;
  EVP_CIPHER_do_all_provided(
      crypto_library(),
      [](EVP_CIPHER* cipher, void* out) {
        static_cast<std::set<std::string>*>(out)->insert(EVP_CIPHER_get0_name(cipher));
      },
      &names);
  std::vector<std::string> accepted;
  for (const auto& name : names) {
    try {
      cipher_algorithm_by_name(name);
      accepted.push_back(name);
    } catch (const VLPlugin_Exception& e) {
      EXPECT_EQ(e.code(), vl_code::kUnknownCipher) << name;
    }
  }
  return accepted;
}

// Key bytes of the cipher's length whose halves differ (XTS refuses equal halves).
std::string key_for(const EVP_CIPHER& cipher) {
  std::string key(static_cast<std::size_t>(EVP_CIPHER_get_key_length(&cipher)), '\0');
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(i * 37 + 11);
  return as_hex(key);
}

std::string iv_for(const EVP_CIPHER& cipher) {
  return as_hex(pseudo_random_bytes(static_cast<std::size_t>(EVP_CIPHER_get_iv_length(&cipher)), 5));
}

// One cipher over the sizes, encryption and decryption, each answer compared with the
// whole bytes' (the hex text's once decoded); the hex text itself is given at the edge.
void compare_forms(const std::string& name, const std::string& plain) {
  const CipherPtr cipher = cipher_algorithm_by_name(name);
  const std::string key = key_for(*cipher);
  const std::string iv = iv_for(*cipher);
  // One short of a piece, a piece and a byte over, one past three pieces. Key wrap takes
  // whole 8-byte blocks only, unless padded: a piece and a byte, and two whole pieces.
  // Byte-wise feedback runs a block per byte: over DES, ARIA and Camellia it gets the piece
  // edge alone (DES-EDE3-CFB8: 4 MB/s). Bit-wise feedback runs a block per bit, so slowly
  // (DES-EDE3-CFB1: 0.5 MB/s) that AES-128-CFB1 alone stands for the mode, at the edge.
  std::vector<std::size_t> sizes = {kMiB - 1, kMiB + 1, 3 * kMiB + 1};
  if (EVP_CIPHER_get_mode(cipher.get()) == EVP_CIPH_WRAP_MODE) sizes = {kMiB + 1, 2 * kMiB};
  if (name.ends_with("-CFB8") && !name.starts_with("AES-")) sizes = {kMiB + 1};
  if (name.ends_with("-CFB1")) sizes = {};
  if (name == "AES-128-CFB1") sizes = {kMiB + 1};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(name + " over " + std::to_string(size) + " bytes");
    const std::string data = plain.substr(0, size);
    const Answer sealed = from_container(kEncrypt, name, data, key, iv);
    const Answer reference = from_bytes(kEncrypt, name, data, key, iv);
    // A cipher that draws a random IV of its own (the triple-DES key wrap) differs from
    // itself: its output's length and its decryption are what can be compared.
    if (sealed != reference && reference != from_bytes(kEncrypt, name, data, key, iv)) {
      EXPECT_EQ(sealed.error, reference.error);
      EXPECT_EQ(sealed.bytes.size(), reference.bytes.size());
    } else {
      EXPECT_EQ(sealed, reference);
      if (size == kMiB + 1) {
        EXPECT_EQ(from_hex(kEncrypt, name, data, key, iv), reference);
      }
    }
    // Decrypt what was made, or (where encryption refused the size) the plain bytes. What
    // was encrypted comes back; the whole bytes' decryption, a pass of the slower ciphers
    // more, is asked for only when it does not.
    const std::string& input = sealed.error == 0 ? sealed.bytes : data;
    const Answer opened = from_container(kDecrypt, name, input, key, iv);
    if (sealed.error != 0 || !(opened == Answer{data, 0})) {
      EXPECT_EQ(opened, from_bytes(kDecrypt, name, input, key, iv));
    }
    if (sealed.error == 0) {
      EXPECT_TRUE(opened.bytes == data) << opened;
    }
  }
}

// Ciphers run side by side: the slowest (bit-wise feedback, triple DES) take seconds each.
TEST_F(CipherPieces, EveryCipherAnswersAsForHexText) {
  const std::string plain = pseudo_random_bytes(3 * kMiB + 1, 1);
  const std::vector<std::string> ciphers = accepted_ciphers();
  ASSERT_GT(ciphers.size(), 50u);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < ciphers.size();) compare_forms(ciphers[i], plain);
    });
  for (auto& worker : workers) worker.join();
}

// python-cryptography's AES-XTS over the bytes: one data unit, tweaked once.
std::string reference_xts(const std::string& data, const std::string& key, const std::string& iv) {
  const auto r = vltest_process::run(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n"
       "e = Cipher(algorithms.AES(bytes.fromhex(sys.argv[1])), modes.XTS(bytes.fromhex(sys.argv[2]))).encryptor()\n"
       "sys.stdout.buffer.write(e.update(sys.stdin.buffer.read()) + e.finalize())\n",
       key, iv},
      {}, data);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// XTS tweaks a data unit once, from the IV: a container of one MiB twice must not give two
// equal halves, and must give what python-cryptography gives, as must the hex-text form.
TEST_F(CipherPieces, XtsTweaksTheWholeContainerOnce) {
  const std::string key = as_hex(pseudo_random_bytes(64, 3));
  const std::string iv = as_hex(pseudo_random_bytes(16, 4));
  const std::string half = pseudo_random_bytes(kMiB, 2);
  const std::string twice = half + half;
  const Answer sealed = from_container(kEncrypt, "aes-256-xts", twice, key, iv);
  ASSERT_EQ(sealed.error, 0);
  ASSERT_EQ(sealed.bytes.size(), twice.size());
  EXPECT_NE(sealed.bytes.substr(0, kMiB), sealed.bytes.substr(kMiB));
  const std::string expected = reference_xts(twice, key, iv);
  EXPECT_TRUE(sealed.bytes == expected);
  EXPECT_EQ(from_hex(kEncrypt, "aes-256-xts", twice, key, iv), sealed);
  const Answer opened = from_container(kDecrypt, "aes-256-xts", expected, key, iv);
  EXPECT_EQ(opened.error, 0);
  EXPECT_TRUE(opened.bytes == twice);

  // A piece and a byte: the last byte steals from the block before it.
  const std::string odd = twice.substr(0, kMiB + 1);
  const Answer odd_sealed = from_container(kEncrypt, "aes-256-xts", odd, key, iv);
  EXPECT_EQ(odd_sealed.error, 0);
  EXPECT_TRUE(odd_sealed.bytes == reference_xts(odd, key, iv));
}

// OpenSSL takes at most 2^20 blocks (16 MiB) in one XTS data unit and refuses more in the
// update step: the container then fails as the hex text does.
TEST_F(CipherPieces, XtsDataUnitLimitAsForHexText) {
  const std::string key = as_hex(pseudo_random_bytes(32, 3));
  const std::string iv = as_hex(pseudo_random_bytes(16, 4));
  const std::string largest(16 * kMiB, 'x');
  const Answer sealed = from_container(kEncrypt, "aes-128-xts", largest, key, iv);
  EXPECT_EQ(sealed.error, 0);
  EXPECT_TRUE(sealed.bytes == reference_xts(largest, key, iv));
  const std::string over = largest + "x";
  const std::pair<Direction, fmx::errcode> directions[] = {{kEncrypt, vl_code::kEncryptUpdate},
                                                           {kDecrypt, vl_code::kDecryptUpdate}};
  for (const auto& [direction, code] : directions) {
    const Answer refused = from_container(direction, "aes-128-xts", over, key, iv);
    EXPECT_EQ(refused, (Answer{{}, code}));
    EXPECT_EQ(from_hex(direction, "aes-128-xts", over, key, iv), refused);
  }
}

// Around the one-update ciphers and two streaming ones: no bytes (as hex text too), padding
// off over whole pieces and a piece and a byte, a "ZLIB" container (inflated whole before
// the cipher), keys and IVs of the wrong length; each as the whole bytes answer.
TEST_F(CipherPieces, NeighboursAnswerAsForWholeBytes) {
  const std::string data = pseudo_random_bytes(2 * kMiB, 6);
  const std::string odd = data.substr(0, kMiB + 1);
  const std::vector<char> deflated = CompressContainerStream(std::vector<char>(odd.begin(), odd.end()));
  for (const char* name : {"aes-128-xts", "aes-128-cbc-cts", "camellia-128-cbc-cts", "id-aes128-wrap",
                           "id-aes128-wrap-pad", "aes-128-cbc", "aes-128-ecb"}) {
    SCOPED_TRACE(name);
    const CipherPtr cipher = cipher_algorithm_by_name(name);
    const std::string key = key_for(*cipher);
    const std::string iv = iv_for(*cipher);
    for (const Direction d : {kEncrypt, kDecrypt}) {
      EXPECT_EQ(from_container(d, name, "", key, iv), from_hex(d, name, "", key, iv));
      EXPECT_EQ(from_container(d, name, "", key, iv), from_bytes(d, name, "", key, iv));
      EXPECT_EQ(from_streams(d, name, {{"FNAM", "a"}}, key, iv), (Answer{{}, vl_code::kNoStream}));
      for (const std::string* bytes : {&data, &odd})
        EXPECT_EQ(from_container(d, name, *bytes, key, iv, false), from_bytes(d, name, *bytes, key, iv, false))
            << bytes->size() << " bytes, no padding";
      EXPECT_EQ(from_streams(d, name, {{"ZLIB", std::string(deflated.begin(), deflated.end())}}, key, iv),
                from_bytes(d, name, odd, key, iv));
      const std::string short_key = key.substr(2);
      EXPECT_EQ(from_container(d, name, odd, short_key, iv), from_bytes(d, name, odd, short_key, iv));
      if (!iv.empty()) {
        EXPECT_EQ(from_container(d, name, odd, key, iv + "00"), (Answer{{}, vl_code::kWrongIvLength}));
      }
    }
  }
}

}  // namespace
