/*
 * Checks how a curl option travels from its name to a stored value: the table gives the name a
 * kind and a code, the kind decides whether and how the value is converted, and the result lands
 * in the global map g_curl_options. The table tests only look names up, while the fixture tests go
 * through the plugin function and then read the map. One function sets, erases or clears,
 * depending on whether it gets two arguments, one or none. Because the map outlives a call, steps
 * within a test build on each other.
 */
#include "net/curl_option.h"

#include <gtest/gtest.h>

#include "net/transfer_settings_functions.h"
#include "net/transfer_state.h"
#include "support/plugin_call.h"

using vltest::call;
using vltest::number;

namespace {

// The map is global, so it is emptied on both sides of a test: before, so that size checks start
// from zero, and after, so that no option stays set for other tests in the same process.
class CurlOptions : public testing::Test {
 protected:
  void SetUp() override { g_curl_options.clear(); }
  void TearDown() override { g_curl_options.clear(); }
};

}  // namespace

TEST(CurlOptionTable, NamesFindTheirKindAndCodeInAnyCase) {
  struct Row {
    const char* name;
    curl_option_kind kind;
    int code;
  };
  // The codes are libcurl's own numbers, which carry the argument type: 10000 is added for pointer
  // options and 30000 for curl_off_t ones. CURLOPT_USERAGENT is thus 10018 and
  // CURLOPT_MAXFILESIZE_LARGE 30117, while long options such as CURLOPT_TIMEOUT keep the plain 13.
  const Row rows[] = {
      {"CURLOPT_URL", kind_not_settable, 10002},
      {"curlopt_timeout", kind_long, 13},
      {"CurlOpt_HttpGet", kind_long, 80},
      {"CURLOPT_USERAGENT", kind_string, 10018},
      {"CURLOPT_FTPPORT", kind_string, 10017},
      {"CURLOPT_TLSAUTH_TYPE", kind_string, 10206},
      {"CURLOPT_EXPECT_100_TIMEOUT_MS", kind_long, 227},
      {"CURLOPT_MAXFILESIZE_LARGE", kind_off_t, 30117},
      {"CURLOPT_POSTFIELDS", kind_pointer, 10015},
      {"CURLOPT_HTTPAUTH", kind_named_constant, 107},
      {"CURLOPT_WRITEHEADER", kind_not_settable, 10029},
      {"CURLOPT_CLOSEPOLICY", kind_not_settable, 72},
      {"VL_CURLOPT_FORCE_STARTTLS", kind_plugin_option, 10000},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(curl_option_kind_of(row.name), row.kind) << row.name;
    EXPECT_EQ(curl_option_code_of(row.name), row.code) << row.name;
  }
  // This name has a kind but no code, so asking for its code throws. Code that handles a name has
  // to look at the kind first and stop at kind_not_settable.
  EXPECT_EQ(curl_option_kind_of("CURLMOPT_PIPELINING"), kind_not_settable);
  EXPECT_THROW(curl_option_code_of("CURLMOPT_PIPELINING"), std::out_of_range);
  // Names are not trimmed: the leading space alone makes a known option unknown.
  for (const char* unknown : {"CURLOPT_LOGIN_OPTIONS", "CURLOPT_HEADERDATA", " CURLOPT_TIMEOUT", ""})
    EXPECT_THROW(curl_option_kind_of(unknown), std::out_of_range) << unknown;
}

TEST(CurlOptionTable, NamedConstantsAreExactNamesOrNumbers) {
  EXPECT_EQ(VLCurlOption::named_constants("CURLAUTH_DIGEST"), 2);
  EXPECT_EQ(VLCurlOption::named_constants("CURLAUTH_ANY"), -17);
  // This is 2 to the power 31, one more than a signed 32-bit integer holds, so the result needs a
  // wider type.
  EXPECT_EQ(VLCurlOption::named_constants("CURLAUTH_ONLY"), 2147483648L);
  EXPECT_EQ(VLCurlOption::named_constants("8"), 8);
  // Text that is no known name is read as a leading number: blanks are skipped and reading stops
  // at the x. Without digits the result is 0, which also happens to names joined with a bar, since
  // they are not split.
  EXPECT_EQ(VLCurlOption::named_constants("  -17x"), -17);
  EXPECT_EQ(VLCurlOption::named_constants("basic"), 0);
  EXPECT_EQ(VLCurlOption::named_constants("CURLAUTH_BASIC|CURLAUTH_DIGEST"), 0);
}

