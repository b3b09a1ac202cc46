// Secrets in the trace and the debug report of real transfers: secret query parameters and
// form fields masked by name, every secret the plug-in holds masked by value (as it is and
// percent-encoded), and the token secrets an OAuth provider answers; the servers still get
// every value as given.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/plugin/debug_functions.h"
#include "net/curl_trace.h"
#include "net/http_functions.h"
#include "net/mail_functions.h"
#include "net/oauth_functions.h"
#include "net/oauth_signers.h"
#include "net/request_signer.h"
#include "net/smtp_sender.h"
#include "net/transfer_settings_functions.h"
#include "net_test_support.h"
#include "support/plugin_call.h"
#include "support/test_servers.h"

namespace {

using vltest::call;
using vltest_net::contains;

class TraceSecrets : public ::testing::Test {
 protected:
  void SetUp() override { vltest_net::clear_transfer_state(); }
  void TearDown() override {
    vltest_net::clear_transfer_state();
    g_smtp_host = {};
  }
  // The trace with its rows joined again: what each record showed, in one piece.
  static std::string trace() {
    return std::regex_replace(call(VL_CurlTrace, 190).text, std::regex("\r[0-9a-f]{4,}: "), "|");
  }
  static std::string report() { return call(VL_DebugInformation, 134).text; }
  static void expect_hidden(const std::string& text, const std::vector<std::string>& secrets, const char* where) {
    for (const auto& secret : secrets) EXPECT_FALSE(contains(text, secret)) << where << ": " << secret << "\n" << text;
  }
  vltest::PluginSession session;
};

TEST_F(TraceSecrets, SecretQueryParametersAndFormFieldsAreMaskedYetSentAsGiven) {
  vltest_net::HttpOrigin origin;
  ASSERT_EQ(call(VL_Net_Set_Header, 183, {"X-Passwd", "Hdr9Pw"}).code, 0);
  const std::string query = "api_key=Qk1&x=Pv1&access_token=Tk1&PASSWORD=Pw1&m%5Fpasswd=Wd1&auth=Au1";
  ASSERT_EQ(call(VL_HTTP_GET, 152, {origin.url("/none?" + query).c_str()}).code, 0);
  const std::string get_trace = trace();
  expect_hidden(get_trace, {"Qk1", "Tk1", "Pw1", "Wd1", "Au1", "Hdr9Pw"}, "GET trace");
  EXPECT_TRUE(contains(get_trace, "GET /none?api_key=***&x=Pv1&access_token=***&PASSWORD=***&m%5Fpa|"
                                  "sswd=***&auth=*** HTTP/1.1|"))
      << get_trace;
  EXPECT_TRUE(contains(get_trace, "|X-Passwd: ******|")) << get_trace;

  const std::string form = "user=bob&password=Bp2&client_secret=Cs2&x%2Dauth=Xa2&empty_token=";
  ASSERT_EQ(call(VL_HTTP_POST_PUT_PATCH, 180, {origin.url("/none").c_str(), form.c_str()}).code, 0);
  const std::string post_trace = trace();
  expect_hidden(post_trace, {"Bp2", "Cs2", "Xa2"}, "POST trace");
  EXPECT_TRUE(contains(post_trace, "=> Send data, 65 bytes (0x41)|user=bob&password=***&client_secret=***&x%2Dauth=***&"
                                   "empty_token|=\r"))
      << post_trace;

  // The report masks the same in the options it shows, and the last trace.
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_COPYPOSTFIELDS", "Secret=Pf4&b=2"}).code, 0);
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_REFERER", "http://h/p?api_key=Pf5&z=1"}).code, 0);
  ASSERT_EQ(call(VL_Net_Set_Header, 183, {"X-Passwd", "Hdr9Pw"}).code, 0);
  const std::string text = report();
  expect_hidden(text, {"Pf4", "Pf5", "Hdr9Pw", "Bp2", "Cs2", "Xa2"}, "report");
  for (const char* shown : {"\"CURLOPT_COPYPOSTFIELDS\": \"Secret=***&b=2\"",
                            "\"CURLOPT_REFERER\": \"http://h/p?api_key=***&z=1\"", "\"X-Passwd\": \"******\""})
    EXPECT_TRUE(contains(text, shown)) << shown << "\n" << text;
  g_curl_options.clear();

  // What went out was the values themselves.
  const auto log = vltest_net::origin_log(origin);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(contains(log[0], "GET /none?" + query)) << log[0];
  EXPECT_TRUE(contains(log[0], "X-Passwd: Hdr9Pw")) << log[0];
  EXPECT_TRUE(contains(log[1], form)) << log[1];
}

TEST_F(TraceSecrets, EverySecretHeldIsMaskedByValueWhereverItStands) {
  vltest_net::HttpOrigin origin;
  // A password the transfer is given, one the proxy settings hold (no proxy host: not used)
  // and one set only after the transfer; the echo answers each of them back.
  const std::string own = "Ech0#Pw d";
  ASSERT_EQ(call(VL_HTTP_SetProxy, 186, {"", "", "pu", "Pr0xy/Pw"}).code, 0);
  const std::string body = "n=Ech0%23Pw+d&same=" + own + "&proxy=Pr0xy%2FPw&later=L4ter.Pw&low=Ech0%23Pw%20d";
  const auto r = call(VL_HTTP_POST_PUT_PATCH, 180, {origin.url("/echo").c_str(), body.c_str(), "bob", own.c_str()});
  ASSERT_EQ(r.code, 0) << r.last_error;
  ASSERT_TRUE(contains(r.text, body));  // the reply is the request
  ASSERT_EQ(call(VL_HTTP_SetProxy, 186, {"", "", "", ""}).code, 0);  // the proxy's is kept with the trace
  ASSERT_EQ(call(VL_SMTPServer, 400, {"mail.example", "25", "mu", "L4ter.Pw"}).code, 0);
  const std::vector<std::string> forms = {own, "Ech0%23Pw+d", "Ech0%23Pw%20d", "Pr0xy/Pw", "Pr0xy%2FPw", "L4ter.Pw"};
  const std::string traced = trace();
  expect_hidden(traced, forms, "trace");
  EXPECT_TRUE(contains(traced, "|n=***********&same=*********&proxy=**********&later=********&low|"
                               "=*************"))
      << traced;
  // The echo brought the body back in the received data too.
  ASSERT_NE(traced.find("<= Recv data"), std::string::npos);
  EXPECT_TRUE(contains(traced.substr(traced.find("<= Recv data")), "n=***********&same=*********")) << traced;
  expect_hidden(report(), forms, "report");
}

// Over HTTPS the bytes of each TLS record stand between the data chunks: a
// secret the echo brings back is cut wherever a record ends, and no piece of it shows.
TEST_F(TraceSecrets, SecretsCutBetweenTlsRecordsNeverShow) {
  vltest_net::HttpOrigin origin("localhost");
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_CAINFO", (vltest_net::certificate_folder() / "ca.pem").string().c_str()}).code, 0);
  const std::string password = "Zq7Wv3K";
  std::string body;
  for (int i = 0; i < 6000; ++i) body += password;
  const auto r = call(VL_HTTP_POST_PUT_PATCH, 180, {origin.url("/echo").c_str(), body.c_str(), "bob", password.c_str()});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const std::string traced = trace();
  ASSERT_TRUE(contains(traced, "<= Recv SSL data"));
  const std::regex any_piece("Zq7|q7W|7Wv|Wv3|v3K");
  std::smatch shown;
  EXPECT_FALSE(std::regex_search(traced, shown, any_piece))
      << traced.substr(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, shown.position() - 200)), 400);
}

