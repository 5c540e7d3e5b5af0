// A long-running child of the end-to-end test (Xvfb, the application),
// started in a process group of its own so that everything it starts (the
// web view's helper processes) can be stopped with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace vardlune_lite::e2e {

struct ChildOptions {
  std::vector<std::string> argv;                // argv[0] is looked up on PATH
  std::optional<std::vector<std::string>> env;  // "NAME=value"; unset: inherit
  std::string stdout_file = "/dev/null";        // empty: inherited
  std::string stderr_file = "/dev/null";        // empty: inherited
  int pass_fd = -1;                             // handed to the child as descriptor 3
};

class ChildProcess {
 public:
  static std::expected<ChildProcess, std::string> start(const ChildOptions& options);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();  // stop()

  // Waits up to `timeout` for the child to exit; its exit code, or -signal.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

  // SIGTERM to the group, then SIGKILL after a grace period; reaps the child.
  void stop();

  pid_t pid() const { return pid_; }

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace vardlune_lite::e2e
