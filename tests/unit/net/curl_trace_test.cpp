/*
 * Checks the text CurlTrace makes from libcurl's debug records and the masking that keeps
 * credentials out of it. Records go in through record() with a kind and a size, secrets known by
 * value through add_secrets(), and text() gives the trace with masks applied. The other tests call
 * the masking functions directly, for headers, options, URLs, queries and forms. A mask puts one
 * asterisk for each hidden character, so sizes and row offsets still fit the bytes sent.
 */
#include "net/curl_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "net/secret_masking.h"

namespace {

// The CurlTrace is new at each call, so no byte count or open login passes from one case to the
// next.
std::string traced(int kind, const std::string& data) {
  CurlTrace trace;
  trace.record(kind, data.data(), data.size());
  return trace.text();
}

}  // namespace

// A row holds up to 64 characters, starts with the hexadecimal offset of its first byte and ends
// in a bare CR. The status line has 15 characters plus CR LF, so the next header stands at 17,
// written 0011. In the SSL data case the lone CR and LF, 0x80 and 0x01 become dots, while 0x7f
// stays.
TEST(CurlTraceFormat, RecordsAndRowsAsTheTraceLaysThemOut) {
  struct Case {
    int kind;
    std::string data;
    std::string text;
  };
  const std::string sixty_four(64, 'a');
  // Informational text gets no size line and no offsets, and CURLINFO_END adds nothing even when a
  // byte comes with it.
  const Case cases[] = {
      {CURLINFO_HEADER_IN, "HTTP/1.1 200 OK\r\nServer: x\r\n",
       "<= Recv header, 28 bytes (0x1c)\r0000: HTTP/1.1 200 OK\r0011: Server: x\r"},
      {CURLINFO_DATA_IN, "", "<= Recv data, 0 bytes (00)\r"},
      {CURLINFO_DATA_OUT, sixty_four, "=> Send data, 64 bytes (0x40)\r0000: " + sixty_four + "\r"},
      {CURLINFO_SSL_DATA_IN, sixty_four + "b",
       "<= Recv SSL data, 65 bytes (0x41)\r0000: " + sixty_four + "\r0040: b\r"},
      // A CR LF right after 64 characters gives no empty row.
      {CURLINFO_HEADER_OUT, sixty_four + "\r\nz",
       "=> Send header, 67 bytes (0x43)\r0000: " + sixty_four + "\r0042: z\r"},
      {CURLINFO_SSL_DATA_OUT, std::string("a\rb\nc\x7f\x80\x01", 8),
       "=> Send SSL data, 8 bytes (0x8)\r0000: a.b.c\x7f..\r"},
      {CURLINFO_TEXT, "Connected\n", "== Info: Connected\n"},
      {CURLINFO_END, "x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(traced(c.kind, c.data), c.text) << c.data;
}

TEST(CurlTraceFormat, InfoTextIsWrittenWithItsOwnLength) {
  CurlTrace trace;
  const char text[] = {'a', 'b', 'c'};  // no terminating zero
  // The size is 2 although the array holds three characters, so a trace that ignored the size
  // would show more.
  trace.record(CURLINFO_TEXT, text, 2);
  EXPECT_EQ(trace.text(), "== Info: ab");
}

TEST(CurlTraceBounds, DataRowsStopAtTheLimitPerDirectionAndSayWhatWasLeftOut) {
  CurlTrace trace;
  // Ten chunks of 16384 bytes make 163840. With 98304 reported as left out, 65536 are shown, which
  // is kDataLimit.
  const std::string chunk(16 * 1024, 'Q');
  for (int i = 0; i < 10; ++i) trace.record(CURLINFO_DATA_IN, chunk.data(), chunk.size());
  // Received data has used up its limit by now. Sent data is counted apart and headers do not draw
  // on it, so both must still appear.
  trace.record(CURLINFO_DATA_OUT, "up", 2);
  trace.record(CURLINFO_HEADER_IN, "X: 1\r\n", 6);
  trace.finish();
  const std::string& text = trace.text();
  EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), 'Q')), CurlTrace::kDataLimit);
  EXPECT_NE(text.find("=> Send data, 2 bytes (0x2)\r0000: up\r"), std::string::npos);
  EXPECT_NE(text.find("<= Recv header, 6 bytes (0x6)\r0000: X: 1\r"), std::string::npos);
  EXPECT_NE(text.find("<= Recv data, 98304 bytes left out of the trace\r"), std::string::npos);
  EXPECT_EQ(text.find("=> Send data, 0 bytes left"), std::string::npos);
  EXPECT_LT(text.size(), 80 * 1024u);
  trace.reset();
  EXPECT_EQ(trace.text(), "");
}

