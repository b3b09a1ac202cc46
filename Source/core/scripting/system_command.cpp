#include "core/scripting/system_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "core/errors.h"
#include "platform/linux/unique_fd.h"

extern char** environ;

namespace {

// The posix_spawn set-up calls answer an error number rather than setting errno.
void spawn_step(int error) {
  if (error != 0) throw VLPlugin_Exception(error);
}

// A posix_spawn set-up object, destroyed with its owner.
template <class T, int (*Init)(T*), int (*Destroy)(T*)>
struct SpawnObject {
  SpawnObject() { spawn_step(Init(&value)); }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
  ~SpawnObject() { Destroy(&value); }
  T value;
};
using SpawnActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                 posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// The shell started for one command, leader of its own process group. Until the leader has
// been reaped, destroying the owner kills the whole group and reaps the leader, so no
// failure or time-out leaves a process running.
class ShellProcess {
 public:
  ShellProcess(const std::string& command, int stdout_fd) {
    SpawnActions actions;
    SpawnAttributes attributes;
    // The command reads nothing of the host's input.
    spawn_step(posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null",
                                                O_RDONLY, 0));
    spawn_step(posix_spawn_file_actions_adddup2(&actions.value, stdout_fd, STDOUT_FILENO));
    spawn_step(posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETPGROUP));
    spawn_step(posix_spawnattr_setpgroup(&attributes.value, 0));
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                          const_cast<char*>(command.c_str()), nullptr};
    const int error = posix_spawn(&pid_, "/bin/sh", &actions.value, &attributes.value, argv, environ);
    if (error != 0) {
      pid_ = 0;
      throw VLPlugin_Exception(error);
    }
  }
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;
  ~ShellProcess() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  // The wait status once the leader has ended; false while it still runs (block: wait).
  bool reap(bool block, int& status) {
    for (;;) {
      const pid_t done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
      if (done == pid_) {
        pid_ = 0;
        return true;
      }
      if (done == 0) return false;
      if (errno != EINTR) throw_errno();
    }
  }

 private:
  pid_t pid_ = 0;
};

class Deadline {
 public:
  explicit Deadline(int64_t timeout_ms)
      : timeout_ms_(timeout_ms), start_(std::chrono::steady_clock::now()) {}
  // Milliseconds left for poll: -1 without a time-out; raises 12000 once it has passed.
  int remaining_ms() const {
    if (timeout_ms_ < 0) return -1;
    const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start_)
                                .count();
    if (elapsed > timeout_ms_) throw VLPlugin_Exception(vl_code::kCommandTimedOut);
    return static_cast<int>(std::min<int64_t>(timeout_ms_ - elapsed, INT_MAX));
  }

 private:
  int64_t timeout_ms_;
  std::chrono::steady_clock::time_point start_;
};

std::string read_until_end(int fd, const Deadline& deadline) {
  std::string output;
  char buffer[4096];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int count = ::poll(&ready, 1, deadline.remaining_ms());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw_errno();
    if (count == 0) throw VLPlugin_Exception(vl_code::kCommandTimedOut);
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno();
    if (n == 0) return output;
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

// The leader's wait status. A command may close its output and go on running, so with a
// time-out the wait is bounded too (checked every few milliseconds).
int wait_for_end(ShellProcess& shell, const Deadline& deadline) {
  int status = 0;
  if (deadline.remaining_ms() < 0) {
    shell.reap(true, status);
    return status;
  }
  while (!shell.reap(false, status)) {
    const int pause_ms = std::min(deadline.remaining_ms(), 4) + 1;
    const timespec pause{0, pause_ms * 1000000L};
    ::nanosleep(&pause, nullptr);
  }
  return status;
}

}  // namespace

std::string SystemCommand::run_with_popen(const std::string& command, int64_t timeout_ms) {
  if (command.empty()) return {};
  const Deadline deadline(timeout_ms);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw_errno();
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  ShellProcess shell(command, write_end.get());
  write_end.reset();  // the shell holds the only write end now, so its end is our EOF

  std::string output = read_until_end(read_end.get(), deadline);
  const int status = wait_for_end(shell, deadline);
  // An end by a signal reports the raw status, an exit the exit status.
  const int code = (status & 0x7F) != 0 ? status : (status >> 8) & 0xFF;
  if (code != 0) throw VLPlugin_Exception(code);
  return output;
}
