// The command-line tool `vardlune`: one file per subcommand, each adding
// itself to the CLI11 app.  A subcommand's callback stores the exit status in
// `exit_code`; main returns it.
//
// Exit codes: 0 success, 1 the command failed or its output could not be
// written (main checks standard output last, see standard_output.h),
// 2 usage error.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "bridge/dispatch.h"

namespace vardlune_lite::cli {

void add_call_command(CLI::App& app, int& exit_code);
void add_scan_command(CLI::App& app, int& exit_code);
void add_trash_command(CLI::App& app, int& exit_code);
void add_env_command(CLI::App& app, int& exit_code);
void add_policy_command(CLI::App& app, int& exit_code);

struct CallOutcome {
  bool ok = false;
  std::string json_text;  // the success value, or the failure value (a JSON string)
};

// Runs one command through dispatch_command exactly as the page would and
// waits for its reply.  An unknown name answers "Command {name} not found".
CallOutcome call_and_wait(std::string_view name, const CallArgs& args);

}  // namespace vardlune_lite::cli
