// The OAuth and Xero signers against a provider on 127.0.0.1 that verifies signatures
// with python3-oauthlib and refuses a reused nonce.
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "net/http_functions.h"
#include "net/oauth_functions.h"
#include "net/request_signer.h"
#include "net/transfer_settings_functions.h"
#include "net_test_support.h"
#include "support/plugin_call.h"
#include "support/test_servers.h"

namespace {

// Runs the Python provider as a child server process for the length of a test; the port in its
// URLs is the one the base class reports.
class OAuthProvider : public vltest_net::ServerProcess {
 public:
  // The base class takes the complete command line, so the choice has to be made in the
  // initializer. Without a key file the script starts with no --rsa-key option, as the tests with
  // a shared secret need it.
  explicit OAuthProvider(const std::string& rsa_key_file = "")
      : ServerProcess(rsa_key_file.empty()
                          ? std::vector<std::string>{"/usr/bin/python3", script()}
                          : std::vector<std::string>{"/usr/bin/python3", script(), "--rsa-key",
                                                     rsa_key_file}) {}
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
  }

 private:
  static std::string script() { return std::string(VL_TEST_SERVERS) + "/oauth_provider.py"; }
};

// The signer and the transfer options live outside the fixture and outlast a test, so they are
// cleared on both sides. A signer left behind would go on signing the requests of whatever test
// ran next.
class OAuthSigners : public ::testing::Test {
 protected:
  void SetUp() override { vltest_net::clear_transfer_state(); }
  void TearDown() override { vltest_net::clear_transfer_state(); }
  vltest::PluginSession session;
};

// Three texts (URL, consumer key, consumer secret) ask for a request token. Five add the token and
// its secret, to exchange that pair for an access token.
vltest::Result token(const std::vector<std::string>& texts) {
  std::vector<vltest::Arg> args;
  for (const auto& t : texts) args.push_back(vltest::text(t));
  return vltest::call(VL_OAuthRequestAccessToken_Deprecated, 321, std::move(args));
}

// The public key of a PEM certificate, as SubjectPublicKeyInfo PEM.
std::string public_key_of(const std::string& certificate) {
  // This BIO reads straight from the string's memory without copying it, so the certificate has to
  // outlive it.
  BIO* in = BIO_new_mem_buf(certificate.data(), static_cast<int>(certificate.size()));
  X509* x509 = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  // A certificate that does not parse leaves the output empty, which the caller checks for. The
  // key from X509_get0_pubkey still belongs to the certificate and is not freed here.
  if (x509 != nullptr) PEM_write_bio_PUBKEY(out, X509_get0_pubkey(x509));
  char* data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  // The data pointer leads into the memory of the output BIO, so the copy has to be made before
  // that BIO is freed.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(out);
  X509_free(x509);
  BIO_free(in);
  return pem;
}

// Folds success and failure into one string, so a single comparison checks both and a failed one
// prints the error code. A code of -1 with last error -1 reads "error -1".
std::string outcome(const vltest::Result& r) {
  return r.code == 0 ? r.text : "error " + std::to_string(r.last_error);
}

TEST_F(OAuthSigners, TokenRequestsThenEveryMethodSignedAsSent) {
  OAuthProvider provider;
  EXPECT_EQ(outcome(token({provider.url("/request_token"), "ck", "cs"})), "rk\rrs");
  // The provider answers the access pair secret first: sorted before it is read.
  EXPECT_EQ(outcome(token({provider.url("/access_token"), "ck", "cs", "rk", "rs"})), "ak\ras");
  ASSERT_NE(g_oauth, nullptr);

  EXPECT_EQ(outcome(vltest::call(VL_HTTP_GET, 152, {provider.url("/resource?q=a%20b&n=1").c_str()})),
            "valid GET ");
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 180,
                                 {provider.url("/resource?x=1").c_str(), "name=caf%C3%A9&n=2"})),
            "valid POST name=caf%C3%A9&n=2");
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 192,
                                 {provider.url("/resource").c_str(), "n=3"})),
            "valid PATCH n=3");
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_DELETE, 184, {provider.url("/resource/7").c_str()})),
            "valid DELETE ");
  // Bodies a signature cannot cover as sent are refused (67), never sent unsigned.
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 180,
                                 {provider.url("/resource").c_str(), "{\"raw\": 1}"})),
            "error 67");
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 188,
                                 {provider.url("/resource").c_str(), "data"})),
            "error 67");
}

