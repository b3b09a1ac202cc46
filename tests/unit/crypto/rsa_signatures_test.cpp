/*
 * Checks the plug-in's RSA signing and verifying calls against the openssl command, which makes
 * the keys and serves as the independent peer. The suite generates its key files once into a
 * temporary folder, and the tests read them back by name and pass their text through two small
 * wrappers around the plug-in functions. Because PKCS#1 v1.5 signatures are deterministic, many
 * tests compare signatures byte for byte and use one result as the expected value for other key
 * forms, containers or threads. Failures are told apart by code: a signature that doesn't match is
 * an ordinary answer of 0, while an unusable key, digest or Base64 text sets an error.
 */
#include "crypto/rsa_signatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/zlib_stream.h"
#include "crypto/base64.h"
#include "crypto/cipher_functions.h"
#include "openssl_tool.h"
#include "support/plugin_call.h"

namespace {

// One RSA key pair in every PEM form, and an EC key, made by the openssl command.
class RsaSignatures : public ::testing::Test {
 protected:
  // Runs once before the first test, as generating keys is slow. The lambda returns nothing
  // because ASSERT_EQ needs a void function.
  static void SetUpTestSuite() {
    keys_ = new Keys;
    OpenSSLTool& t = keys_->tool;
    const auto run = [&](std::vector<std::string> args) {
      const auto outcome = t.run(std::move(args));
      ASSERT_EQ(outcome.status, 0) << outcome.err;
    };
    // This key must come first: the other RSA files are all derived from it, so a signature made
    // with one private form has to verify with either public form.
    run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", t.path("pkcs8.pem")});
    run({"pkey", "-in", t.path("pkcs8.pem"), "-traditional", "-out", t.path("pkcs1.pem")});
    run({"pkey", "-in", t.path("pkcs8.pem"), "-aes-256-cbc", "-passout", "pass:s3cret", "-out",
         t.path("pkcs8-enc.pem")});
    // With -traditional the encryption is declared in header lines inside the PEM block, whereas
    // the PKCS#8 file above carries it inside the encoded structure. The two take different
    // decoding paths.
    run({"pkey", "-in", t.path("pkcs8.pem"), "-traditional", "-aes-128-cbc", "-passout",
         "pass:s3cret", "-out", t.path("pkcs1-enc.pem")});
    run({"pkey", "-in", t.path("pkcs8.pem"), "-pubout", "-out", t.path("spki.pem")});
    // Reads the public key just written, so it has to follow that step.
    run({"rsa", "-pubin", "-in", t.path("spki.pem"), "-RSAPublicKey_out", "-out", t.path("pkcs1-pub.pem")});
    run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", t.path("ec.pem")});
    run({"pkey", "-in", t.path("ec.pem"), "-pubout", "-out", t.path("ec-pub.pem")});
  }
  // Deleting the keys also destroys the tool, whose destructor removes the folder with the key
  // files.
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }
  // Reads the file anew on each call. A file that can't be opened gives an empty string, which
  // then shows up as a key error in the test.
  static std::string key(const std::string& name) { return keys_->tool.read(name); }
  static OpenSSLTool& tool() { return keys_->tool; }

  // Built and destroyed with each test's fixture object, unlike the keys, which the whole suite
  // shares.
  vltest::PluginSession session;

 private:
  struct Keys {
    OpenSSLTool tool;
  };
  // A pointer rather than an object, so that the folder exists only between suite set-up and
  // tear-down.
  static Keys* keys_;
};
RsaSignatures::Keys* RsaSignatures::keys_ = nullptr;

// An empty digest name selects SHA-256, and the signature comes back as Base64 in the result's
// text.
vltest::Result sign(const std::string& data, const std::string& pem,
                    const std::string& passphrase = "", const std::string& digest = "") {
  return vltest::call(VL_SignatureGenerateRSA, 502,
                      {vltest::text(data), vltest::text(pem), vltest::text(passphrase),
                       vltest::text(digest)});
}
// The signature is a ready-made argument because it has two forms: Base64 as text, or the raw
// bytes in a container.
vltest::Result verify(const std::string& data, const std::string& pem, vltest::Arg signature,
                      const std::string& digest = "") {
  return vltest::call(VL_SignatureVerifyRSA, 503,
                      {vltest::text(data), vltest::text(pem), std::move(signature),
                       vltest::text(digest)});
}

std::string base64_text(const std::string& bytes) { return Base64_Encode(bytes); }
std::string bytes_of(const std::string& base64) {
  const auto b = Base64_Decode(base64);
  return {b.begin(), b.end()};
}

