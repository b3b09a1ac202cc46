#include <ctime>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "core/plugin/debug_functions.h"
#include "core/plugin/debug_report.h"
#include "core/errors.h"
#include "core/scripting/script_step_functions.h"
#include "core/thread_state.h"
#include "net/curl_trace.h"
#include "net/mail_attachments.h"
#include "net/mail_functions.h"
#include "net/oauth_signers.h"
#include "net/request_signer.h"
#include "net/smtp_sender.h"
#include "net/transfer_settings_functions.h"
#include "net/transfer_state.h"
#include "support/plugin_call.h"
#include "support/test_servers.h"
#include "unit/net/net_test_support.h"
#include "unit/platform/scoped_environment.h"

using vltest::call;

namespace {

class DebugReport : public testing::Test {
 protected:
  void SetUp() override { clear_thread_state(); }
  void TearDown() override { clear_thread_state(); }

  static void clear_thread_state() {
    g_curl_options.clear();
    g_http_proxy = {};
    g_http_custom_headers.clear();
    g_smtp_custom_headers.clear();
    g_http_response_code = 0;
    g_http_response_headers.clear();
    g_curl_trace.reset();
    g_smtp_attachments.clear();
    g_smtp_host = {};
    g_script_steps.clear();
    g_text_encoding = "UTF-8";
    g_oauth.reset();
  }

  static std::string report() {
    DebugReportContext context;
    context.file_id = 18446744073709551615ull;
    context.session_id = 7;
    context.date = "Mon Dec 21 09:05:03 2026";
    return debug_information(context);
  }

  // The text of the "Curl Information" object, from its "{" to its "}".
  static std::string curl_information(const std::string& text) {
    const std::string open = " \"Curl Information\": ";
    const std::string close = ",\n \"Date\"";
    const size_t start = text.find(open);
    const size_t end = text.find(close);
    if (start == std::string::npos || end == std::string::npos) return "(no curl information)";
    return text.substr(start + open.size(), end - start - open.size());
  }

  vltest::PluginSession session;
};

const std::string kEmptyServer =
    "{\n"
    "   \"Password\": \"\",\n"
    "   \"Port\": \"\",\n"
    "   \"Server\": \"\",\n"
    "   \"Username\": \"\"\n"
    "  }";

std::string curl_block(const std::string& options, const std::string& http_headers,
                       const std::string& smtp_headers, const std::string& proxy,
                       const std::string& code, const std::string& response_headers,
                       const std::string& attachments, const std::string& smtp_server,
                       const std::string& trace) {
  return "{\n"
         "  \"Curl Options\": " + options + ",\n"
         "  \"Custom HTTP Headers\": " + http_headers + ",\n"
         "  \"Custom SMTP Headers\": " + smtp_headers + ",\n"
         "  \"HTTP Proxy Information\": " + proxy + ",\n"
         "  \"HTTP Response Code\": " + code + ",\n"
         "  \"HTTP Response Headers\": " + response_headers + ",\n"
         "  \"OAuth Information\": {\n  },\n"
         "  \"SMTP Attachments\": " + attachments + ",\n"
         "  \"SMTP Server Information\": " + smtp_server + ",\n"
         "  \"Trace\": " + trace + "\n"
         " }";
}

const std::string kEmpty = "{\n  }";

// A signer that has received both token pairs.
class SignerWithTokens : public VLXero {
 public:
  SignerWithTokens() : VLXero("consumer", "") {
    request_key_ = "rk";
    request_secret_ = "request-secret";
    access_key_ = "ak";
    access_secret_ = "acc";
  }
};

}  // namespace

TEST_F(DebugReport, FreshThreadReportsEveryMemberSortedWithIndentOne) {
  const std::string expected =
      "{\n"
      " \"Curl Information\": " +
      curl_block(kEmpty, kEmpty, kEmpty, kEmptyServer, "0", "\"\"", kEmpty, kEmptyServer, "\"\"") +
      ",\n"
      " \"Date\": \"Mon Dec 21 09:05:03 2026\",\n"
      " \"FileMaker Information\": {\n"
      "  \"Application\": 1,\n"
      "  \"File ID\": 18446744073709551615,\n"
      "  \"Session ID\": 7,\n"
      "  \"Version\": \"21.0.1\"\n"
      " },\n"
      " \"Last DDL Error\": 0,\n"
      " \"Last Error\": 0,\n"
      " \"Plugin Information\": {\n"
      "  \"Auto Update Version\": \"04010404\",\n"
      "  \"Version\": \"4.1.4\"\n"
      " },\n"
      " \"Script Steps\": {\n"
      " },\n"
      " \"Text Encoding\": \"UTF-8\"\n"
      "}";
  EXPECT_EQ(report(), expected);
}

