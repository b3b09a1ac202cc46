#include "net/oauth_signing.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "net/oauth_functions.h"
#include "net/oauth_request_uri.h"
#include "process/run_program.h"
#include "support/plugin_call.h"

namespace {

// RFC 5849, section 1.2: the photo request with the printer's token credentials.
const OAuthKeys kPhotoKeys{"dpf43f3p2l4k3l03", "kd94hf93k423kf44", "nnch734d00sl2jdk",
                           "pfkkdhi9sl3r4s00"};
// The two query parameters are part of what is signed, so the verifier gets this full URL although
// the signed URL comes back without them.
const char* const kPhotoUrl = "http://photos.example.net/photos?file=vacation.jpg&size=original";

// Escapes quotes, backslashes and line feeds, which covers URLs, form bodies and PEM keys. Text
// with other control characters must not be passed, since JSON does not allow them bare in a
// string.
std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// oauthlib's verdict on a request as it goes out: the signed URL with its query, the
// Authorization header or the form body.
std::string verdict(const std::string& method, const std::string& uri,
                    const std::string& authorization, const std::string& body,
                    const std::string& secrets_json) {
  // The secrets arrive as bare JSON members without braces and are spliced in last, so HMAC and
  // RSA requests share this function.
  std::string input = "{\"method\": " + json_text(method) + ", \"uri\": " + json_text(uri) +
                      ", \"body\": " + json_text(body) + ", \"headers\": {";
  if (!authorization.empty()) input += "\"Authorization\": " + json_text(authorization);
  if (!body.empty()) {
    // The comma is needed only when an Authorization header stands before this one. The content
    // type matters: form parameters count towards an OAuth signature only in a body declared as a
    // form.
    if (!authorization.empty()) input += ", ";
    input += "\"Content-Type\": \"application/x-www-form-urlencoded\"";
  }
  input += "}, " + secrets_json + "}";
  const auto outcome = vltest_process::run(
      {"/usr/bin/python3", VL_OAUTH_VERIFIER}, {}, input);
  // An invalid signature is reported in the output and still exits with 0; any other status means
  // the script itself failed.
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return outcome.out;
}

std::string hmac_secrets(const OAuthKeys& keys) {
  return "\"client_secret\": " + json_text(keys.consumer_secret) +
         ", \"token_secret\": " + json_text(keys.token_secret);
}

TEST(OAuthSigning, Rfc5849PhotoRequestAsOauthlibSignsIt) {
  const OAuthSignedRequest signed_request = oauth_sign_request(
      kPhotoUrl, "", "GET", OAuthSignatureMethod::kHmacSha1, kPhotoKeys, "chapoH", "137131202");
  EXPECT_EQ(signed_request.url, "http://photos.example.net/photos");
  // liboauth always sends oauth_version="1.0" (optional in RFC 5849), so the signature is
  // that of the example with the version parameter; oauthlib gives the same one.
  EXPECT_EQ(signed_request.authorization,
            "OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_nonce=\"chapoH\", "
            "oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"137131202\", "
            "oauth_token=\"nnch734d00sl2jdk\", oauth_version=\"1.0\", "
            "oauth_signature=\"1IAE9RzK%2BDqSqVTdQ%2F0zWANXVzs%3D\"");
  EXPECT_EQ(verdict("GET", kPhotoUrl, signed_request.authorization, "", hmac_secrets(kPhotoKeys)),
            "valid\n");
}

// Every method is signed for itself, and form parameters are signed with the protocol
// parameters and kept in the body.
TEST(OAuthSigning, HmacSignaturesVerifyAtOauthlib) {
  // The space and the ampersand are deliberate. The HMAC key joins the two escaped secrets with
  // "&", here consumer%26secret&token%20secret, so a signer that did not escape them would compute
  // another key.
  const OAuthKeys keys{"consumer key", "consumer&secret", "token", "token secret"};
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    const std::string url = "http://127.0.0.1:8080/api/items?q=a%20b&n=1";
    const auto in_header =
        oauth_sign_request(url, "", method, OAuthSignatureMethod::kHmacSha1, keys);
    EXPECT_EQ(verdict(method, url, in_header.authorization, "", hmac_secrets(keys)), "valid\n")
        << method;
    // The method is part of the signed text, so a GET signature has to fail as POST, and that of
    // any other method as GET.
    const std::string wrong_method = std::string(method) == "GET" ? "POST" : "GET";
    EXPECT_EQ(verdict(wrong_method, url, in_header.authorization, "", hmac_secrets(keys)),
              "invalid\n");

    // With a form body the protocol parameters travel in the body, so the verifier gets no
    // Authorization header for this request.
    const auto with_form = oauth_sign_request(url, "name=caf%C3%A9&count=2", method,
                                              OAuthSignatureMethod::kHmacSha1, keys);
    EXPECT_NE(with_form.form_body.find("name=caf%C3%A9"), std::string::npos);
    EXPECT_NE(with_form.form_body.find("oauth_signature="), std::string::npos);
    EXPECT_EQ(verdict(method, with_form.url, "", with_form.form_body, hmac_secrets(keys)),
              "valid\n")
        << method << " " << with_form.form_body;
  }
}

