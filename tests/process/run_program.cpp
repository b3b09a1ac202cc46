/*
 * Starts a child process, feeds it a prepared input and collects what it prints and how it ends.
 * The shell and vlhost helpers only build argument vectors; all of them go through run. The order
 * there matters: input and pipes exist before the spawn, the parent's write ends are closed after
 * it so that end of file can arrive, and the output is drained before the wait, since a child
 * stuck on a full pipe would never exit.
 */
#include "process/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

// POSIX leaves this declaration to the program. It is what a child inherits when run gets no
// environment.
extern char** environ;

namespace vltest_process {
namespace {

// Reads errno, so it must be called directly after the failed call, before anything else can
// change it.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// A file descriptor closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  // The source is left with -1, so its destructor does not close the descriptor that has moved
  // here.
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // The old descriptor goes to the other object, which closes it when it is destroyed.
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  // Can be called repeatedly: -1 marks that nothing is left to close, so a number reused elsewhere
  // is not closed by mistake.
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct Pipe {
  Descriptor read, write;
};

Pipe make_pipe() {
  int ends[2];
  // Close-on-exec keeps these descriptors out of the child, except for the copies dup2 makes,
  // which do not carry the flag. A stray write end in a child would hold back the end of file.
  if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// Standard input comes from a file in memory: the program reads it when it likes, and a
// program that never reads it cannot block the test nor make it write into a closed pipe.
Descriptor input_file(const std::string& input) {
  Descriptor file(memfd_create("vltest-input", MFD_CLOEXEC));
  if (file.get() < 0) fail("memfd_create");
  // A write may take only part of the data, so each round continues after the bytes done. An
  // interrupted write returns -1 and is tried again without moving on.
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = ::write(file.get(), input.data() + done, input.size() - done);
    if (n < 0 && errno != EINTR) fail("write");
    if (n > 0) done += n;
  }
  // The child shares this file offset. Without the rewind it would start at the end and read
  // nothing.
  if (lseek(file.get(), 0, SEEK_SET) != 0) fail("lseek");
  return file;
}

// Ties the set-up and release of the action list together; copying is barred because two owners
// would destroy the same list.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  void dup2(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Reads both pipes as the program fills them, so that it never waits on a full one, until
// it has closed both.
void drain(const Pipe& out_pipe, std::string& out, const Pipe& err_pipe, std::string& err) {
  // Both arrays share their index, so ends[i] always feeds sinks[i].
  std::array<pollfd, 2> ends = {{{out_pipe.read.get(), POLLIN, 0}, {err_pipe.read.get(), POLLIN, 0}}};
  const std::array<std::string*, 2> sinks = {&out, &err};
  while (std::any_of(ends.begin(), ends.end(), [](const pollfd& end) { return end.fd >= 0; })) {
    if (poll(ends.data(), ends.size(), -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    for (std::size_t i = 0; i < ends.size(); ++i) {
      // Tests for any event, not just POLLIN: a closed, empty pipe may report only a hang-up, and
      // the read below must then see the end of file.
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      std::array<char, 4096> buffer;
      const ssize_t n = ::read(ends[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), n);
      } else if (n == 0 || errno != EINTR) {
        ends[i].fd = -1;  // closed: poll skips it from now on
      }
    }
  }
}

// An exit with 3 gives 3; death by a signal gives -1.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The result points into the given strings, so they must outlive it and stay unchanged. The
// closing null marks the end, as the exec family requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

// Failures while preparing input or pipes throw, but a program that cannot be started is reported
// in the outcome, with status -1 and the reason in err.
Outcome run(const std::vector<std::string>& argv, const std::optional<Environment>& environment,
            const std::string& input) {
  if (argv.empty()) throw std::invalid_argument("run: no program");
  std::vector<std::string> arguments = argv, variables = environment.value_or(Environment{});
  std::vector<char*> arg_pointers = pointers(arguments), env_pointers = pointers(variables);
  // An empty environment differs from none: the first starts the program without variables, the
  // second passes on this process's own.
  char** envp = environment ? env_pointers.data() : environ;

  const Descriptor input_fd = input_file(input);
  Pipe out_pipe = make_pipe(), err_pipe = make_pipe();
  SpawnActions actions;
  actions.dup2(input_fd.get(), STDIN_FILENO);
  actions.dup2(out_pipe.write.get(), STDOUT_FILENO);
  actions.dup2(err_pipe.write.get(), STDERR_FILENO);
  pid_t pid = 0;
  // Returns the error number itself rather than setting errno, hence the strerror(spawned) below.
  const int spawned = posix_spawnp(&pid, arg_pointers[0], actions.get(), nullptr, arg_pointers.data(), envp);
  out_pipe.write.reset();  // the program holds the only write ends now
  err_pipe.write.reset();

  Outcome outcome;
  if (spawned != 0) {
    outcome.err = "cannot run " + argv.at(0) + ": " + std::strerror(spawned) + "\n";
    return outcome;
  }
  drain(out_pipe, outcome.out, err_pipe, outcome.err);
  outcome.status = wait_for(pid);
  return outcome;
}

Outcome shell(const std::string& script, const std::vector<std::string>& arguments,
              const std::optional<Environment>& environment) {
  // The last "sh" becomes $0; without it the first argument would land there instead of in $1.
  std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run(argv, environment);
}

Environment environment_without(const std::vector<std::string>& names) {
  Environment kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // Compares whole names, so leaving out "PATH" keeps "PATH_X=1". An entry without "=" counts as
    // a name in full.
    const std::string name = variable.substr(0, variable.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(variable);
  }
  return kept;
}

std::string vlhost_path() { return std::string(VL_BUILD_DIR) + "/bin/vlhost"; }

Outcome vlhost(const std::vector<std::string>& arguments, const std::optional<Environment>& environment,
               const std::string& input) {
  std::vector<std::string> argv = {vlhost_path()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run(argv, environment, input);
}

}  // namespace vltest_process