TEST_F(DebugReport, ThreadStateShowsExactlyWithSecretsMasked) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::string expected;  // the "Curl Information" object
  };
  const std::string proxy_8 =
      "{\n   \"Password\": \"********\",\n   \"Port\": \"3128\",\n"
      "   \"Server\": \"proxy.local\",\n   \"Username\": \"joe\"\n  }";
  const Case cases[] = {
      {"options by the user's name, the password options masked in any letter case",
       [] {
         ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_TIMEOUT", vltest::number(30)}).code, 0);
         ASSERT_EQ(call(VL_CurlSetOption, 187, {"curlopt_userpwd", "joe:pass"}).code, 0);
         ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_KEYPASSWD", "abcde"}).code, 0);
       },
       curl_block("{\n   \"CURLOPT_KEYPASSWD\": \"*****\",\n   \"CURLOPT_TIMEOUT\": \"\",\n"
                  "   \"curlopt_userpwd\": \"********\"\n  }",
                  kEmpty, kEmpty, kEmptyServer, "0", "\"\"", kEmpty, kEmptyServer, "\"\"")},
      {"proxy and mail server passwords masked byte for byte",
       [] {
         ASSERT_EQ(call(VL_HTTP_SetProxy, 186, {"proxy.local", "3128", "joe", "pa55word"}).code, 0);
         ASSERT_EQ(call(VL_SMTPServer, 400, {"mail.local", "25", "ann", "\xc3\xa9t\xc3\xa9"}).code,
                   0);
       },
       curl_block(kEmpty, kEmpty, kEmpty, proxy_8, "0", "\"\"", kEmpty,
                  "{\n   \"Password\": \"*****\",\n   \"Port\": \"25\",\n"
                  "   \"Server\": \"mail.local\",\n   \"Username\": \"ann\"\n  }",
                  "\"\"")},
      {"secret custom headers masked, names compared without case",
       [] {
         g_http_custom_headers = {{"AUTHORIZATION", "Bearer tok"}, {"X-Id", "7"}};
         g_smtp_custom_headers = {{"X-Mailer", "db"}, {"cookie", "s=1"}};
       },
       curl_block(kEmpty,
                  "{\n   \"AUTHORIZATION\": \"**********\",\n   \"X-Id\": \"7\"\n  }",
                  "{\n   \"X-Mailer\": \"db\",\n   \"cookie\": \"***\"\n  }", kEmptyServer,
                  "0", "\"\"", kEmpty, kEmptyServer, "\"\"")},
      {"response code, headers masked, trace, escapes of JSON strings",
       [] {
         g_http_response_code = 404;
         g_http_response_headers = "HTTP/1.1 404 Not Found\r\nSet-Cookie: sid=42\r\n\r\n";
         g_curl_trace.record(CURLINFO_TEXT, "say \"hi\"\\\t\x01", 11);
       },
       curl_block(kEmpty, kEmpty, kEmpty, kEmptyServer, "404",
                  "\"HTTP/1.1 404 Not Found\\r\\nSet-Cookie: ******\\r\\n\\r\\n\"", kEmpty,
                  kEmptyServer, "\"== Info: say \\\"hi\\\"\\\\\\t\\u0001\"")},
      {"attachments by type, the later of one type shown; slashes as the writer leaves them",
       [] {
         g_smtp_attachments.add("/data/a.txt", "text/plain");
         g_smtp_attachments.add("/data/b.pdf", "application/pdf");
         g_smtp_attachments.add("/data/c.txt", "text/plain");
       },
       curl_block(kEmpty, kEmpty, kEmpty, kEmptyServer, "0", "\"\"",
                  "{\n   \"application/pdf\": \"/data/b.pdf\",\n"
                  "   \"text/plain\": \"/data/c.txt\"\n  }",
                  kEmptyServer, "\"\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_thread_state();
    c.set();
    EXPECT_EQ(curl_information(report()), c.expected);
  }
}

TEST_F(DebugReport, OAuthInformationOfAnInstalledSignerWithItsSecretsMasked) {
  g_oauth = std::make_unique<SignerWithTokens>();
  EXPECT_NE(report().find("  \"OAuth Information\": {\n"
                          "   \"Access Key\": \"ak\",\n"
                          "   \"Access Secret\": \"***\",\n"
                          "   \"Last Error\": \"\",\n"
                          "   \"Request Key\": \"rk\",\n"
                          "   \"Request Secret\": \"**************\"\n"
                          "  },\n"),
            std::string::npos)
      << report();
  g_oauth = std::make_unique<VLOAuth>("consumer", "consumer-secret");
  EXPECT_NE(report().find("\"Access Secret\": \"\",\n"), std::string::npos);
  EXPECT_EQ(report().find("consumer-secret"), std::string::npos);
}

TEST_F(DebugReport, ScriptStepsByCalculationWithTheLaterIdAndTheEncoding) {
  g_script_steps = {{3, "Get ( ScriptParameter )"}, {9, "1 + 1"}, {12, "Get ( ScriptParameter )"}};
  g_text_encoding = "ISO-8859-1";
  const std::string text = report();
  EXPECT_NE(text.find(" \"Script Steps\": {\n"
                      "  \"1 + 1\": 9,\n"
                      "  \"Get ( ScriptParameter )\": 12\n"
                      " },\n"
                      " \"Text Encoding\": \"ISO-8859-1\"\n"
                      "}"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.back(), '}');
}

TEST_F(DebugReport, NoSecretAppearsInAnyForm) {
  const std::string password = "Zq7#wordX";
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_PASSWORD", password.c_str()}).code, 0);
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_PROXYUSERPWD", ("u:" + password).c_str()}).code,
            0);
  ASSERT_EQ(call(VL_HTTP_SetProxy, 186, {"p", "1", "u", password.c_str()}).code, 0);
  ASSERT_EQ(call(VL_SMTPServer, 400, {"m", "25", "u", password.c_str()}).code, 0);
  const std::string basic = "Basic " + Base64_Encode("u:" + password);
  g_http_custom_headers = {{"Authorization", basic}, {"Proxy-Authorization", basic}};
  g_http_response_headers = "HTTP/1.1 200 OK\r\nSet-Cookie: k=" + password + "\r\n";
  const std::string sent = "Authorization: " + basic + "\r\n\r\n";
  g_curl_trace.record(CURLINFO_HEADER_OUT, sent.data(), sent.size());

  auto result = call(VL_DebugInformation, 134);
  ASSERT_EQ(result.code, 0);
  for (const std::string& form : {password, password.substr(0, 2) + "*",
                                  "*" + password.substr(password.size() - 2),
                                  Base64_Encode("u:" + password), std::string("Basic ")}) {
    EXPECT_EQ(result.text.find(form), std::string::npos) << form << "\n" << result.text;
  }
  EXPECT_NE(result.text.find("\"CURLOPT_PASSWORD\": \"*********\""), std::string::npos);
}

// A transfer through tinyproxy with the proxy's credentials in its URL, a cookie option and
// secret custom headers: neither its trace nor the report afterwards shows any of them.
TEST_F(DebugReport, CookieOptionUrlCredentialsAndSecretHeaderNamesMaskedInReportAndTrace) {
  vltest_net::HttpOrigin origin;
  vltest_net::AuthenticatingProxy proxy("proxy-user", "Pr0xyPw9");
  const std::string port = std::to_string(proxy.port());
  const std::string proxy_url = "http://proxy-user:Pr0xyPw9@127.0.0.1:" + port;
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_PROXY", proxy_url.c_str()}).code, 0);
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"curlopt_cookie", "sid=C00kieVal"}).code, 0);
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_REFERER", "https://ref:R3ferPw@example.org/p"}).code, 0);
  const auto set_headers = [] {
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"X-Api-Key", "K3yValue1"}, {"x-auth-token", "T0kenVal"},
          {"X-Client-SECRET", "S3cretVal"}, {"X-Author", "Auth0rName"}, {"Password-Hint", "Pw0Hint"},
          {"X-Plain", "plain-value"}})
      ASSERT_EQ(call(VL_Net_Set_Header, 183, {name, value}).code, 0);
  };
  set_headers();
  const auto got = call(VL_HTTP_GET, 152, {origin.url("/status/204").c_str()});
  ASSERT_EQ(got.code, 0);
  ASSERT_EQ(g_http_response_code, 204);  // through the proxy, which wants the URL's login

  // The report shows the transfer's trace and the settings made for the next transfer.
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_NOPROXY", "socks5://pre:Pr3Pw@127.0.0.1:1"}).code, 0);
  ASSERT_EQ(call(VL_HTTP_SetProxy, 186, {"hostuser:H0stPw@proxy.example", "3128"}).code, 0);
  ASSERT_EQ(call(VL_SMTPServer, 400, {"smtps://mailuser:Ma1lPw@mail.example", "465"}).code, 0);
  set_headers();
  const std::string text = call(VL_DebugInformation, 134).text;
  for (const char* secret : {"Pr0xyPw9", "proxy-user", "C00kieVal", "R3ferPw", "ref:", "Pr3Pw",
                             "H0stPw", "hostuser", "Ma1lPw", "mailuser", "K3yValue1", "T0kenVal",
                             "S3cretVal", "Auth0rName", "Pw0Hint"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
  for (const std::string& shown :
       {"\"CURLOPT_PROXY\": \"http://**********:********@127.0.0.1:" + port + "\"",
        std::string("\"curlopt_cookie\": \"*************\""),
        std::string("\"CURLOPT_REFERER\": \"https://***:*******@example.org/p\""),
        std::string("\"Server\": \"********:******@proxy.example\""),
        std::string("\"Server\": \"smtps://********:******@mail.example\""),
        std::string("\"X-Api-Key\": \"*********\""), std::string("\"X-Author\": \"**********\""),
        std::string("\"X-Plain\": \"plain-value\""),
        std::string(": X-Api-Key: *********\\r"), std::string(": x-auth-token: ********\\r"),
        std::string(": X-Plain: plain-value\\r")})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;

  g_curl_options.clear();
  g_http_proxy = {};
  const std::string logged = vltest_net::origin_log(origin).back();
  EXPECT_NE(logged.find("X-Api-Key: K3yValue1"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Cookie: sid=C00kieVal"), std::string::npos) << logged;
}

TEST_F(DebugReport, ShowsTheCodesFromBeforeTheCallThenZero) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    int last_error;
    int last_ddl_error;
  };
  const Case cases[] = {
      {"a failed call's code", [] { MapError(15000, true); }, 15000, 0},
      {"a real failure: an unknown option",
       [] { call(VL_CurlSetOption, 187, {"CURLOPT_NO_SUCH", "1"}); }, 11, 0},
      {"the DDL error too", [] { g_last_ddl_error = 42; }, 0, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoError();
    c.fail();
    auto first = call(VL_DebugInformation, 134);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.last_error, 0);
    EXPECT_NE(first.text.find(" \"Last DDL Error\": " + std::to_string(c.last_ddl_error) +
                              ",\n \"Last Error\": " + std::to_string(c.last_error) + ",\n"),
              std::string::npos)
        << first.text;
    auto second = call(VL_DebugInformation, 134);
    EXPECT_NE(second.text.find(" \"Last DDL Error\": 0,\n \"Last Error\": 0,\n"),
              std::string::npos);
  }
}

TEST_F(DebugReport, HostIdsAndATraceThatIsNoUtf8) {
  auto result = call(VL_DebugInformation, 134);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(result.native_type, 1);
  EXPECT_NE(result.text.find("  \"Application\": 1,\n  \"File ID\": "), std::string::npos);
  EXPECT_EQ(result.text.rfind("{\n \"Curl Information\": {\n", 0), 0u);

  g_curl_trace.record(CURLINFO_TEXT, "\xff\xfe", 2);
  auto refused = call(VL_DebugInformation, 134);
  EXPECT_NE(refused.code, 0);
  EXPECT_EQ(refused.last_error, 10100);
}

TEST(DebugReportDate, CtimeFormWithoutTheLineFeed) {
  {
    ScopedEnvironment zone("TZ", "UTC");
    tzset();
    EXPECT_EQ(report_date(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(report_date(1800522303), "Thu Jan 21 09:05:03 2027");
  }
  tzset();
}
