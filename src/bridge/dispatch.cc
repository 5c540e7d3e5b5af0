#include "bridge/dispatch.h"

#include <array>

#include <fmt/format.h>

#include "bridge/app_state.h"
#include "bridge/job_pool.h"
#include "cleanup/move_to_trash.h"
#include "commands/scan_commands.h"
#include "commands/scan_environment.h"
#include "commands/system_settings.h"
#include "scan/scan_records.h"

namespace vardlune_lite {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 5> kCommandNames = {
    "cancel_scan", "scan_environment", "open_full_disk_access_settings", "scan_default_locations",
    "move_paths_to_trash"};

// Looks up one argument by key.  Raw byte bodies and missing keys fail with
// the bridge's details; a missing optional key is an empty result.
class ArgReader {
 public:
  ArgReader(std::string_view command, const CallArgs& args) : command_(command), args_(args) {}

  std::expected<const json*, std::string> lookup(std::string_view key, bool required) const {
    if (std::holds_alternative<RawBody>(args_)) {
      return fail(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                   command_, key));
    }
    const json& body = std::get<json>(args_);
    if (body.is_object()) {
      if (const auto it = body.find(key); it != body.end()) return &*it;
    }
    if (required) return fail(key, fmt::format("command {} missing required key {}", command_, key));
    return nullptr;
  }

  std::unexpected<std::string> fail(std::string_view key, std::string_view detail) const {
    return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, detail));
  }

 private:
  std::string_view command_;
  const CallArgs& args_;
};

std::expected<std::optional<ScanOptions>, std::string> decode_options(const ArgReader& reader) {
  const auto value = reader.lookup("options", false);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr || (*value)->is_null()) return std::nullopt;
  auto options = decode_scan_options(**value);
  if (!options) return reader.fail("options", options.error());
  return *options;
}

std::expected<std::vector<std::string>, std::string> decode_paths(const ArgReader& reader) {
  const auto value = reader.lookup("paths", true);
  if (!value) return std::unexpected(value.error());
  const json& paths = **value;
  if (!paths.is_array()) {
    return reader.fail("paths", fmt::format("invalid type: {}, expected a sequence", describe_json_value(paths)));
  }
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const json& element : paths) {
    if (!element.is_string()) {
      return reader.fail("paths",
                         fmt::format("invalid type: {}, expected a string", describe_json_value(element)));
    }
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::expected<std::string, std::string> decode_confirmation(const ArgReader& reader) {
  const auto value = reader.lookup("confirmation", true);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) {
    return reader.fail("confirmation",
                       fmt::format("invalid type: {}, expected a string", describe_json_value(**value)));
  }
  return (*value)->get<std::string>();
}

// The shell registers AppState before any call; a missing one is a wiring
// fault, answered rather than crashed on.
std::shared_ptr<AppState> app_state(std::string_view command, const StateRegistry& states, const Reply& reply) {
  auto state = states.get<AppState>();
  if (!state) {
    reply.fail(fmt::format("state not managed for field `appState` on command `{}`", command));
  }
  return state;
}

void run_scan_default_locations(const CallArgs& args, const Reply& reply, const StateRegistry& states) {
  const ArgReader reader("scan_default_locations", args);
  auto options = decode_options(reader);
  if (!options) return reply.fail(options.error());
  auto state = app_state("scan_default_locations", states, reply);
  if (!state) return;
  start_scan(*options, *state, states.get<ProgressEvents>(), reply);
}

void run_move_paths_to_trash(const CallArgs& args, const Reply& reply) {
  const ArgReader reader("move_paths_to_trash", args);
  auto paths = decode_paths(reader);
  if (!paths) return reply.fail(paths.error());
  auto confirmation = decode_confirmation(reader);
  if (!confirmation) return reply.fail(confirmation.error());
  if (auto refusal = check_trash_request(*confirmation, paths->size())) return reply.fail(*refusal);
  using Outcome = std::expected<std::vector<TrashResult>, std::string>;
  run_job<Outcome>(
      [paths = std::move(*paths)] {
        auto mover = make_platform_trash_mover();
        return move_paths_job(paths, *mover);
      },
      [reply](std::expected<Outcome, std::string> outcome) {
        if (!outcome) return reply.fail("trash task failed: " + outcome.error());
        if (!*outcome) return reply.fail(outcome->error());
        reply.succeed(to_json(**outcome));
      });
}

}  // namespace

std::span<const std::string_view> command_names() { return kCommandNames; }

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

bool dispatch_command(std::string_view name, const CallArgs& args, Reply reply, const StateRegistry& states) {
  if (name == "cancel_scan") {
    if (auto state = app_state(name, states, reply)) {
      cancel_scan(*state);
      reply.succeed("null");
    }
    return true;
  }
  if (name == "scan_environment") {
    auto environment = scan_environment_json();
    if (environment) {
      reply.succeed(std::move(*environment));
    } else {
      reply.fail(environment.error());
    }
    return true;
  }
  if (name == "open_full_disk_access_settings") {
    if (auto opened = open_full_disk_access_settings(); opened) {
      reply.succeed("null");
    } else {
      reply.fail(opened.error());
    }
    return true;
  }
  if (name == "scan_default_locations") {
    run_scan_default_locations(args, reply, states);
    return true;
  }
  if (name == "move_paths_to_trash") {
    run_move_paths_to_trash(args, reply);
    return true;
  }
  return false;
}

}  // namespace vardlune_lite
