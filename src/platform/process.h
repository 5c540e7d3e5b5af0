// Launching child programs: no shell, exact argument lists, the program
// looked up by name on PATH, and every child waited for before returning.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "platform/os_error.h"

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
  std::string out;  // whole standard output
  std::string err;  // whole standard error
};

// Runs `program` (looked up on PATH) with `args` (argv[1..]), standard input
// closed to /dev/null, both output streams captured and drained together so a
// chatty child can never deadlock against us.  Returns only after the child
// has been reaped.
std::expected<CapturedRun, LaunchError> run_captured(const std::string& program,
                                                     const std::vector<std::string>& args);

// Runs `program` with the parent's standard streams inherited and waits.
std::expected<WaitStatus, LaunchError> run_inherited(const std::string& program,
                                                     const std::vector<std::string>& args);

}  // namespace vardlune_lite
