// The SMTP test server (tests/servers/smtp_server.py on aiosmtpd) and the messages it
// received, each read back by Python's email package.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/test_servers.h"

namespace vltest_net {

struct ReceivedPart {
  std::string type;
  std::string file_name;
  std::string payload;  // decoded
};

struct ReceivedMail {
  std::string user;  // who logged in, empty without AUTH
  std::string sender;
  std::vector<std::string> recipients;
  std::vector<std::pair<std::string, std::string>> headers;    // as parsed, in order
  std::vector<std::pair<std::string, std::string>> addresses;  // (field, address) as parsed
  std::vector<std::pair<std::string, std::string>> display_names;  // (field, name), decoded
  std::vector<ReceivedPart> parts;                              // every part, depth first
  int defects = -1;
  std::string raw;   // the message, dots unstuffed
  std::string wire;  // the bytes after the 354 reply through the end of data
};

class MailServer {
 public:
  // mode: "plain", "starttls", "tls" (AUTH as alice/mail-pass) or "drop".
  // discard: messages are accepted unread (benchmarks).
  explicit MailServer(const std::string& mode, const std::string& refuse = "", bool discard = false);
  int port() const { return server_->port(); }
  // What has arrived so far, oldest first.
  std::vector<ReceivedMail> received() const;

 private:
  ScratchFolder folder_;
  std::unique_ptr<ServerProcess> server_;
};

}  // namespace vltest_net
