// Child processes through posix_spawnp: one vfork-style launch, far cheaper
// than fork from a large parent, and exec failures come back as the return
// value instead of a mysterious exit code.
#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "platform/process.h"
#include "platform/process_impl.h"

extern char** environ;

namespace vardlune_lite {
namespace {

using Clock = std::chrono::steady_clock;

// How often a child's exit is looked for while its pipes stay silent (a
// grandchild may hold them open long after the child ended).
constexpr int kExitPollMs = 20;
// Looks for the exit, between yields, once the pipes have closed, before napping.
constexpr int kExitSpins = 50;

// Process groups of the running children of run_captured, for
// kill_running_children.  Slots are lock-free atomics so a signal handler
// may read them.  A slot is taken (marked kSpawning) before the child is
// started and holds its number from before the start returns until after the
// group has been killed, so a handler that ends the process finds every child
// that may still run: listed, or about to be.
constexpr pid_t kSpawning = -1;
std::array<std::atomic<pid_t>, 256> g_running{};
static_assert(std::atomic<pid_t>::is_always_lock_free);
// Set by kill_running_children: the process is ending, no child may start.
std::atomic<bool> g_ending{false};
// How long kill_running_children waits for children being started, in naps
// of a millisecond.  A start takes well under one.
constexpr int kSpawnWaitNaps = 1000;

// The slot of one child of run_captured.  Every slot in use means more
// children than the table lists are running; the caller waits for one to end
// rather than start a child that nothing would kill.
class RunningSlot {
 public:
  RunningSlot() = default;
  ~RunningSlot() { release(); }
  RunningSlot(const RunningSlot&) = delete;
  RunningSlot& operator=(const RunningSlot&) = delete;

  // False when the process is ending.
  bool claim() {
    for (;;) {
      for (auto& slot : g_running) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, kSpawning)) {
          slot_ = &slot;
          // After the claim: either the ending handler sees it and waits, or
          // this sees the handler's flag and starts nothing.
          if (!g_ending.load()) return true;
          release();
          return false;
        }
      }
      if (g_ending.load()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void set(pid_t pid) {
    if (slot_ != nullptr) slot_->store(pid);
  }
  void release() {
    if (slot_ != nullptr) slot_->store(0);
    slot_ = nullptr;
  }

 private:
  std::atomic<pid_t>* slot_ = nullptr;
};

// Blocks every signal on the calling thread for its life, so that a handler
// about to end the process never runs here between a child's start and its
// listing (it would wait for this very thread).
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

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

// Our environment with LC_ALL=C in place of any LC_ALL: the child neither
// loads locale data (a dozen files read at every start) nor prints in a
// local form.
std::vector<char*> plain_locale_environment() {
  static char plain[] = "LC_ALL=C";
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "LC_ALL=", 7) != 0) env.push_back(*entry);
  }
  env.push_back(plain);
  env.push_back(nullptr);
  return env;
}

class SpawnSetup {
 public:
  explicit SpawnSetup(short extra_flags = 0) {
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
    ::posix_spawnattr_setflags(&attr_, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                          platform_spawn_flags() | extra_flags));
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }

  std::expected<pid_t, LaunchError> spawn(const std::string& program, const std::vector<std::string>& args,
                                          bool plain_locale = false) {
    auto argv = make_argv(program, args);
    if (!argv) return std::unexpected(argv.error());
    // The program is still looked up on our PATH; only the child's own
    // environment differs.
    std::vector<char*> env;
    if (plain_locale) env = plain_locale_environment();
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions_, &attr_, argv->data(),
                                  plain_locale ? env.data() : environ);
    if (rc != 0) return std::unexpected(LaunchError{rc});
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

WaitStatus decode_status(int raw) {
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

std::expected<WaitStatus, LaunchError> wait_for(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return std::unexpected(LaunchError{errno});
  }
  return decode_status(raw);
}