TEST_F(OAuthSigners, UrlsAreSignedAsTheProviderSeesThemAndEachParameterOnce) {
  OAuthProvider provider;
  ASSERT_EQ(outcome(token({provider.url("/request_token"), "ck", "cs"})), "rk\rrs");
  ASSERT_EQ(outcome(token({provider.url("/access_token"), "ck", "cs", "rk", "rs"})), "ak\ras");
  const std::string port = std::to_string(provider.port());
  for (const std::string& url : {
           "http://LocalHost:" + port + "/resource",
           "HTTP://127.0.0.1:" + port + "/resource",
           "http://127.0.0.1:" + port + "/a/../resource/./x/.?n=1#part",
           "http://127.0.0.1:" + port + "/resource?oauth_x=1",
           "http://127.0.0.1:" + port + "/resource?oauth_x=1&oauth_x=2&q=3",
       })
    EXPECT_EQ(outcome(vltest::call(VL_HTTP_GET, 152, {url.c_str()})), "valid GET ") << url;
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 180,
                                 {provider.url("/resource?oauth_x=1").c_str(), "oauth_b=2&n=1"})),
            "valid POST oauth_b=2&n=1");
  // A path libcurl is to send as it is, is signed as it is.
  vltest::call(VL_CurlSetOption, 187, {"curlopt_path_as_is", vltest::number(1)});
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_GET, 152, {provider.url("/resource/../x").c_str()})),
            "valid GET ");
}

TEST_F(OAuthSigners, TokenRepliesAreDecodedInEitherOrder) {
  OAuthProvider provider;
  // Secret first and percent-encoded: the access request is signed with the decoded secret.
  EXPECT_EQ(outcome(token({provider.url("/request_token_encoded"), "ck", "cs"})), "re\rr s+&");
  EXPECT_EQ(outcome(token({provider.url("/access_token"), "ck", "cs", "re", "r s+&"})), "ak\ras");
}

TEST_F(OAuthSigners, FailedTokenRequestsInstallNothing) {
  OAuthProvider provider;
  // A signer has to be installed first. Otherwise the null check after the bad reply would pass
  // even if a failure left an old signer in place.
  ASSERT_EQ(outcome(token({provider.url("/request_token"), "ck", "cs"})), "rk\rrs");
  ASSERT_NE(g_oauth, nullptr);
  // A reply of three parameters, a refused signature, an empty URL: no signer after any.
  const auto three = token({provider.url("/three"), "ck", "cs"});
  EXPECT_EQ(three.last_error, 1);
  EXPECT_EQ(three.text, "");
  EXPECT_EQ(g_oauth, nullptr);
  EXPECT_EQ(token({provider.url("/request_token"), "ck", "wrong"}).last_error, 1);
  // Installs a signer again so that the empty URL has something to remove. That removal counts as
  // success with empty text, not as an error.
  ASSERT_EQ(outcome(token({provider.url("/request_token"), "ck", "cs"})), "rk\rrs");
  const auto removed = token({"", "ck", "cs"});
  EXPECT_EQ(removed.code, 0);
  EXPECT_EQ(removed.text, "");
  EXPECT_EQ(g_oauth, nullptr);
  // No server: the transfer's own code stays.
  const int port = vltest_net::free_port();
  // Nothing listens on the free port, so the connection fails with libcurl's code 7, could not
  // connect, and not with the 1 of a refused token.
  EXPECT_EQ(token({"http://127.0.0.1:" + std::to_string(port) + "/request_token", "ck", "cs"})
                .last_error,
            7);
}

