/*
 * Starts a program in a process group of its own and makes sure that the group is gone when the
 * owner is done with it. start() spawns the child and hands its pid to a ChildProcess;
 * wait_for_exit() polls for the end and stores the status, and stop(), also run by the destructor,
 * signals the group. Once a status is stored, the pid is not waited for or signalled again.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace vardlune_lite::e2e {
namespace {

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn.
// The null at the end is the terminator that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Exit code 3 gives 3, and death by SIGKILL gives -9, so the sign tells the two apart.
std::optional<int> decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return std::nullopt;
}

}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::start(const ChildOptions& options) {
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = options.env.value_or(std::vector<std::string>{});
  auto argv_ptrs = pointers(argv);
  auto env_ptrs = pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  for (const auto& [fd, file] : {std::pair{1, &options.stdout_file}, std::pair{2, &options.stderr_file}}) {
    if (!file->empty())
      posix_spawn_file_actions_addopen(&actions, fd, file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // The child finds the descriptor as 3, whatever its number is here.
  if (options.pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, options.pass_fd, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which is what lets kill(-pid_) reach
  // its helpers.
  posix_spawnattr_setpgroup(&attr, 0);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv_ptrs[0], &actions, &attr, argv_ptrs.data(),
                              options.env ? env_ptrs.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected("cannot start " + argv[0] + ": " + std::strerror(rc));
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), status_(other.status_) {
  // Without this the moved-from object's destructor would stop the child.
  other.pid_ = -1;
}

ChildProcess::~ChildProcess() { stop(); }

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (status_ || pid_ < 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = decode(status);
      // The helpers of the child may outlive it; they are ours to stop.
      kill(-pid_, SIGKILL);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ChildProcess::stop() {
  if (pid_ < 0 || status_) return;
  kill(-pid_, SIGTERM);
  if (!wait_for_exit(std::chrono::seconds(5))) {
    kill(-pid_, SIGKILL);
    wait_for_exit(std::chrono::seconds(5));
  }
}

}  // namespace vardlune_lite::e2e
