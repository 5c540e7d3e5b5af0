// Child processes through posix_spawnp: one vfork-style launch, far cheaper
// than fork from a large parent, and exec failures come back as the return
// value instead of a mysterious exit code.
#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include "platform/process.h"

extern char** environ;

namespace vardlune_lite {
namespace {

// A signal's name without the "SIG" prefix, empty for a number without one.
#if defined(__GLIBC__)
std::string signal_abbrev(int number) {
  const char* name = ::sigabbrev_np(number);
  return name != nullptr ? std::string(name) : std::string();
}
#else
std::string signal_abbrev(int number) {
  if (number <= 0 || number >= NSIG) return {};
  std::string name = ::sys_signame[number];
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}
#endif

// Closes a descriptor exactly once; -1 means "not open".
class Fd {
 public:
  Fd() = default;
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

// O_CLOEXEC is set at creation, so a child spawned by another thread in the
// window before our own spawn never inherits either end.
std::expected<void, LaunchError> open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(LaunchError{errno});
  pipe.read_end.reset(fds[0]);
  pipe.write_end.reset(fds[1]);
  return {};
}

// argv for exec.  An argument with an embedded NUL would be cut short and
// name something else, so it is refused instead of run.
std::expected<std::vector<char*>, LaunchError> make_argv(const std::string& program,
                                                         const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  if (program.find('\0') != std::string::npos) return std::unexpected(LaunchError{EINVAL});
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) {
    if (arg.find('\0') != std::string::npos) return std::unexpected(LaunchError{EINVAL});
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attr_);
    // The child starts with no blocked signals and the default SIGPIPE, even
    // when the calling thread blocks signals or the application ignores SIGPIPE.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    ::posix_spawnattr_setsigdefault(&attr_, &defaults);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }

  std::expected<pid_t, LaunchError> spawn(const std::string& program, const std::vector<std::string>& args) {
    auto argv = make_argv(program, args);
    if (!argv) return std::unexpected(argv.error());
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions_, &attr_, argv->data(), environ);
    if (rc != 0) return std::unexpected(LaunchError{rc});
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

std::expected<WaitStatus, LaunchError> wait_for(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return std::unexpected(LaunchError{errno});
  }
  WaitStatus status;
  if (WIFEXITED(raw)) {
    status.exited = true;
    status.exit_code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
    status.core_dumped = WCOREDUMP(raw);
  }
  return status;
}

// Reads both pipes until both reach end of file, whichever the child fills
// first.  On a read or poll failure the pipes are closed early, which ends a
// child still writing (SIGPIPE), so the caller's wait cannot hang.
std::expected<void, LaunchError> drain(Fd& out_fd, Fd& err_fd, std::string& out, std::string& err) {
  char buffer[64 * 1024];
  Fd* fds[2] = {&out_fd, &err_fd};
  std::string* sinks[2] = {&out, &err};
  while (out_fd.get() >= 0 || err_fd.get() >= 0) {
    pollfd polls[2];
    for (int i = 0; i < 2; ++i) polls[i] = pollfd{fds[i]->get(), POLLIN, 0};  // fd -1 is ignored
    if (::poll(polls, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(LaunchError{errno});
    }
    for (int i = 0; i < 2; ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      const ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        fds[i]->reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        return std::unexpected(LaunchError{errno});
      }
    }
  }
  return {};
}

}  // namespace

std::string describe_wait_status(const WaitStatus& status) {
  if (status.exited) return fmt::format("exit status: {}", status.exit_code);
  std::string text = fmt::format("signal: {}", status.signal);
  if (const std::string name = signal_abbrev(status.signal); !name.empty()) {
    text += fmt::format(" (SIG{})", name);
  }
  if (status.core_dumped) text += " (core dumped)";
  return text;
}

std::expected<CapturedRun, LaunchError> run_captured(const std::string& program,
                                                     const std::vector<std::string>& args) {
  Pipe out_pipe;
  Pipe err_pipe;
  if (auto ok = open_pipe(out_pipe); !ok) return std::unexpected(ok.error());
  if (auto ok = open_pipe(err_pipe); !ok) return std::unexpected(ok.error());

  // dup2 onto 1 and 2 clears close-on-exec on the copies only; the original
  // descriptors still close at exec.
  SpawnSetup setup;
  int rc = ::posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0)
    rc = ::posix_spawn_file_actions_adddup2(setup.actions(), out_pipe.write_end.get(), STDOUT_FILENO);
  if (rc == 0)
    rc = ::posix_spawn_file_actions_adddup2(setup.actions(), err_pipe.write_end.get(), STDERR_FILENO);
  if (rc != 0) return std::unexpected(LaunchError{rc});
  auto pid = setup.spawn(program, args);
  if (!pid) return std::unexpected(pid.error());

  // Only the child may hold the write ends now, or end of file never comes.
  out_pipe.write_end.reset();
  err_pipe.write_end.reset();
  CapturedRun run;
  auto drained = drain(out_pipe.read_end, err_pipe.read_end, run.out, run.err);
  out_pipe.read_end.reset();
  err_pipe.read_end.reset();
  auto status = wait_for(*pid);
  if (!drained) return std::unexpected(drained.error());
  if (!status) return std::unexpected(status.error());
  run.status = *status;
  return run;
}

std::expected<WaitStatus, LaunchError> run_inherited(const std::string& program,
                                                     const std::vector<std::string>& args) {
  SpawnSetup setup;
  auto pid = setup.spawn(program, args);
  if (!pid) return std::unexpected(pid.error());
  return wait_for(*pid);
}

}  // namespace vardlune_lite
