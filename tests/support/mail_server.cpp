/*
 * Runs the SMTP server script as a child process and reads back what it records. The two sides
 * meet in the scratch folder: the server leaves one numbered text file for a message, and
 * received() parses the files anew on every call. A line holds tab-separated fields, the first
 * naming its kind; free-form content is base64, so tabs and line ends in it cannot break the
 * format.
 */
#include "support/mail_server.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "crypto/base64.h"

namespace vltest_net {

namespace {

// getline yields no field after a final tab, so that empty field is added by hand: a line of name,
// tab, To, tab gives three fields, the last empty.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  if (!line.empty() && line.back() == '\t') out.emplace_back();
  return out;
}

std::string decoded(const std::string& base64) {
  const auto bytes = Base64_Decode(base64);
  return {bytes.begin(), bytes.end()};
}

ReceivedMail read_mail(const std::filesystem::path& path) {
  ReceivedMail mail;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto f = fields(line);
    if (f.empty()) continue;
    const std::string& kind = f[0];
    // A field missing from the line reads as empty, so short lines need no check of their own.
    const auto at = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (kind == "auth") mail.user = at(1);
    else if (kind == "from") mail.sender = at(1);
    else if (kind == "rcpt") mail.recipients.push_back(at(1));
    else if (kind == "header") mail.headers.emplace_back(at(1), at(2));
    else if (kind == "address") mail.addresses.emplace_back(at(1), at(2));
    else if (kind == "name") mail.display_names.emplace_back(at(1), decoded(at(2)));
    else if (kind == "part") mail.parts.push_back({at(1), at(2), decoded(at(3))});
    else if (kind == "defects") mail.defects = std::stoi(at(1));
    else if (kind == "raw") mail.raw = decoded(at(1));
    else if (kind == "wire") mail.wire = decoded(at(1));
  }
  return mail;
}

}  // namespace

// The folder is created before the server starts and, by member order, removed after it has
// stopped, so the child has a place to write throughout.
MailServer::MailServer(const std::string& mode, const std::string& refuse, bool discard) {
  std::vector<std::string> argv{"/usr/bin/python3", std::string(VL_TEST_SERVERS) + "/smtp_server.py",
                                "--out", folder_.path().string(), "--mode", mode, "--user", "alice",
                                "--password", "mail-pass"};
  if (mode == "starttls" || mode == "tls")
    argv.insert(argv.end(), {"--cert", (certificate_folder() / "localhost.pem").string(), "--key",
                             (certificate_folder() / "localhost.key").string()});
  if (!refuse.empty()) argv.insert(argv.end(), {"--refuse", refuse});
  if (discard) argv.push_back("--discard");
  server_ = std::make_unique<ServerProcess>(argv);
}

std::vector<ReceivedMail> MailServer::received() const {
  std::vector<ReceivedMail> out;
  for (int n = 1;; ++n) {
    // Files count from 1 without gaps; the first missing number ends the list.
    const auto path = folder_.path() / (std::to_string(n) + ".txt");
    if (!std::filesystem::exists(path)) break;
    out.push_back(read_mail(path));
  }
  return out;
}

}  // namespace vltest_net