TEST(CurlTraceMasking, CredentialsNeverReachTheTrace) {
  CurlTrace trace;
  const std::string request =
      "GET / HTTP/1.1\r\nAuthorization: Basic Ym9iOnMzY3JldA==\r\ncookie: k=v\r\n"
      "Proxy-Authorization: Basic eDp5\r\nAccept: */*\r\n\r\n";
  trace.record(CURLINFO_HEADER_OUT, request.data(), request.size());
  const std::string reply = "Set-Cookie: session=abc\r\n";
  trace.record(CURLINFO_HEADER_IN, reply.data(), reply.size());
  for (const char* line : {"USER alice\r\n", "PASS ftp-pass\r\n", "AUTH PLAIN AGFsaWNlAHB3\r\n"})
    trace.record(CURLINFO_HEADER_OUT, line, std::strlen(line));
  trace.record(CURLINFO_HEADER_IN, "235 ok\r\n", 8);
  // After AUTH LOGIN the client's answers are bare lines with no name to go by. The trace has to
  // remember the open exchange, from the AUTH command through the 334 replies to the 235, or both
  // answers would be readable.
  trace.record(CURLINFO_HEADER_OUT, "AUTH LOGIN\r\n", 12);
  trace.record(CURLINFO_HEADER_IN, "334 VXNlcm5hbWU6\r\n", 18);
  trace.record(CURLINFO_HEADER_OUT, "YWxpY2U=\r\n", 10);
  trace.record(CURLINFO_HEADER_IN, "334 UGFzc3dvcmQ6\r\n", 18);
  trace.record(CURLINFO_HEADER_OUT, "cHc=\r\n", 6);
  trace.record(CURLINFO_HEADER_IN, "235 ok\r\n", 8);
  // The 235 closed the exchange; a state left open would hide this command too.
  trace.record(CURLINFO_HEADER_OUT, "MAIL FROM:<a@b>\r\n", 17);
  // The reply that ends an exchange is still masked when it is a secret header.
  trace.record(CURLINFO_HEADER_OUT, "AUTH X\r\n", 8);
  trace.record(CURLINFO_HEADER_IN, "Set-Cookie: late=1\r\n", 20);
  const std::string& text = trace.text();
  for (const char* secret : {"Ym9iOnMzY3JldA", "k=v", "eDp5", "session=abc", "ftp-pass",
                             "AGFsaWNlAHB3", "YWxpY2U", "cHc=", "late=1"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  // The scheme is hidden with the rest: "Basic " has 6 characters and the encoded part 16,
  // together 22 asterisks.
  EXPECT_NE(text.find("Authorization: " + std::string(22, '*') + "\r"), std::string::npos);
  EXPECT_NE(text.find("0000: PASS ********\r"), std::string::npos);
  EXPECT_NE(text.find("0000: AUTH PLAIN ************\r"), std::string::npos);
  EXPECT_NE(text.find("0000: USER alice\r"), std::string::npos);
  EXPECT_NE(text.find("Accept: */*"), std::string::npos);
  EXPECT_NE(text.find("0000: MAIL FROM:<a@b>\r"), std::string::npos);
}

TEST(SecretMasking, OneListForHeadersAndOptions) {
  // Names match in any case, with or without a blank after the colon, and the line end, CR LF or
  // LF, stays outside the mask.
  EXPECT_EQ(mask_secret_headers("Content-Type: a\r\nSet-Cookie: x=1\r\nAUTHORIZATION:b\n"),
            "Content-Type: a\r\nSet-Cookie: ***\r\nAUTHORIZATION:*\n");
  for (const char* name : {"CURLOPT_USERPWD", "curlopt_proxyuserpwd", "CURLOPT_PASSWORD",
                           "CURLOPT_PROXYPASSWORD", "CURLOPT_TLSAUTH_PASSWORD", "CURLOPT_KEYPASSWD"})
    EXPECT_TRUE(is_secret_option(name)) << name;
  EXPECT_FALSE(is_secret_option("CURLOPT_USERNAME"));
  EXPECT_TRUE(is_secret_header("proxy-authorization"));
  EXPECT_FALSE(is_secret_header("Authorization-Info"));
}

TEST(SecretMasking, UrlCredentialsWhereverAUrlStands) {
  struct Case {
    std::string text;
    // Says that the text is a URL from its first character, so a login counts without "://" before
    // it.
    bool whole_is_url;
    std::string masked;
  };
  // User and password are masked apart and the colon between them stays. In "u:p:q@x@h" the user
  // ends at the first colon and the password at the last "@", so p:q@x gives five asterisks.
  const Case cases[] = {
      {"http://u:pw@h/p", false, "http://*:**@h/p"},
      {"see ftp://user@h and https://a:b@c:1?x=y@z", false, "see ftp://****@h and https://*:*@c:1?x=y@z"},
      {"http://h/path?mail=a@b#c@d", false, "http://h/path?mail=a@b#c@d"},  // no user information
      {"http://u:p:q@x@h", false, "http://*:*****@h"},  // the host follows the last "@"
      {"u:pw@proxy:3128", true, "*:**@proxy:3128"},      // a proxy written without a scheme
      {"u:pw@proxy:3128", false, "u:pw@proxy:3128"},
      {"proxy.example:3128", true, "proxy.example:3128"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    mask_url_credentials(text, c.whole_is_url);
    EXPECT_EQ(text, c.masked) << c.text;
  }
  EXPECT_EQ(shown_option_value("CURLOPT_PROXY", "u:p@h"), "*:*@h");
  EXPECT_EQ(shown_option_value("curlopt_cookie", "a=1; b=2"), "********");
  EXPECT_EQ(shown_option_value("CURLOPT_MAIL_FROM", "<a@b.c>"), "<a@b.c>");
  EXPECT_EQ(shown_option_value("CURLOPT_CAINFO", "/etc/ssl/ca.pem"), "/etc/ssl/ca.pem");
}

TEST(SecretMasking, SentHeaderNamesHoldingASecretWord) {
  for (const char* name : {"X-Api-Key", "x-auth-token", "X-Author", "MY_SECRET", "Password", "X-Passwd",
                           "Authorization", "cookie", "X\x01Token"})
    EXPECT_TRUE(is_secret_request_header(name)) << name;
  // "GET /auth" holds a secret word but is a request line, not a header name, and has to stay
  // readable.
  for (const char* name : {"X-Plain", "Content-Type", "GET /auth", "Accept", "MAIL FROM"})
    EXPECT_FALSE(is_secret_request_header(name)) << name;
  EXPECT_FALSE(is_secret_header("X-Api-Key"));  // received headers keep the exact list

  CurlTrace trace;
  // Up to its colon the request line reads "GET /key" and must come through unmasked. With CR LF
  // it takes 21 bytes, so the X-Api-Key row starts at 0015.
  const std::string sent = "GET /key:1 HTTP/1.1\r\nX-Api-Key: abc\r\nX-Plain: p\r\n\r\n";
  trace.record(CURLINFO_HEADER_OUT, sent.data(), sent.size());
  EXPECT_NE(trace.text().find("0000: GET /key:1 HTTP/1.1\r"), std::string::npos) << trace.text();
  EXPECT_NE(trace.text().find(": X-Api-Key: ***\r"), std::string::npos) << trace.text();
  EXPECT_NE(trace.text().find(": X-Plain: p\r"), std::string::npos);
}

TEST(SecretMasking, InformationalLinesQuotingCredentials) {
  // The first value holds a quotation mark itself. The mask must run to the one before " for
  // domain"; stopping at the first would leave the b readable.
  const std::pair<std::string, std::string> cases[] = {
      {"Added cookie sid=\"a\"b\" for domain h, path /, expire 0\n",
       "Added cookie sid=\"***\" for domain h, path /, expire 0\n"},
      {"Replaced cookie k=\"v\" for domain h, path /, expire 0\n",
       "Replaced cookie k=\"*\" for domain h, path /, expire 0\n"},
      {"Server auth using Basic with user 'bob'\n", "Server auth using Basic with user '***'\n"},
      {"Issue another request to this URL: 'http://u:p@h/x'\n",
       "Issue another request to this URL: 'http://*:*@h/x'\n"},
      {"Connected to h (127.0.0.1) port 80 (#0)\n", "Connected to h (127.0.0.1) port 80 (#0)\n"},
  };
  for (const auto& [line, masked] : cases) {
    CurlTrace trace;
    trace.record(CURLINFO_TEXT, line.data(), line.size());
    EXPECT_EQ(trace.text(), "== Info: " + masked);
  }
}

TEST(CurlTraceMasking, SecretsAndFormFieldsCutBetweenChunks) {
  CurlTrace trace;
  trace.add_secrets({"Sp1itPw"});
  const auto send = [&](int kind, const std::string& data) { trace.record(kind, data.data(), data.size()); };
  send(CURLINFO_HEADER_OUT, "POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n");
  // Each piece keeps its own row, with 3 and 4 asterisks for the two parts of the secret. The
  // field name passwd is cut as well, so that abc belongs to a secret field shows only when the
  // pieces are joined.
  for (const char* piece : {"a=Sp1", "itPw&pass", "wd=abc", "&b=1&c=Sp1itPw"}) send(CURLINFO_DATA_OUT, piece);
  send(CURLINFO_HEADER_IN, "HTTP/1.1 200 OK\r\n");
  send(CURLINFO_HEADER_IN, "Content-Type: text/plain\r\n");
  send(CURLINFO_DATA_IN, "password=plain-text-body");  // no form: only known secrets
  send(CURLINFO_TEXT, "told later: Ta1l\n");
  // Masks are applied when the text is made, so a secret learned after its line was recorded can
  // still be hidden in it.
  const std::string text = trace.text({"Ta1l"});
  for (const char* row : {"0000: a=***\r", "0000: ****&pass\r", "0000: wd=***\r", "0000: &b=1&c=*******\r",
                          "0000: password=plain-text-body\r", "== Info: told later: ****\n"})
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
  // Each text is made anew: a secret given to one reading is not kept.
  EXPECT_NE(trace.text().find("told later: Ta1l"), std::string::npos);
  // A request with another type starts a body that is no form.
  send(CURLINFO_HEADER_OUT, "POST / HTTP/1.1\r\nContent-Type: text/plain\r\n\r\n");
  // If the form type of the earlier request carried over, this field would be masked.
  send(CURLINFO_DATA_OUT, "token=shown");
  EXPECT_NE(trace.text().find("0000: token=shown\r"), std::string::npos);
}

// Over TLS each record's bytes (and informational lines) stand between the data chunks;
// the data limit cuts the last chunk it shows.
TEST(CurlTraceMasking, SecretsCutByOtherRecordsOrByTheDataLimit) {
  // One direction's data has to be joined over the records that stand between: Cu7S gives four
  // asterisks and ecret five, each part in its own row.
  CurlTrace trace;
  trace.add_secrets({"Cu7Secret"});
  const auto send = [&](int kind, const std::string& data) { trace.record(kind, data.data(), data.size()); };
  send(CURLINFO_DATA_IN, "in:Cu7S");
  send(CURLINFO_TEXT, "TLSv1.3 (IN), TLS header, Supplemental data (23):\n");
  send(CURLINFO_SSL_DATA_IN, "\x17\x03\x03");
  send(CURLINFO_DATA_IN, "ecret.");
  // The nine characters "x Cu7Secr" end exactly at the limit, so the secret's last two letters are
  // cut off. The seven in view must be masked although the shown data holds no full match.
  send(CURLINFO_DATA_OUT, std::string(CurlTrace::kDataLimit - 9, 'o') + "x Cu7Secr" + "et and more");
  trace.finish();
  const std::string text = trace.text();
  for (const char* row : {"0000: in:****\r", "0000: *****.\r", "x *******\r"})
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text.substr(text.size() - 300);
  // What merely looks like a secret's start before the cut stays.
  CurlTrace other;
  other.add_secrets({"Cu7Secret"});
  // Four bytes remain before the limit, so Cu7X is the last thing shown. It differs from the
  // secret at its fourth character.
  const std::string data = std::string(CurlTrace::kDataLimit - 4, 'o') + "Cu7X rest";
  other.record(CURLINFO_DATA_IN, data.data(), data.size());
  EXPECT_NE(other.text().find("Cu7X\r"), std::string::npos);
}

TEST(SecretMasking, QueryParametersOfUrlsAndRequestTargets) {
  // Names match in any case. A value ends at "&", a blank or the "#" of a fragment, and a question
  // mark inside the fragment opens no query. A name without "=" has nothing to mask.
  const std::pair<std::string, std::string> cases[] = {
      {"GET /p?api_key=k1&x=2&Access_Token=t HTTP/1.1", "GET /p?api_key=**&x=2&Access_Token=* HTTP/1.1"},
      {"Location: https://h/cb?code=1&client%5Fsecret=s3#frag?token=f", "Location: https://h/cb?code=1&client%5Fsecret=**#frag?token=f"},
      {"URL: 'http://h/?passwd=pw&auth' and ?token=x", "URL: 'http://h/?passwd=**&auth' and ?token=*"},
      {"X-Note: what?token=1 /a?b=c", "X-Note: what?token=1 /a?b=c"},  // no URL before the "?"
      {"a=1&password=x", "a=1&password=x"},  // a form only where a form is
  };
  for (const auto& [line, masked] : cases) {
    std::string text = line;
    mask_query_secrets(text.data(), text.size());
    EXPECT_EQ(text, masked);
  }
  EXPECT_EQ(masked_form_fields("a=1&password=x&my+key=yy&empty=&=v&bare"), "a=1&password=*&my+key=**&empty=&=v&bare");
  EXPECT_EQ(shown_option_value("CURLOPT_COPYPOSTFIELDS", "user=u&pw_token=abc"), "user=u&pw_token=***");
  EXPECT_EQ(shown_option_value("CURLOPT_URL", "http://u:p@h/?key=v"), "http://*:*@h/?key=*");
  // For a user:password option the password starts after the first colon and may hold colons
  // itself: bob:pw:x gives pw:x. An option that is a password gives its full value.
  EXPECT_EQ(secret_option_password("curlopt_userpwd", "bob:pw:x"), "pw:x");
  EXPECT_EQ(secret_option_password("CURLOPT_KEYPASSWD", "kp"), "kp");
  EXPECT_EQ(secret_option_password("CURLOPT_USERNAME", "bob"), "");
}