// A child of run_captured from its start until it has been reaped; whatever
// way the caller leaves (an exception included), its group is killed and it
// is reaped.  The group is always killed before the child is reaped: until
// then the child's number, which names its group, cannot go to another
// process, so the kill cannot reach a stranger.
class RunningChild {
 public:
  // `owns_group`: whatever the child leaves in its group is ours to end with
  // it; false for the user's own programs, whose group holds what they
  // started for the user (a browser an opener forked, say).
  RunningChild(pid_t pid, RunningSlot& slot, bool owns_group)
      : pid_(pid), slot_(slot), owns_group_(owns_group) {}
  ~RunningChild() {
    if (pid_ > 0) (void)end();
  }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the child has ended; it is left unreaped.
  std::expected<bool, LaunchError> has_ended() const {
    for (;;) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        return info.si_pid == pid_;
      }
      if (errno != EINTR) return std::unexpected(LaunchError{errno});
    }
  }

  // has_ended, tried again between yields a few times while the child runs.
  std::expected<bool, LaunchError> has_ended_briefly() const {
    for (int i = 0;; ++i) {
      auto ended = has_ended();
      if (!ended || *ended || i == kExitSpins) return ended;
      std::this_thread::yield();
    }
  }

  // Kills the child's group (whatever it started goes with it), takes it off
  // the list of running children, and reaps it.
  std::expected<WaitStatus, LaunchError> end() {
    if (owns_group_) ::kill(-pid_, SIGKILL);
    slot_.release();
    const pid_t pid = std::exchange(pid_, -1);
    return wait_for(pid);
  }

 private:
  pid_t pid_;
  RunningSlot& slot_;
  bool owns_group_;
};

// SIGTERM to the child's group, SIGKILL after the grace period, then reap.
std::expected<WaitStatus, LaunchError> terminate(RunningChild& child, std::chrono::milliseconds grace) {
  ::kill(-child.pid(), SIGTERM);
  const auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    const auto ended = child.has_ended();
    if (!ended || *ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return child.end();
}

// Moves what the pipe holds into `sink` (up to `cap` bytes; past it the pipe
// is closed).  End of file and failures close the pipe too.
void read_available(UniqueFd& fd, std::string& sink, std::size_t cap) {
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      const auto room = cap - sink.size();
      sink.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      if (sink.size() >= cap) {
        fd.reset();
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    fd.reset();
    return;
  }
}

// Reads both pipes and looks for the child's exit until it has been reaped.
// The pipes are non-blocking, so one poll wakeup never blocks a read.
std::expected<WaitStatus, LaunchError> collect(RunningChild& child, UniqueFd& out_fd, UniqueFd& err_fd,
                                               CapturedRun& run, const CaptureOptions& options) {
  UniqueFd* fds[2] = {&out_fd, &err_fd};
  std::string* sinks[2] = {&run.out, &run.err};
  const std::size_t caps[2] = {options.max_output, options.max_output};
  int idle_ms = 1;
  auto last_exit_check = Clock::now();
  for (;;) {
    if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed)) {
      run.stopped = true;
      return terminate(child, options.grace);
    }
    pollfd polls[2];
    for (int i = 0; i < 2; ++i) polls[i] = pollfd{fds[i]->get(), POLLIN, 0};  // fd -1 is ignored
    const bool any_open = polls[0].fd >= 0 || polls[1].fd >= 0;
    // With the pipes closed only the exit is left to wait for: short naps.
    const int timeout = any_open ? kExitPollMs : idle_ms;
    const int ready = ::poll(polls, 2, timeout);
    if (ready < 0 && errno != EINTR) {
      const int error = errno;
      (void)terminate(child, options.grace);
      return std::unexpected(LaunchError{error});
    }
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (polls[i].fd >= 0 && polls[i].revents != 0) read_available(*fds[i], *sinks[i], caps[i]);
    }
    const bool open_now = fds[0]->get() >= 0 || fds[1]->get() >= 0;
    // A grandchild that keeps writing must not hide the child's exit either.
    if (ready == 0 || !open_now || Clock::now() - last_exit_check >= std::chrono::milliseconds(kExitPollMs)) {
      last_exit_check = Clock::now();
      // Pipes that have just closed mostly mean the child is exiting: its
      // exit follows within microseconds, far sooner than the shortest nap,
      // which would otherwise add a millisecond to every short-lived tool.
      auto ended = any_open && !open_now ? child.has_ended_briefly() : child.has_ended();
      if (!ended) return std::unexpected(ended.error());
      if (*ended) {
        // Whatever the child wrote before it ended is in the pipes already.
        for (int i = 0; i < 2; ++i) {
          if (fds[i]->get() >= 0) read_available(*fds[i], *sinks[i], caps[i]);
        }
        // Anything it left running in its group (holding the pipes, say)
        // goes too.
        return child.end();
      }
      if (!any_open) idle_ms = std::min(idle_ms * 2, kExitPollMs);
    }
  }
}

