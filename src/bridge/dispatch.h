// The command bridge: the five commands by name, argument decoding, and which
// run inline (on the caller's thread) and which as jobs on the pool.
//
//   cancel_scan                      inline   null
//   scan_environment                 inline   ScanEnvironment
//   open_full_disk_access_settings   inline   null (waits for `open`)
//   scan_default_locations           job      ScanReport
//   move_paths_to_trash              job      [TrashResult]
//
// The caller applies the page access policy first; the dispatcher trusts it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/reply.h"
#include "bridge/state_registry.h"

namespace vardlune_lite {

// A call body: normally a JSON value; the transport may deliver raw bytes.
struct RawBody {
  std::string bytes;
};
using CallArgs = std::variant<nlohmann::json, RawBody>;

// Names of the commands this build holds, in table order.
std::span<const std::string_view> command_names();

// Returns false, leaving `reply` untouched, when `name` is none of the
// commands (the caller answers "Command {name} not found").  Otherwise the
// call has been answered before the return (inline commands) or will be
// answered exactly once from a worker thread (long commands).
bool dispatch_command(std::string_view name, const CallArgs& args, Reply reply,
                      const StateRegistry& states);

// "Command {name} not found"
std::string command_not_found(std::string_view name);

}  // namespace vardlune_lite
