// The shell's built-in operations, by the catalogue's names.  Only calls
// that passed the page access policy get here; they run on the main thread
// and answer at once.  A catalogue operation this shell does not provide
// fails with "Command {name} is not supported by this shell"; the tray
// operations, for which there is no tray, fail as unknown commands.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "bridge/dispatch.h"
#include "shell/platform.h"

namespace vardlune_lite {

class ShellCore;

struct BuiltinCall {
  std::string_view command;
  const CallArgs& args;
  ShellWindow& window;
  std::string_view page_token;
  ShellCore& core;
};

using BuiltinResult = std::expected<nlohmann::json, std::string>;
using BuiltinFn = BuiltinResult (*)(const BuiltinCall&);

struct BuiltinEntry {
  std::string_view command;
  BuiltinFn run;
};

// A built-in operation of the catalogue: its group and, when this shell
// provides it, the function that runs it.
struct BuiltinTarget {
  std::string_view group;
  BuiltinFn run = nullptr;
};

// The target for a full command name, or null when the name is no built-in.
// One lookup in a table built once; any thread may call it.
const BuiltinTarget* find_builtin_target(std::string_view command);

// Runs `call` on `target`: the tray group fails as an unknown command, an
// operation this shell does not provide as not supported.
BuiltinResult run_builtin(const BuiltinTarget& target, const BuiltinCall& call);

// The operations this shell provides: those kept in builtins.cc, and the
// path group, kept in builtin_paths.cc.  Each must be a row of the catalogue
// (policy/builtin_catalogue.h), or no call can ever reach it.
std::span<const BuiltinEntry> window_builtins();
std::span<const BuiltinEntry> path_builtins();

}  // namespace vardlune_lite
