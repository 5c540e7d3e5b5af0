// The command bridge: the five commands by name, and which run inline (on
// the caller's thread) and which as jobs on a thread of their own.  The
// table in dispatch.cc reads like this:
//
//   cancel_scan                      inline   null
//   scan_environment                 inline   ScanEnvironment
//   open_full_disk_access_settings   inline   null (waits for `open`)
//   scan_default_locations           job      ScanReport
//   move_paths_to_trash              job      [TrashResult]
//
// The bodies live in commands/ and know nothing of threads or replies; the
// bridge sits above them.  The caller applies the page access policy first;
// the dispatcher trusts it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/reply.h"
#include "bridge/state_registry.h"
#include "commands/command.h"
#include "commands/command_args.h"

namespace vardlune_lite {

// Answered on the calling thread before dispatch_command returns.
struct RunsInline {
  CommandAnswer (*run)(const CommandCall&);
};

// Checked on the calling thread; the job then runs on a thread of its own.
// A job that does not complete answers `failure_prefix` + the description
// of job_threads.h.
struct RunsAsJob {
  std::expected<CommandJob, std::string> (*start)(const CommandCall&);
  std::string_view failure_prefix;
};

struct CommandEntry {
  std::string_view name;
  std::variant<RunsInline, RunsAsJob> runs;
};

// Every command this build holds, in table order.
std::span<const CommandEntry> command_table();

// Returns false, leaving `reply` untouched, when `name` is none of the
// commands (the caller answers "Command {name} not found").  Otherwise the
// call has been answered before the return (inline commands) or will be
// answered exactly once from a job thread (long commands).
bool dispatch_command(std::string_view name, const CallArgs& args, Reply reply, const StateRegistry& states);

// "Command {name} not found"
std::string command_not_found(std::string_view name);

}  // namespace vardlune_lite