// Both directions against the openssl command; PKCS#1 v1.5 signatures are deterministic,
// so the bytes must match too.
TEST_F(RsaSignatures, MatchTheOpenSSLToolBothWays) {
  const std::string data = "data to be signed\r\nwith two lines";
  const std::string data_file = tool().write("data", data);
  for (const char* digest : {"", "sha1", "sha512", "md5"}) {
    // The empty name is compared with the tool's -sha256, which pins the plug-in's default digest.
    const std::string option = *digest ? std::string("-") + digest : "-sha256";
    const auto reference =
        tool().run({"dgst", option, "-sign", tool().path("pkcs8.pem"), data_file});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto ours = sign(data, key("pkcs8.pem"), "", digest);
    ASSERT_EQ(ours.code, 0) << digest;
    EXPECT_EQ(bytes_of(ours.text), reference.out) << digest;

    tool().write("sig", bytes_of(ours.text));
    const auto checked = tool().run({"dgst", option, "-verify", tool().path("spki.pem"),
                                     "-signature", tool().path("sig"), data_file});
    EXPECT_EQ(checked.status, 0) << digest << checked.out << checked.err;
    // The reverse direction: the tool's own signature goes through the plug-in's verification.
    EXPECT_EQ(verify(data, key("spki.pem"), vltest::text(base64_text(reference.out)), digest).number, 1)
        << digest;
  }
}

// A container's stream is digested as the host reads it, a piece at a time: the signature is
// the openssl tool's over the same file, and a "ZLIB" container signs its inflated bytes.
TEST_F(RsaSignatures, ContainersAreSignedInPieces) {
  // 3 MiB plus 11 bytes, so the length is no multiple of the 64-byte SHA-256 block and the last
  // piece ends inside one.
  std::string data(3 * (1u << 20) + 11, '\0');
  // The second term shifts the pattern, which would otherwise repeat every 256 bytes: byte 0 is 0,
  // but byte 1024 is 13312 + 1, which is 1 modulo 256. Lost or swapped pieces therefore change the
  // digest.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + i / 977);
  const std::string data_file = tool().write("big", data);
  const auto reference = tool().run({"dgst", "-sha256", "-sign", tool().path("pkcs8.pem"), data_file});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const auto box = vltest::container({{"FNAM", "big"}, {"FILE", data}});
  const auto ours = vltest::call(VL_SignatureGenerateRSA, 502, {box, vltest::text(key("pkcs8.pem"))});
  ASSERT_EQ(ours.code, 0);
  EXPECT_EQ(bytes_of(ours.text), reference.out);
  // The same signature over empty data must fail, which shows that the container's content really
  // was digested.
  EXPECT_EQ(verify("", key("spki.pem"), vltest::text(ours.text)).number, 0);
  const auto checked = vltest::call(VL_SignatureVerifyRSA, 503,
                                    {box, vltest::text(key("spki.pem")), vltest::text(ours.text)});
  EXPECT_EQ(checked.number, 1);
  const std::vector<char> gz = CompressContainerStream(std::vector<char>(data.begin(), data.end()));
  const auto zlib = vltest::call(VL_SignatureGenerateRSA, 502,
                                 {vltest::container({{"FNAM", "big"}, {"ZLIB", std::string(gz.begin(), gz.end())}}),
                                  vltest::text(key("pkcs8.pem"))});
  EXPECT_EQ(zlib.text, ours.text);
}

// The legacy digests come from the plug-in's context for signatures too, whatever the
// process's own configuration allows.
TEST_F(RsaSignatures, LegacyDigestsSignAndVerify) {
  const std::string data_file = tool().write("legacy-data", "abc");
  for (const char* digest : {"md4"}) {
    const auto ours = sign("abc", key("pkcs8.pem"), "", digest);
    ASSERT_EQ(ours.code, 0) << digest << " " << ours.last_error;
    EXPECT_EQ(verify("abc", key("spki.pem"), vltest::text(ours.text), digest).number, 1) << digest;
    // Naming one provider stops the tool from loading the default one by itself, so both are
    // listed: legacy for MD4, default for RSA.
    const auto reference = tool().run({"dgst", std::string("-") + digest, "-provider", "legacy",
                                       "-provider", "default", "-sign", tool().path("pkcs8.pem"),
                                       data_file});
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(bytes_of(ours.text), reference.out) << digest;
  }
}

