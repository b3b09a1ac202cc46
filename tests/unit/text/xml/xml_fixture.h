// XML tests: a plug-in session, a private folder, small documents that attack the parser,
// and runs of the reference tools (xsltproc, xmllint) on the same inputs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process/run_program.h"
#include "support/plugin_call.h"
#include "unit/files/temp_tree.h"

class XMLTest : public ::testing::Test {
 protected:
  // A reference tool's standard output; the test fails when the tool does.
  static std::string tool_output(const std::vector<std::string>& argv) {
    const auto outcome = vltest_process::run(argv);
    EXPECT_EQ(outcome.status, 0) << argv[0] << ": " << outcome.err;
    return outcome.out;
  }

  TempTree t;
  vltest::PluginSession session;
};

// A listening socket on 127.0.0.1 that nothing answers: tells whether anyone tried to
// connect (a document fetching a network entity would).
class ListeningSocket {
 public:
  ListeningSocket() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no listening socket";
    port_ = ntohs(address.sin_port);
  }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;
  ~ListeningSocket() { ::close(fd_); }

  std::string url(const std::string& path = "/x") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  bool was_connected() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

namespace xml_attacks {

// Ten levels of ten-fold entities: 3 * 10^9 bytes when expanded.
inline std::string billion_laughs(const std::string& root_content = "&lol9;") {
  std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    doc += " <!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) doc += "&lol" + std::to_string(level - 1) + ";";
    doc += "\">\n";
  }
  return doc + "]>\n<lolz>" + root_content + "</lolz>\n";
}

// A document that names an outside resource as an external entity.
inline std::string external_entity(const std::string& system_id) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY x SYSTEM \"" + system_id +
         "\">]>\n<a>&x;</a>\n";
}

// An external parameter entity, read while the DTD is: the classic blind XXE.
inline std::string external_parameter_entity(const std::string& system_id) {
  return "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + system_id + "\"> %p;]>\n<a>x</a>\n";
}

// `depth` nested elements, each holding `text` before its child.
inline std::string nested(int depth, const std::string& text = "") {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "<a>" + text;
  for (int i = 0; i < depth; ++i) doc += "</a>";
  return doc;
}

}  // namespace xml_attacks
