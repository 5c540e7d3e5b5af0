// What a command body sees of a call and what it gives back.  The bodies
// know nothing of threads or reply handles: the dispatcher (bridge/dispatch)
// answers an inline command with its CommandAnswer at once, and runs a long
// command's CommandJob on a job thread and answers from there.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "commands/command_args.h"

namespace vardlune_lite {

struct CommandCall {
  std::string_view name;  // exactly as matched in the command table
  const CallArgs& args;
  // The registered shared state; null when the caller registered none.
  std::shared_ptr<AppState> app_state;
  std::shared_ptr<ProgressEvents> progress;
};

// The success value's JSON text, or the command's failure message.
using CommandAnswer = std::expected<std::string, std::string>;

// A long command's work after its checks; runs on a job thread and owns
// everything it captured.
using CommandJob = std::function<CommandAnswer()>;

}  // namespace vardlune_lite