TEST_F(RsaSignatures, EveryPrivateKeyFormSignsAlike) {
  const std::string expected = sign("abc", key("pkcs8.pem")).text;
  EXPECT_EQ(sign("abc", key("pkcs1.pem")).text, expected);
  EXPECT_EQ(sign("abc", key("pkcs8-enc.pem"), "s3cret").text, expected);
  EXPECT_EQ(sign("abc", key("pkcs1-enc.pem"), "s3cret").text, expected);
  // Lines ending in carriage returns, as host fields keep them.
  std::string cr = key("pkcs1.pem");
  std::replace(cr.begin(), cr.end(), '\n', '\r');
  EXPECT_EQ(sign("abc", cr).text, expected);
  // Lines ending in CR LF, as files of other systems keep them; the public key too.
  const auto crlf = [](std::string pem) {
    // The insert moves the line feed to at + 1, so the search resumes at at + 2. With a line feed
    // at 27, the CR lands on 27, the LF on 28, and the search goes on from 29. Starting one
    // earlier would find the same line feed forever.
    for (std::size_t at = pem.find('\n'); at != std::string::npos; at = pem.find('\n', at + 2))
      pem.insert(at, "\r");
    return pem;
  };
  EXPECT_EQ(sign("abc", crlf(key("pkcs8.pem"))).text, expected);
  EXPECT_EQ(sign("abc", crlf(key("pkcs8-enc.pem")), "s3cret").text, expected);
  EXPECT_EQ(verify("abc", crlf(key("spki.pem")), vltest::text(expected)).number, 1);
  EXPECT_EQ(verify("abc", crlf(key("pkcs1-pub.pem")), vltest::text(expected)).number, 1);
  // A signature into a file: the bytes themselves.
  const auto file = vltest::call(VL_SignatureGenerateRSA, 502,
                                 {"abc", vltest::text(key("pkcs8.pem")), "", "", "abc.sig"});
  ASSERT_EQ(file.streams.size(), 2u);
  EXPECT_EQ(file.file_name, "abc.sig");
  EXPECT_EQ(file.streams[1].bytes, bytes_of(expected));
}

