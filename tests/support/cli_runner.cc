/*
 * Forks and executes the tool, then drains and reaps it. start_cli does its allocation and account
 * lookup before the fork, leaving the child little more than system calls. The pid and read ends
 * it returns belong to finish_cli, which closes the pipes and waits, so it must run exactly once
 * for each started child.
 */
#include "support/cli_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// Passed to execve, so changes a test makes to its environment reach the tool.
extern char** environ;

namespace vardlune_lite::testing {
namespace {

// The defaults are root's ids, so use them only after nobody() has returned true.
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

bool nobody(Account& account) {
  // The entry is in storage that a later lookup may overwrite, so the ids are copied out.
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr) return false;
  account = Account{entry->pw_uid, entry->pw_gid};
  return true;
}

}  // namespace

StartedCli start_cli(const std::vector<std::string>& args, const CliOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0) return {};
  if (::pipe(err_pipe) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return {};
  }
  std::vector<std::string> argv_text{VARDLUNE_CLI_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must not change until the exec.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  Account account;
  const bool switch_user = options.as_nobody && nobody(account);
  // Between fork and exec only async-signal-safe calls: the test may run threads.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    switch (options.stdout_mode) {
      case Stdout::Pipe:
        ::dup2(out_pipe[1], STDOUT_FILENO);
        break;
      case Stdout::DevFull:
        ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
        break;
      case Stdout::DevNull:
        ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
        break;
      case Stdout::Closed:
        ::close(STDOUT_FILENO);
        break;
    }
    ::dup2(err_pipe[1], STDERR_FILENO);
    for (const int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      // A descriptor numbered 0 to 2 is now a standard stream and must stay open.
      if (fd > STDERR_FILENO) ::close(fd);
    }
    if (in > STDERR_FILENO) ::close(in);
    // Limits come before the account switch, since raising a hard limit needs root.
    for (const CliLimit& limit : options.limits) {
      const rlimit value{limit.value, limit.value};
      if (::setrlimit(limit.resource, &value) != 0) ::_exit(125);
    }
    // The user id goes last: without root the group calls would fail.
    if (switch_user &&
        (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)) {
      ::_exit(126);
    }
    ::execve(VARDLUNE_CLI_PATH, argv.data(), environ);
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // With the write ends closed above, the child's exit can bring end of file.
  if (pid < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return {};
  }
  return StartedCli{pid, out_pipe[0], err_pipe[0]};
}

CliRun finish_cli(const StartedCli& started) {
  CliRun run;
  if (started.pid < 0) return run;
  pollfd fds[2] = {{started.out_fd, POLLIN, 0}, {started.err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  // Both pipes are watched together, or the tool could block on a full one while the other is
  // being read.
  while (open_count > 0 && ::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // poll skips negative descriptors; the real ones are still closed from `started`.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  ::close(started.out_fd);
  ::close(started.err_fd);
  int status = 0;
  ::waitpid(started.pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

CliRun run_cli(const std::vector<std::string>& args, const CliOptions& options) {
  return finish_cli(start_cli(args, options));
}

bool can_become_nobody() {
  Account account;
  return ::geteuid() == 0 && nobody(account);
}

void give_to_nobody(const std::string& path) {
  Account account;
  if (!nobody(account)) return;
  namespace fs = std::filesystem;
  ::chown(path.c_str(), account.uid, account.gid);
  // With an error code the walk ends quietly instead of throwing.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    ::lchown(it->path().c_str(), account.uid, account.gid);
  }
}

}  // namespace vardlune_lite::testing