TEST_F(CurlOptions, SetEraseAndClearKeepNamesAsGiven) {
  EXPECT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_TIMEOUT", number(30)}).code, 0);
  EXPECT_EQ(call(VL_CurlSetOption, 187, {"curlopt_timeout", number(40)}).code, 0);
  // The table ignores case but the map does not, so two spellings of one option live side by side
  // with their own values.
  ASSERT_EQ(g_curl_options.size(), 2u);
  EXPECT_EQ(g_curl_options.at("CURLOPT_TIMEOUT")->as_long(), 30);
  EXPECT_EQ(g_curl_options.at("curlopt_timeout")->as_long(), 40);

  // A name without a value erases. This third spelling was never stored, so the call fails with
  // 401 and both entries stay.
  const auto absent = call(VL_CurlSetOption, 187, {"CURLOPT_Timeout"});
  EXPECT_EQ(absent.code, -1);
  EXPECT_EQ(absent.last_error, 401);
  EXPECT_EQ(g_curl_options.size(), 2u);

  EXPECT_EQ(call(VL_CurlSetOption, 187, {"curlopt_timeout"}).code, 0);
  EXPECT_EQ(g_curl_options.size(), 1u);
  EXPECT_EQ(call(VL_CurlSetOption, 187).code, 0);
  EXPECT_TRUE(g_curl_options.empty());
}

TEST_F(CurlOptions, RefusedOptionsAnswerTheirCodeAndKeepTheEarlierEntry) {
  ASSERT_EQ(call(VL_CurlSetOption, 187, {"CURLOPT_USERAGENT", "agent/1"}).code, 0);
  struct Case {
    const char* name;
    fmx::errcode code;
  };
  // Two refusals are told apart: 13000 for names the table knows but does not let a caller set,
  // pointer options included, and 11 for a name it does not know.
  for (const Case c : {Case{"CURLOPT_URL", 13000}, Case{"CURLOPT_FAILONERROR", 13000},
                       Case{"CURLOPT_PROTOCOLS", 13000}, Case{"CURLOPT_SSL_OPTIONS", 13000},
                       Case{"CURLMOPT_PIPELINING", 13000}, Case{"CURLOPT_POSTFIELDS", 13000},
                       Case{"CURLOPT_LOGIN_OPTIONS", 11}}) {
    const auto refused = call(VL_CurlSetOption, 187, {c.name, "x"});
    EXPECT_EQ(refused.code, -1) << c.name;
    EXPECT_EQ(refused.last_error, c.code) << c.name;
  }
  EXPECT_EQ(g_curl_options.size(), 1u);
  EXPECT_EQ(g_curl_options.at("CURLOPT_USERAGENT")->as_string(), "agent/1");
}

TEST_F(CurlOptions, ValuesAreConvertedByKind) {
  call(VL_CurlSetOption, 187, {"CURLOPT_HTTPAUTH", "CURLAUTH_DIGEST"});
  call(VL_CurlSetOption, 187, {"CURLOPT_PROXYAUTH", "basic"});
  call(VL_CurlSetOption, 187, {"CURLOPT_MAXFILESIZE_LARGE", number(1.9)});
  // Fractions are cut toward zero, so -1.9 becomes -1 where rounding down would give -2. A number
  // beyond the 64-bit range, such as 1e300, is held at the largest value.
  call(VL_CurlSetOption, 187, {"CURLOPT_RESUME_FROM_LARGE", number(-1.9)});
  call(VL_CurlSetOption, 187, {"CURLOPT_INFILESIZE_LARGE", number(1e300)});
  EXPECT_EQ(g_curl_options.at("CURLOPT_HTTPAUTH")->as_long(), 2);
  EXPECT_EQ(g_curl_options.at("CURLOPT_PROXYAUTH")->as_long(), 0);
  EXPECT_EQ(g_curl_options.at("CURLOPT_MAXFILESIZE_LARGE")->as_curl_off_t(), 1);
  EXPECT_EQ(g_curl_options.at("CURLOPT_RESUME_FROM_LARGE")->as_curl_off_t(), -1);
  EXPECT_EQ(g_curl_options.at("CURLOPT_INFILESIZE_LARGE")->as_curl_off_t(), INT64_MAX);
}

