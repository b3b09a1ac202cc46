/*
 * Runs FTP, explicit FTPS and HTTPS transfers against servers on the local machine and judges them
 * by the files left on the server, the answer codes and the trace. Options such as the trusted
 * authority lie in shared state that lasts from one call to the next, so the steps within a test
 * build on each other, and the fixture clears that state around each test.
 */
#include <filesystem>

#include "net_test_support.h"

using vltest::call;
using vltest::container;
using vltest::number;
using vltest::text;
using namespace vltest_net;

namespace {

class NetServers : public testing::Test {
 protected:
  void SetUp() override { clear_transfer_state(); }
  void TearDown() override { clear_transfer_state(); }

  static std::string ftp_url(const FtpServer& server, const std::string& path,
                             const std::string& scheme = "ftp") {
    return scheme + "://127.0.0.1:" + std::to_string(server.port()) + path;
  }
  // The setting stays for the later calls of the test; before it, the test servers' certificates
  // are refused.
  static void trust_test_ca() {
    call(VL_CurlSetOption, 187,
         {"CURLOPT_CAINFO", text((certificate_folder() / "ca.pem").string())});
  }
};

}  // namespace

TEST_F(NetServers, FtpUploadAndDeleteWithThePasswordMasked) {
  FtpServer server;
  const auto uploaded = call(VL_FTP_Upload, 189,
                             {text(ftp_url(server, "/up.txt")), container({{"FILE", "ftp bytes"}}),
                              "alice", "ftp-pass"});
  EXPECT_EQ(uploaded.code, 0);
  EXPECT_EQ(read_file(server.root() / "up.txt"), "ftp bytes");
  const std::string trace = call(VL_CurlTrace, 190).text;
  EXPECT_TRUE(contains(trace, "PASS ********")) << trace;
  EXPECT_FALSE(contains(trace, "ftp-pass"));

  std::filesystem::create_directory(server.root() / "dir");
  write_file(server.root() / "dir" / "a b.txt", "x");
  // The %20 is decoded before the command is formed, so the server gets the single name dir/a
  // b.txt, relative to the login folder.
  const auto deleted =
      call(VL_FTP_Delete, 191, {text(ftp_url(server, "/dir/a%20b.txt")), "alice", "ftp-pass"});
  EXPECT_EQ(deleted.code, 0);
  EXPECT_FALSE(std::filesystem::exists(server.root() / "dir" / "a b.txt"));
  EXPECT_TRUE(contains(call(VL_CurlTrace, 190).text, "dele dir/a b.txt"));

  const auto wrong =
      call(VL_FTP_Upload, 189, {text(ftp_url(server, "/w.txt")), "data", "alice", "nope"});
  EXPECT_EQ(wrong.code, -1);
  EXPECT_EQ(wrong.last_error, CURLE_LOGIN_DENIED);
}

TEST_F(NetServers, FtpRefusesCommandsSmuggledIntoTheNameAndUnreadableData) {
  FtpServer server;
  write_file(server.root() / "keep.txt", "k");
  // Decoded, the first two would end the command line early and send DELE keep.txt as a second
  // command, and the third puts a NUL in the name. That keep.txt is still there afterwards shows
  // that no such command ran.
  for (const char* path : {"/x%0d%0aDELE%20keep.txt", "/x%0aDELE%20keep.txt", "/x%00y"}) {
    const auto refused = call(VL_FTP_Delete, 191, {text(ftp_url(server, path)), "alice", "ftp-pass"});
    EXPECT_EQ(refused.code, -1) << path;
    EXPECT_EQ(refused.last_error, CURLE_URL_MALFORMAT) << path;
  }
  EXPECT_TRUE(std::filesystem::exists(server.root() / "keep.txt"));

  // A URL that cannot be parsed at all gives -1 and not a libcurl code.
  const auto unparsable = call(VL_FTP_Delete, 191, {"ftp://[bad", "alice", "ftp-pass"});
  EXPECT_EQ(unparsable.last_error, -1);

  // The container has a file name but no data stream, which stops the upload with error 10 before
  // a file appears on the server.
  const auto unreadable = call(VL_FTP_Upload, 189,
                               {text(ftp_url(server, "/empty.txt")), container({{"FNAM", "a"}}),
                                "alice", "ftp-pass"});
  EXPECT_EQ(unreadable.last_error, 10);
  EXPECT_FALSE(std::filesystem::exists(server.root() / "empty.txt"));
}

// Explicit FTPS on the control connection: login and commands go encrypted and the server
// is verified. (This pyftpdlib drops TLS data connections, so nothing is listed: NOBODY.)
TEST_F(NetServers, FtpsDeleteOverAVerifiedControlConnection) {
  FtpServer server(true);
  write_file(server.root() / "tls.txt", "t");
  // The host name takes part in the certificate check, so the URL says localhost where ftp_url
  // would say 127.0.0.1.
  const std::string url = "ftp://localhost:" + std::to_string(server.port()) + "/tls.txt";
  // CURLUSESSL_ALL makes the transfer fail rather than go on unencrypted.
  call(VL_CurlSetOption, 187, {"CURLOPT_USE_SSL", number(CURLUSESSL_ALL)});
  call(VL_CurlSetOption, 187, {"CURLOPT_NOBODY", number(1)});
  // Without the test authority the check fails before the delete is carried out, so the file is
  // still there.
  EXPECT_EQ(call(VL_FTP_Delete, 191, {text(url), "alice", "ftp-pass"}).last_error,
            CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(std::filesystem::exists(server.root() / "tls.txt"));
  trust_test_ca();
  const auto deleted = call(VL_FTP_Delete, 191, {text(url), "alice", "ftp-pass"});
  EXPECT_EQ(deleted.code, 0) << deleted.last_error;
  EXPECT_FALSE(std::filesystem::exists(server.root() / "tls.txt"));
  EXPECT_TRUE(contains(call(VL_CurlTrace, 190).text, "SSL certificate verify ok"));
}

TEST_F(NetServers, HttpsVerifiesThePeerUnlessTheOptionsSaySo) {
  HttpOrigin good("localhost");
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(good.url("/echo"))}).last_error,
            CURLE_PEER_FAILED_VERIFICATION);  // the test authority is not trusted yet
  trust_test_ca();
  const auto trusted = call(VL_HTTP_GET, 152, {text(good.url("/echo/tls"))});
  EXPECT_EQ(trusted.code, 0);
  EXPECT_TRUE(contains(trusted.text, "GET /echo/tls"));

  // Trusting the authority does not help a certificate made for another name or one that signed
  // itself.
  for (const char* certificate : {"wrong-name", "self-signed"}) {
    HttpOrigin bad(certificate);
    const auto refused = call(VL_HTTP_GET, 152, {text(bad.url("/echo"))});
    EXPECT_EQ(refused.code, -1) << certificate;
    EXPECT_EQ(refused.last_error, CURLE_PEER_FAILED_VERIFICATION) << certificate;
  }
  HttpOrigin self_signed("self-signed");
  // Only the check of the issuer chain is switched off; libcurl compares the host name under a
  // separate option.
  call(VL_CurlSetOption, 187, {"CURLOPT_SSL_VERIFYPEER", number(0)});
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(self_signed.url("/echo"))}).code, 0);
}