TEST(OAuthSigning, TheBaseStringUriIsTheOneTheRequestGoesTo) {
  const OAuthKeys keys{"ck", "cs", "ak", "as"};
  struct Case {
    const char* written;
    const char* sent;  // what the provider rebuilds from the request libcurl sends
    const char* base;
  };
  const Case cases[] = {
      {"HTTP://Example.COM:80/a/./b/../c?x=1#frag", "http://example.com/a/c?x=1",
       "http://example.com/a/c"},
      {"https://user:pw@Example.com:443", "https://example.com/", "https://example.com/"},
      {"http://example.com:8080/A/..?X=Y", "http://example.com:8080/?X=Y",
       "http://example.com:8080/"},
      {"http://[::1]:80/p/q/../r", "http://[::1]/p/r", "http://[::1]/p/r"},
      {"http://example.com:0080/p", "http://example.com/p", "http://example.com/p"},
      {"https://example.com:08443/p", "https://example.com:8443/p", "https://example.com:8443/p"},
      {"http://example.com/p?oauth_x=1&b=2", "http://example.com/p?oauth_x=1&b=2",
       "http://example.com/p"},
      // A "+" is a blank and an "&" a separator in the query only, not in the path.
      {"http://example.com/a+b/c%2Bd?e=f+g", "http://example.com/a+b/c%2Bd?e=f+g",
       "http://example.com/a+b/c%2Bd"},
      {"http://example.com/a&b=c/d?e=1&f", "http://example.com/a&b=c/d?e=1&f",
       "http://example.com/a&b=c/d"},
      {"http://example.com/p?q=a?b&r", "http://example.com/p?q=a?b&r", "http://example.com/p"},
  };
  for (const Case& c : cases) {
    const auto signed_request =
        oauth_sign_request(c.written, "", "GET", OAuthSignatureMethod::kHmacSha1, keys);
    EXPECT_EQ(signed_request.url, c.base) << c.written;
    EXPECT_EQ(verdict("GET", c.sent, signed_request.authorization, "", hmac_secrets(keys)),
              "valid\n")
        << c.written << " " << signed_request.authorization;
  }
  // A parameter of the query or the body is signed once and stays where it is.
  const auto with_own = oauth_sign_request("http://example.com/p?oauth_x=1", "oauth_y=2",
                                           "POST", OAuthSignatureMethod::kHmacSha1, keys);
  EXPECT_EQ(with_own.authorization.find("oauth_x"), std::string::npos) << with_own.authorization;
  EXPECT_EQ(with_own.authorization.find("oauth_y"), std::string::npos) << with_own.authorization;
  EXPECT_EQ(verdict("POST", "http://example.com/p?oauth_x=1", with_own.authorization,
                    "oauth_y=2", hmac_secrets(keys)),
            "valid\n");

  // RFC 3986, 5.2.4 and 5.4.
  const std::pair<const char*, const char*> paths[] = {
      {"/a/b/c/./../../g", "/a/g"}, {"mid/content=5/../6", "mid/6"}, {"/..", "/"},
      {"/a/b/..", "/a/"},           {"/./a/.", "/a/"},                 {"/a//b/../c", "/a//c"},
      {"", ""},                     {"/a/.b/..c", "/a/.b/..c"},        {"/../../x", "/x"},
  };
  for (const auto& [path, removed] : paths) EXPECT_EQ(remove_dot_segments(path), removed) << path;
}