TEST_F(OAuthSigners, XeroSignerWithAGeneratedKeyPair) {
  const auto pair = vltest::call(VL_XeroGenerateKeys_Deprecated, 331, {"Velmora Test"});
  ASSERT_EQ(pair.code, 0);
  // The private key comes first in the text and the certificate after it, so one cut yields both
  // halves.
  const auto cut = pair.text.find("-----BEGIN CERTIFICATE-----");
  ASSERT_NE(cut, std::string::npos);
  const std::string public_key = public_key_of(pair.text.substr(cut));
  ASSERT_FALSE(public_key.empty());
  // Declared before the provider and so destroyed after it: the key file stays in place while the
  // server runs.
  vltest_net::ScratchFolder folder;
  const std::string key_file = (folder.path() / "xero.pub").string();
  // The unnamed stream is closed at the end of this statement, so the key is completely on disk
  // before the provider starts with its path.
  std::ofstream(key_file) << public_key;
  OAuthProvider provider(key_file);

  // The key as a host field holds it: lines ending in CR.
  std::string host_key = pair.text.substr(0, cut);
  // Dropping CR first and then turning LF into CR leaves one CR per line for LF and CRLF input
  // alike. In the opposite order the removal would also take the new line ends.
  host_key.erase(std::remove(host_key.begin(), host_key.end(), '\r'), host_key.end());
  std::replace(host_key.begin(), host_key.end(), '\n', '\r');
  ASSERT_EQ(outcome(vltest::call(VL_XeroSetTokens_Deprecated, 330,
                                 {"XEROKEY", vltest::text(host_key)})),
            "");
  ASSERT_NE(g_oauth, nullptr);
  // The signature has to win over an Authorization header set by hand; if this one went out, the
  // provider could not answer "valid".
  vltest::call(VL_Net_Set_Header, 183, {"Authorization", "Basic replaced"});
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_GET, 152, {provider.url("/resource?where=a%3Db").c_str()})),
            "valid GET ");
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 180,
                                 {provider.url("/resource").c_str(), "a=1"})),
            "valid POST a=1");

  // An empty consumer key removes the signer even though a private key is given with it.
  EXPECT_EQ(outcome(vltest::call(VL_XeroSetTokens_Deprecated, 330, {"", vltest::text(host_key)})),
            "");
  EXPECT_EQ(g_oauth, nullptr);
}

// What the Xero signer cannot sign fails the call with 67 before anything is sent.
TEST_F(OAuthSigners, XeroRefusesAKeyThatCannotSignAndARawBody) {
  vltest_net::HttpOrigin origin;
  const auto sent = [&] {  // the log request itself unsigned
    auto signer = std::move(g_oauth);
    const size_t size = vltest_net::origin_log(origin).size();
    g_oauth = std::move(signer);
    return size;
  };
  const auto pair = vltest::call(VL_XeroGenerateKeys_Deprecated, 331, {"Velmora Test"});
  ASSERT_EQ(pair.code, 0);
  const std::string good_key = pair.text.substr(0, pair.text.find("-----BEGIN CERTIFICATE-----"));
  const std::string certificate = pair.text.substr(good_key.size());

  ASSERT_EQ(vltest::call(VL_XeroSetTokens_Deprecated, 330, {"XEROKEY", good_key.c_str()}).code, 0);
  const size_t before = sent();
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 180,
                                 {origin.url("/echo").c_str(), "{\"raw\": 1}"})),
            "error 67");
  EXPECT_EQ(outcome(vltest::call(VL_HTTP_POST_PUT_PATCH, 188, {origin.url("/echo").c_str(), "data"})),
            "error 67");
  EXPECT_EQ(sent(), before);
  const auto form = vltest::call(VL_HTTP_POST_PUT_PATCH, 180, {origin.url("/echo").c_str(), "a=1"});
  EXPECT_EQ(form.code, 0);
  EXPECT_TRUE(vltest_net::contains(form.text, "Authorization: OAuth ")) << form.text;

  for (const std::string& unusable : {std::string("not a key"), certificate, public_key_of(certificate),
                                      good_key.substr(0, good_key.size() / 2)}) {
    ASSERT_EQ(vltest::call(VL_XeroSetTokens_Deprecated, 330, {"XEROKEY", unusable.c_str()}).code, 0);
    const size_t log_size = sent();
    const auto get = vltest::call(VL_HTTP_GET, 152, {origin.url("/echo").c_str()});
    EXPECT_EQ(get.code, -1) << unusable;
    EXPECT_EQ(get.last_error, 67) << unusable;
    EXPECT_EQ(sent(), log_size) << unusable;
  }
}

}  // namespace
