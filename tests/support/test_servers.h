// Real servers for the transfer tests and benchmarks, each started on 127.0.0.1 on a free port and
// stopped (its whole process group) when its owner goes, on failure too.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vltest_net {

class ServerProcess {
 public:
  // Runs the program; waits for its "PORT <n>" line, or (with a known port) for the port
  // to accept connections.
  explicit ServerProcess(const std::vector<std::string>& argv, int known_port = 0);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }

 private:
  void stop() noexcept;

  pid_t pid_ = -1;
  int port_ = 0;
};

// A folder removed with its content when the owner goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The test CA and certificates, made once per test program with openssl.
const std::filesystem::path& certificate_folder();

// The recording HTTP origin; with a certificate name (localhost, wrong-name, self-signed)
// it speaks HTTPS.
class HttpOrigin : public ServerProcess {
 public:
  explicit HttpOrigin(const std::string& certificate = "");
  std::string url(const std::string& path) const;

 private:
  std::string scheme_;
};

// tinyproxy asking for Basic authentication.
class AuthenticatingProxy {
 public:
  AuthenticatingProxy(const std::string& user, const std::string& password);
  int port() const { return server_->port(); }

 private:
  ScratchFolder folder_;
  std::unique_ptr<ServerProcess> server_;
};

// pyftpdlib serving its own folder to alice/ftp-pass; explicit FTPS when tls.
class FtpServer {
 public:
  explicit FtpServer(bool tls = false);
  const std::filesystem::path& root() const { return folder_.path(); }
  int port() const { return server_->port(); }

 private:
  ScratchFolder folder_;
  std::unique_ptr<ServerProcess> server_;
};

int free_port();
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vltest_net