// A thread keeps the keys it decoded last: only the same key text (and passphrase) reuses
// one, and threads never see each other's.
TEST_F(RsaSignatures, KeptKeysServeOnlyTheirOwnText) {
  // This success has to come first: it gives the thread a decoded key to keep, so the next two
  // calls show that the same text with another passphrase doesn't reach it.
  const std::string expected = sign("abc", key("pkcs8-enc.pem"), "s3cret").text;
  EXPECT_EQ(sign("abc", key("pkcs8-enc.pem"), "wrong").last_error, 17001);
  EXPECT_EQ(sign("abc", key("pkcs8-enc.pem"), "").last_error, 17001);
  EXPECT_EQ(sign("abc", key("pkcs8-enc.pem"), "s3cret").text, expected);
  EXPECT_EQ(sign("abc", key("ec.pem")).last_error, 17001);
  EXPECT_EQ(verify("abc", key("spki.pem"), vltest::text(expected)).number, 1);
  // An EC public key is readable, so the answer is 0 and not an error, unlike signing with an EC
  // private key.
  EXPECT_EQ(verify("abc", key("ec-pub.pem"), vltest::text(expected)).number, 0);
  EXPECT_EQ(verify("abc", key("pkcs1-pub.pem"), vltest::text(expected)).number, 1);

  const auto run = [&](const std::vector<std::string>& args) {
    return tool().run(std::vector<std::string>(args));
  };
  ASSERT_EQ(run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", tool().path("other.pem")}).status, 0);
  ASSERT_EQ(run({"pkey", "-in", tool().path("other.pem"), "-pubout", "-out", tool().path("other-pub.pem")}).status, 0);
  const std::string other = sign("abc", key("other.pem")).text;
  EXPECT_NE(other, expected);
  EXPECT_EQ(verify("abc", key("other-pub.pem"), vltest::text(other)).number, 1);
  // The 1024-bit key makes signatures of 128 bytes, the 2048-bit key needs 256, so this can't
  // match.
  EXPECT_EQ(verify("abc", key("spki.pem"), vltest::text(other)).number, 0);

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Each thread switches keys every round, and neighbouring thread numbers use opposite keys
        // in the same round: in round 0, thread 0 signs with pkcs8.pem and thread 1 with
        // other.pem.
        const bool mine = (t + round) % 2 == 0;
        const std::string data = "data " + std::to_string(t) + "/" + std::to_string(round);
        const auto s = sign(data, key(mine ? "pkcs8.pem" : "other.pem"));
        if (verify(data, key(mine ? "spki.pem" : "other-pub.pem"), vltest::text(s.text)).number != 1) ++wrong;
        // The crossed public key must answer 0, so a kept key served for the wrong text is caught
        // in both directions.
        if (verify(data, key(mine ? "other-pub.pem" : "spki.pem"), vltest::text(s.text)).number != 0) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(RsaSignatures, SigningFailures) {
  // The last passphrase begins with the right one, so a comparison of only the first characters
  // would be noticed.
  for (const char* pass : {"", "wrong", "s3cret-but-longer"}) {
    EXPECT_EQ(sign("abc", key("pkcs8-enc.pem"), pass).last_error, 17001) << pass;
    EXPECT_EQ(sign("abc", key("pkcs1-enc.pem"), pass).last_error, 17001) << pass;
  }
  EXPECT_EQ(sign("abc", std::string(2000, 'p'), "").last_error, 17001);  // no PEM at all
  // 900 characters end well before the closing line of a 2048-bit key's PEM block.
  const std::string truncated = key("pkcs8.pem").substr(0, 900);
  EXPECT_EQ(sign("abc", truncated).last_error, 17001);
  EXPECT_EQ(sign("abc", key("ec.pem")).last_error, 17001);  // not an RSA key
  EXPECT_EQ(sign("abc", key("spki.pem")).last_error, 17001);
  // The key is good here, so the code can only come from the digest name.
  const auto unknown = sign("abc", key("pkcs8.pem"), "", "no-such-digest");
  EXPECT_EQ(unknown.code, -1);
  EXPECT_EQ(unknown.last_error, 17007);
}

TEST_F(RsaSignatures, VerifyAnswersZeroForEveryWrongSignature) {
  const std::string data = "some data";
  const std::string sig = bytes_of(sign(data, key("pkcs8.pem")).text);
  EXPECT_EQ(verify(data, key("spki.pem"), vltest::text(Base64_Encode(sig))).number, 1);
  EXPECT_EQ(verify(data, key("pkcs1-pub.pem"), vltest::text(Base64_Encode(sig))).number, 1);
  // Base64 with line breaks, and the bytes in a container.
  std::string wrapped = Base64_Encode(sig);
  // The step is 64 characters plus the two just inserted. A 256-byte signature is 344 characters
  // of Base64, so breaks go in at 64, 130, 196, 262 and 328, giving 354.
  for (std::size_t at = 64; at < wrapped.size(); at += 66) wrapped.insert(at, "\r\n");
  EXPECT_EQ(verify(data, key("spki.pem"), vltest::text(wrapped)).number, 1);
  EXPECT_EQ(verify(data, key("spki.pem"), vltest::container({{"FILE", sig}})).number, 1);

  // Also checks that both codes stay 0, so that a mismatch can be told from a call that failed.
  // The signature goes in as raw bytes.
  const auto wrong = [&](const std::string& d, const std::string& s, const std::string& pem,
                         const std::string& digest) {
    const auto r = verify(d, pem, vltest::container({{"FILE", s}}), digest);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.last_error, 0);
    return r.number;
  };
  EXPECT_EQ(wrong("some datA", sig, key("spki.pem"), ""), 0);
  EXPECT_EQ(wrong(data, sig.substr(0, sig.size() - 1), key("spki.pem"), ""), 0);  // one byte short
  EXPECT_EQ(wrong(data, sig, key("spki.pem"), "sha1"), 0);
  // The reverse of the line above: signed with SHA-1, verified with the default SHA-256.
  EXPECT_EQ(wrong(data, bytes_of(sign(data, key("pkcs8.pem"), "", "sha1").text), key("spki.pem"), ""), 0);
  EXPECT_EQ(wrong(data, sig, key("ec-pub.pem"), ""), 0);  // a key of another kind is used as it is
  EXPECT_EQ(wrong(data, "", key("spki.pem"), ""), 0);
}

TEST_F(RsaSignatures, VerifyFailures) {
  // A valid signature, so that each refusal below comes from the one argument that was spoiled.
  const std::string sig = sign("x", key("pkcs8.pem")).text;
  EXPECT_EQ(verify("x", key("pkcs8.pem"), vltest::text(sig)).last_error, 17002);  // private, not public
  EXPECT_EQ(verify("x", key("spki.pem").substr(0, 200), vltest::text(sig)).last_error, 17002);
  EXPECT_EQ(verify("x", "", vltest::text(sig)).last_error, 17002);
  // An encrypted public-key block is refused, never a passphrase asked for.
  for (const char* name : {"pkcs1-pub.pem", "spki.pem"}) {
    std::string encrypted = key(name);
    // PEM encryption headers belong between the BEGIN line and the Base64 body and end with a
    // blank line, hence the insertion just after the first line feed.
    encrypted.insert(encrypted.find('\n') + 1,
                     "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n");
    EXPECT_EQ(verify("x", encrypted, vltest::text(sig)).last_error, 17002) << name;
  }
  EXPECT_EQ(verify("x", key("spki.pem"), vltest::text(sig), "nope").last_error, 17007);
  // Text that isn't Base64 fails the call with -1, whereas well-formed bytes that don't match only
  // answer 0.
  const auto not_base64 = verify("x", key("spki.pem"), vltest::text("%%%"));
  EXPECT_EQ(not_base64.code, -1);
  EXPECT_EQ(not_base64.last_error, -1);
}

}  // namespace