TEST_F(TraceSecrets, TokenSecretsAProviderAnswersNeverShow) {
  vltest_net::ServerProcess provider({"/usr/bin/python3", std::string(VL_TEST_SERVERS) + "/oauth_provider.py"});
  const auto url = [&](const char* path) { return "http://127.0.0.1:" + std::to_string(provider.port()) + path; };
  struct Case {
    std::string path;
    std::vector<std::string> secrets;  // what follows the consumer key
    std::string reply_secret;          // as the reply writes it
  } cases[] = {
      {"/request_token", {"cs"}, "rs"},
      {"/request_token_encoded", {"cs"}, "r%20s%2B%26"},
      {"/access_token", {"cs", "rk", "rs"}, "as"},
  };
  for (const auto& c : cases) {
    std::vector<vltest::Arg> args = {vltest::text(url(c.path.c_str())), "ck"};
    for (const auto& s : c.secrets) args.push_back(vltest::text(s));
    const auto r = call(VL_OAuthRequestAccessToken_Deprecated, 321, std::move(args));
    ASSERT_EQ(r.code, 0) << c.path << " " << r.last_error;
    const std::string shown = "oauth_token_secret=" + std::string(c.reply_secret.size(), '*');
    const std::string traced = trace();
    EXPECT_TRUE(contains(traced, shown)) << c.path << "\n" << traced;
    EXPECT_FALSE(contains(traced, "oauth_token_secret=" + c.reply_secret)) << c.path;
    const std::string text = report();
    EXPECT_TRUE(contains(text, shown)) << c.path << "\n" << text;
    EXPECT_FALSE(contains(text, "oauth_token_secret=" + c.reply_secret)) << c.path;
  }
}

// The signers' secrets the thread holds: the consumer secret and the Xero signer's key.
TEST_F(TraceSecrets, TheSignersSecretsAndKeyAreHeldSecrets) {
  const std::string key = "-----BEGIN PRIVATE KEY-----\r\nMIIEvQIBADANBgkq\r\n-----END PRIVATE KEY-----\r\n";
  for (const bool xero : {false, true}) {
    if (xero)
      g_oauth = std::make_unique<VLXero>("XEROKEY", key);
    else
      g_oauth = std::make_unique<VLOAuth>("ck", "Cons/Secret");
    const std::string secret = xero ? key : "Cons/Secret";
    const std::string body = "echo " + secret + " and " + (xero ? key : "Cons%2FSecret");
    g_curl_trace.reset();
    g_curl_trace.record(CURLINFO_DATA_IN, body.data(), body.size());
    const std::string traced = call(VL_CurlTrace, 190).text;
    EXPECT_FALSE(contains(traced, xero ? "MIIEvQ" : "Secret")) << traced;
    EXPECT_FALSE(contains(report(), xero ? "MIIEvQ" : "Cons/Secret"));
  }
}

}  // namespace
