#include "platform/linux/url_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/unique_fd.h"
#include "platform/linux/wide_text.h"

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// The opener's path: a name with "/" as it is, any other looked up in PATH as execvp would.
// Resolved before forking, so the child does nothing that could allocate.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return is_executable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const auto end = folders.find(':', start);
    // An empty entry means the current folder.
    const std::string folder = end == start ? std::string(".") : folders.substr(start, end - start);
    const std::string candidate = folder + "/" + name;
    if (is_executable(candidate)) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

ssize_t read_retrying(int fd, void* buffer, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

// Starts the program with one argument, detached: an intermediate child forks the opener
// and exits at once, so the opener belongs to init and never lingers as our zombie. A
// close-on-exec pipe tells whether the exec succeeded: it closes empty on success and
// carries the errno otherwise.
bool start_detached(const std::string& program, const std::string& name,
                    const std::string& argument) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  char* const argv[] = {const_cast<char*>(name.c_str()), const_cast<char*>(argument.c_str()),
                        nullptr};

  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // Only async-signal-safe calls from here on: the host may have other threads.
    const pid_t opener = ::fork();
    if (opener > 0) ::_exit(0);
    if (opener == 0) {
      ::setsid();
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(program.c_str(), argv);
    }
    // The fork or the exec failed.
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(write_end.get(), &error, sizeof error);
    ::_exit(127);
  }

  write_end.reset();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  return read_retrying(read_end.get(), &error, sizeof error) == 0;
}

}  // namespace

bool HasURLScheme(const std::string& url) {
  if (url.empty() || !is_alpha(url[0])) return false;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return i + 1 < url.size();
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool OpenURL(const std::wstring& url) {
  const std::string text = UTF8FromWide(url);
  if (!HasURLScheme(text)) return false;
  const char* configured = std::getenv("VELMORA_URL_OPENER");
  const std::string name = configured && *configured ? configured : "xdg-open";
  const std::string program = find_program(name);
  if (program.empty()) return false;
  return start_detached(program, name, text);
}
