// Launching child programs: no shell, exact argument lists, the program
// looked up by name on PATH, and every child waited for before returning.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <limits>
#include <string>
#include <vector>

#include "base/os_error.h"

namespace vardlune_lite {

// How a child ended.  Exactly one of `exit_code` / `signal` is meaningful.
struct WaitStatus {
  bool exited = false;  // true: exit_code holds the code; false: killed by `signal`
  int exit_code = 0;
  int signal = 0;
  bool core_dumped = false;

  bool success() const { return exited && exit_code == 0; }
};

// "exit status: 1", "signal: 9 (SIGKILL)", "signal: 11 (SIGSEGV) (core dumped)".
std::string describe_wait_status(const WaitStatus& status);

struct LaunchError {
  int error_number = 0;
  std::string text() const { return os_error_text(error_number); }
};

struct CapturedRun {
  WaitStatus status;
  std::string out;       // whole standard output (up to CaptureOptions::max_output)
  std::string err;       // whole standard error (empty when not captured)
  bool stopped = false;  // ended by CaptureOptions::stop
};

struct CaptureOptions {
  // The child starts in this directory (a descriptor the caller keeps open);
  // -1 keeps ours.
  int working_directory_fd = -1;
  // Standard output kept.  A child that writes more loses its pipe (and
  // typically dies of SIGPIPE), so no child can make us hold unbounded output.
  std::size_t max_output = std::numeric_limits<std::size_t>::max();
  bool capture_err = true;  // false: standard error goes to /dev/null
  // When it becomes true the child is asked to end (SIGTERM to its process
  // group), killed after `grace`, and reaped; the run then reports stopped.
  const std::atomic<bool>* stop = nullptr;
  std::chrono::milliseconds grace{250};
  // The child runs with LC_ALL=C: for tools whose output is parsed, not shown.
  bool plain_locale = false;
  // The child is the user's own program (a browser opener, which may run as
  // long as the browser it starts): kill_running_children leaves it alone,
  // and it may start after that call; its output goes to /dev/null, and what
  // it leaves running in its group when it exits stays.
  bool users_program = false;
};

// Runs `program` (looked up on PATH) with `args` (argv[1..]), standard input
// closed to /dev/null, both output streams captured and drained together so a
// chatty child can never deadlock against us.  The child runs in a process
// group of its own.  Returns only after the child has been reaped, and as
// soon as it has exited: a grandchild that still holds the pipes does not
// keep us waiting.
std::expected<CapturedRun, LaunchError> run_captured(const std::string& program,
                                                     const std::vector<std::string>& args,
                                                     const CaptureOptions& options = {});

// Kills (SIGKILL) the process group of every child of run_captured that is
// still running (but for the user's programs, above), waiting (a second at
// most) for those being started, and keeps any other from starting:
// run_captured fails with ECANCELED from then on.  Async-signal-safe: for a
// handler that is about to _exit, or a program about to return from main,
// so that no child outlives the process.
void kill_running_children() noexcept;

// Runs `program` with the parent's standard streams inherited and waits.
std::expected<WaitStatus, LaunchError> run_inherited(const std::string& program,
                                                     const std::vector<std::string>& args);

}  // namespace vardlune_lite
