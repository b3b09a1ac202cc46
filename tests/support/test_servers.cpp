/*
 * Starts local servers as child processes for the network tests and supplies their folders,
 * certificates and ports. ServerProcess forks, waits until the port is known and kills the server
 * at the end; the classes for HTTP, FTP and the proxy only build its arguments. A server either
 * prints "PORT n" on standard output or is given a port in advance, which is then probed until it
 * accepts a connection.
 */
#include "support/test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vltest_net {

namespace {

constexpr const char* kPython = "/usr/bin/python3";  // Debian's: it has pyftpdlib

std::string servers_folder() { return VL_TEST_SERVERS; }

// Makes one connection to the loopback address and drops it at once; success means that something
// is listening.
bool accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

// A known_port of 0 means that the server picks its port and prints it. The constructor returns
// only once the port is known, and throws if that fails within 15 seconds.
ServerProcess::ServerProcess(const std::vector<std::string>& argv, int known_port) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A group of its own lets stop reach the server's children too. The parent makes the same
    // call, since either process may run first.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the tests, even when they crash
    dup2(out[1], STDOUT_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    close(quiet);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Does not search PATH, so argv[0] must be a path. It returns only on failure, and _exit then
    // ends the copy without running the tests' exit handlers or flushing their buffers.
    execv(args[0], args.data());
    _exit(127);
  }
  setpgid(pid_, pid_);
  // With the parent's write end closed, a server that dies early shows as end of file and ends the
  // loop before the deadline.
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string seen;
  while (std::chrono::steady_clock::now() < deadline) {
    if (known_port) {
      if (accepts(known_port)) {
        port_ = known_port;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    pollfd p{out[0], POLLIN, 0};
    // Waits at most 100 ms at a time, so that the deadline is checked again.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    const size_t at = seen.find("PORT ");
    // The line can arrive in pieces, so the newline must be there too: "PORT 80" may be the start
    // of "PORT 8080".
    if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
      port_ = std::atoi(seen.c_str() + at + 5);
      break;
    }
  }
  close(out[0]);
  if (port_ == 0) {
    // No destructor runs for an object whose constructor throws, so the child has to be stopped
    // here.
    stop();
    throw std::runtime_error("server did not start: " + argv[0] + " " + seen);
  }
}

ServerProcess::~ServerProcess() { stop(); }

// The negative id addresses the whole process group. Waiting afterwards removes the zombie, and -1
// makes a second call do nothing.
void ServerProcess::stop() noexcept {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vlnet-XXXXXX").string();
  // Replaces the X's in place, so the pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code does not throw on a failed removal, which matters in a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& certificate_folder() {
  static ScratchFolder folder;
  // The script runs once in a process, at the first call. If it fails, the exception leaves the
  // static unset and the next call tries again.
  static const bool made = [] {
    const std::string command =
        "/bin/sh '" + servers_folder() + "/make_certificates.sh' '" + folder.path().string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed");
    return true;
  }();
  (void)made;
  return folder.path();
}

// The certificate is a base name: "localhost" selects localhost.pem and localhost.key, and an
// empty one means plain HTTP.
HttpOrigin::HttpOrigin(const std::string& certificate)
    : ServerProcess(certificate.empty()
                        ? std::vector<std::string>{kPython, servers_folder() + "/http_origin.py"}
                        : std::vector<std::string>{
                              kPython, servers_folder() + "/http_origin.py", "--cert",
                              (certificate_folder() / (certificate + ".pem")).string(), "--key",
                              (certificate_folder() / (certificate + ".key")).string()}),
      scheme_(certificate.empty() ? "http" : "https") {}

std::string HttpOrigin::url(const std::string& path) const {
  const std::string host = scheme_ == "https" ? "localhost" : "127.0.0.1";
  return scheme_ + "://" + host + ":" + std::to_string(port()) + path;
}

// The port goes into the configuration before the start, so it is chosen here and passed on as the
// known one. The -d option keeps the proxy in the foreground, so the forked process stays the one
// to stop.
AuthenticatingProxy::AuthenticatingProxy(const std::string& user, const std::string& password) {
  const int port = free_port();
  const auto config = folder_.path() / "tinyproxy.conf";
  write_file(config, "Port " + std::to_string(port) +
                         "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                         "BasicAuth " + user + " " + password + "\nLogLevel Critical\n"
                         "PidFile \"" + (folder_.path() / "pid").string() + "\"\n");
  server_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", config.string()}, port);
}

FtpServer::FtpServer(bool tls) {
  std::vector<std::string> argv{kPython, servers_folder() + "/ftp_server.py", "--root",
                                folder_.path().string()};
  if (tls) {
    argv.insert(argv.end(), {"--cert", (certificate_folder() / "localhost.pem").string(), "--key",
                             (certificate_folder() / "localhost.key").string()});
  }
  server_ = std::make_unique<ServerProcess>(argv);
}

// Binding with port 0 lets the system choose, and getsockname tells which port it was.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// Returns the bytes unchanged; a file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces an existing file. The temporary stream closes at the end of the statement, so the bytes
// are written out before the caller goes on.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace vltest_net