TEST_F(CurlOptions, ForceStartTlsIsSeenOnlyUnderItsExactSpelling) {
  // The lowercase name does not switch the option on, because curl_force_tls looks for the exact
  // key. Under that key the value counts too: 0 leaves it off, and the later 1 replaces it.
  call(VL_CurlSetOption, 187, {"vl_curlopt_force_starttls", number(1)});
  EXPECT_FALSE(curl_force_tls(g_curl_options));
  call(VL_CurlSetOption, 187, {"VL_CURLOPT_FORCE_STARTTLS", number(0)});
  EXPECT_FALSE(curl_force_tls(g_curl_options));
  call(VL_CurlSetOption, 187, {"VL_CURLOPT_FORCE_STARTTLS", number(1)});
  EXPECT_TRUE(curl_force_tls(g_curl_options));
}

TEST_F(CurlOptions, TextsWrittenIntoALineRefuseLineBreaksAndZeros) {
  // The last name repeats the first in lowercase, so the refusal has to work in any case, like the
  // table.
  const char* const on_the_wire[] = {
      "CURLOPT_USERAGENT",     "CURLOPT_REFERER",         "CURLOPT_COOKIE",
      "CURLOPT_RANGE",         "CURLOPT_ACCEPT_ENCODING", "CURLOPT_CUSTOMREQUEST",
      "CURLOPT_MAIL_AUTH",     "CURLOPT_MAIL_FROM",       "CURLOPT_FTPPORT",
      "CURLOPT_FTP_ACCOUNT",   "CURLOPT_FTP_ALTERNATIVE_TO_USER",
      "CURLOPT_USERNAME",      "CURLOPT_PASSWORD",        "CURLOPT_USERPWD",
      "CURLOPT_PROXYUSERNAME", "CURLOPT_PROXYUSERPWD",    "CURLOPT_RTSP_SESSION_ID",
      "CURLOPT_RTSP_STREAM_URI", "CURLOPT_RTSP_TRANSPORT", "curlopt_useragent",
  };
  // The explicit length 3 keeps the zero byte and the b after it; built from the literal alone,
  // the string would end at "a".
  const std::string breaks[] = {"a\r\nRCPT TO:<x@example.org>", "a\nb", "a\rb",
                                std::string("a\0b", 3), "\n"};
  for (const char* name : on_the_wire) {
    // A valid value is stored first, so the check after the loop shows that none of the refused
    // ones replaced or erased it.
    ASSERT_EQ(call(VL_CurlSetOption, 187, {name, "kept"}).code, 0) << name;
    for (const std::string& value : breaks) {
      const auto refused = call(VL_CurlSetOption, 187, {name, vltest::text(value)});
      EXPECT_EQ(refused.code, -1) << name;
      EXPECT_EQ(refused.last_error, 43) << name;
    }
    EXPECT_EQ(g_curl_options.at(name)->as_string(), "kept") << name;
  }
  // Bodies, paths and secrets that never go into a line keep every byte.
  for (const char* name : {"CURLOPT_COPYPOSTFIELDS", "CURLOPT_CAINFO", "CURLOPT_PROXYPASSWORD",
                           "CURLOPT_KEYPASSWD", "CURLOPT_COOKIEJAR"}) {
    EXPECT_EQ(call(VL_CurlSetOption, 187, {name, "a\r\nb"}).code, 0) << name;
    EXPECT_EQ(g_curl_options.at(name)->as_string(), "a\r\nb") << name;
  }
}