std::expected<void, LaunchError> set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return std::unexpected(LaunchError{errno});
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
                                                     const std::vector<std::string>& args,
                                                     const CaptureOptions& options) {
  auto out_pipe = open_cloexec_pipe();
  if (!out_pipe) return std::unexpected(out_pipe.error());
  PipeEnds err_pipe;
  if (options.capture_err) {
    auto opened = open_cloexec_pipe();
    if (!opened) return std::unexpected(opened.error());
    err_pipe = std::move(*opened);
  }
  for (const UniqueFd* fd : {&out_pipe->read_end, &err_pipe.read_end}) {
    if (*fd) {
      if (auto ok = set_nonblocking(fd->get()); !ok) return std::unexpected(ok.error());
    }
  }

  // dup2 onto 1 and 2 clears close-on-exec on the copies only; the original
  // descriptors still close at exec.  The child leads a process group of its
  // own, so that ending it also ends anything it started.
  SpawnSetup setup(POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t* actions = setup.actions();
  int rc = ::posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The user's program may outlive the call (the browser an opener started):
  // it gets no pipe of ours, which would break under it once we stop reading.
  if (rc == 0) {
    rc = options.users_program
             ? ::posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0)
             : ::posix_spawn_file_actions_adddup2(actions, out_pipe->write_end.get(), STDOUT_FILENO);
  }
  if (rc == 0) {
    rc = options.capture_err && !options.users_program
             ? ::posix_spawn_file_actions_adddup2(actions, err_pipe.write_end.get(), STDERR_FILENO)
             : ::posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (rc == 0 && options.working_directory_fd >= 0) {
    rc = ::posix_spawn_file_actions_addfchdir_np(actions, options.working_directory_fd);
  }
  if (rc != 0) return std::unexpected(LaunchError{rc});
  RunningSlot slot;
  std::expected<pid_t, LaunchError> pid = std::unexpected(LaunchError{ECANCELED});
  if (options.users_program) {
    pid = setup.spawn(program, args, options.plain_locale);
  } else {
    const SignalsHeld held;
    if (slot.claim()) {
      pid = setup.spawn(program, args, options.plain_locale);
      if (pid) slot.set(*pid);
    }
  }
  if (!pid) return std::unexpected(pid.error());
  RunningChild child(*pid, slot, !options.users_program);

  // Only the child may hold the write ends now, or end of file never comes.
  out_pipe->write_end.reset();
  err_pipe.write_end.reset();
  if (options.users_program) {
    out_pipe->read_end.reset();
    err_pipe.read_end.reset();
  }
  CapturedRun run;
  auto status = collect(child, out_pipe->read_end, err_pipe.read_end, run, options);
  if (!status) return std::unexpected(status.error());
  run.status = *status;
  return run;
}

void kill_running_children() noexcept {
  g_ending.store(true);
  for (int nap = 0;; ++nap) {
    bool starting = false;
    for (auto& slot : g_running) {
      const pid_t pid = slot.load();
      if (pid > 0) ::kill(-pid, SIGKILL);
      if (pid == kSpawning) starting = true;
    }
    if (!starting || nap == kSpawnWaitNaps) return;
    const timespec millisecond{0, 1'000'000};
    ::nanosleep(&millisecond, nullptr);
  }
}

std::expected<WaitStatus, LaunchError> run_inherited(const std::string& program,
                                                     const std::vector<std::string>& args) {
  SpawnSetup setup;
  auto pid = setup.spawn(program, args);
  if (!pid) return std::unexpected(pid.error());
  return wait_for(*pid);
}

}  // namespace vardlune_lite
