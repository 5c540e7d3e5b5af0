// Runs the built `vardlune` as a user would: a child process with exact
// arguments (no shell), its output captured, and on request under resource
// limits or as the unprivileged account "nobody".
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace vardlune_lite::testing {

enum class Stdout { Pipe, DevFull, Closed, DevNull };

struct CliLimit {
  int resource;  // RLIMIT_*
  rlim_t value;  // soft and hard
};

struct CliOptions {
  Stdout stdout_mode = Stdout::Pipe;
  std::vector<CliLimit> limits = {};
  bool as_nobody = false;  // needs root; the caller checks can_become_nobody()
};

struct CliRun {
  int exit_code = -1;  // -1: ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Starts the tool; standard error and (with Stdout::Pipe) standard output go
// to the pipes whose read ends are returned.  -1 when it could not start.
struct StartedCli {
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
};
StartedCli start_cli(const std::vector<std::string>& args, const CliOptions& options = {});

// Reads both pipes to their end, then reaps the tool.
CliRun finish_cli(const StartedCli& started);

// start_cli, then finish_cli.
CliRun run_cli(const std::vector<std::string>& args, const CliOptions& options = {});

// Root, and the account "nobody" exists: as_nobody can be used.
bool can_become_nobody();

// Gives `path` and everything below it to "nobody".
void give_to_nobody(const std::string& path);

}  // namespace vardlune_lite::testing