TEST(OAuthSigning, NoncesAreRandomAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string nonce = oauth_nonce();
    // A nonce is 32 lower-case hexadecimal digits. The set drops duplicates, so fewer than 200
    // entries at the end would mean that one came twice.
    EXPECT_EQ(nonce.size(), 32u);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(nonce);
  }
  EXPECT_EQ(seen.size(), 200u);
  // Both calls have the same input and no nonce, so whatever differs between the headers comes
  // from the signer.
  const auto a = oauth_sign_request(kPhotoUrl, "", "GET", OAuthSignatureMethod::kHmacSha1, kPhotoKeys);
  const auto b = oauth_sign_request(kPhotoUrl, "", "GET", OAuthSignatureMethod::kHmacSha1, kPhotoKeys);
  EXPECT_NE(a.authorization, b.authorization);
}

class XeroKeys : public ::testing::Test {
 protected:
  vltest::PluginSession session;
};

// Cuts from the BEGIN line through the END line with its line feed, or returns empty text when
// either is absent. The label has to match in full: "PRIVATE KEY" does not find a block headed
// "RSA PRIVATE KEY".
std::string block(const std::string& pem, const std::string& label) {
  const std::string begin = "-----BEGIN " + label + "-----\n";
  const std::string end = "-----END " + label + "-----\n";
  const auto from = pem.find(begin);
  const auto to = pem.find(end);
  if (from == std::string::npos || to == std::string::npos) return {};
  return pem.substr(from, to + end.size() - from);
}

TEST_F(XeroKeys, KeyPairSignsRequestsThatVerify) {
  const auto r = vltest::call(VL_XeroGenerateKeys_Deprecated, 331, {"Velmora Test"});
  ASSERT_EQ(r.code, 0);
  const std::string key = block(r.text, "PRIVATE KEY");
  const std::string certificate = block(r.text, "CERTIFICATE");
  ASSERT_FALSE(key.empty());
  ASSERT_FALSE(certificate.empty());
  // Shows that the key comes first and that nothing stands before, between or after the two
  // blocks.
  EXPECT_EQ(r.text, key + certificate);

  const auto text = vltest_process::run({"openssl", "x509", "-noout", "-text"}, {}, certificate);
  ASSERT_EQ(text.status, 0);
  // The line feed right after the name shows that a single argument adds no further entries to the
  // subject.
  EXPECT_NE(text.out.find("Subject: O = Velmora Test\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Public-Key: (2048 bit)"), std::string::npos);
  EXPECT_NE(text.out.find("Exponent: 65537"), std::string::npos);
  EXPECT_NE(text.out.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos);
  const auto public_key =
      vltest_process::run({"openssl", "x509", "-noout", "-pubkey"}, {}, certificate);
  ASSERT_EQ(public_key.status, 0);

  // The Xero signer's form: RSA-SHA1, the consumer key also as token key.
  const OAuthKeys keys{"XEROKEY", key, "XEROKEY", ""};
  // The value decodes to Status="PAID". Its escaped equals sign has to stay within the value when
  // the parameters are split for signing.
  const std::string url = "https://127.0.0.1/api.xro/2.0/Invoices?where=Status%3D%22PAID%22";
  const auto signed_request = oauth_sign_request(url, "", "GET", OAuthSignatureMethod::kRsaSha1, keys);
  EXPECT_EQ(signed_request.authorization.rfind("OAuth ", 0), 0u);
  // The public key is taken from the certificate, so a valid verdict also proves that the private
  // key and the certificate belong together.
  const std::string rsa = "\"rsa_public_key\": " + json_text(public_key.out);
  EXPECT_EQ(verdict("GET", url, signed_request.authorization, "", rsa), "valid\n");
  EXPECT_EQ(verdict("PUT", url, signed_request.authorization, "", rsa), "invalid\n");
}

TEST_F(XeroKeys, RefusedNameEntryAnswersTheLibraryCode) {
  // A country in an X.509 name is a two-letter code, so the third argument cannot be stored. The
  // library's code is checked just for being non-zero.
  const auto r = vltest::call(VL_XeroGenerateKeys_Deprecated, 331, {"Org", "Unit", "Not a country"});
  EXPECT_EQ(r.code, -1);
  EXPECT_NE(r.last_error, 0);
}

}  // namespace
