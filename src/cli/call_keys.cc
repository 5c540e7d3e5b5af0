/*
 * Finds the parts of a call's JSON arguments that the named command would ignore and words a
 * warning for each. A fixed table gives the top-level keys per command, while the scan's own
 * decoder is probed for names inside "options". The same table feeds the help text, so a new
 * argument key has to be entered here for both.
 */
#include "cli/call_keys.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <span>

#include "bridge/dispatch.h"
#include "cli/terminal_text.h"
#include "scan/scan_options.h"

namespace vardlune_lite::cli {
namespace {

struct CommandKeys {
  std::string_view command;
  std::span<const std::string_view> keys;
};

constexpr std::string_view kScanKeys[] = {"options"};
constexpr std::string_view kTrashKeys[] = {"paths", "confirmation"};

// Commands not listed read no arguments.
constexpr CommandKeys kCommandKeys[] = {
    {"scan_default_locations", kScanKeys},
    {"move_paths_to_trash", kTrashKeys},
};

// Whether the scan's own option reader looks at `key`: a value no option
// takes fails under a key it reads and passes under one it ignores.  So the
// reader, not a copy of its key list, decides.
bool scan_option_is_read(const std::string& key) {
  // For a key k the probe is {"k":[[]]}, an array within an array. Only whether decoding fails
  // matters; decoded options are dropped.
  const nlohmann::json probe = {{key, nlohmann::json::array({nlohmann::json::array()})}};
  return !decode_scan_options(probe).has_value();
}

bool is_command(std::string_view command) {
  return std::ranges::any_of(command_table(), [&](const CommandEntry& e) { return e.name == command; });
}

}  // namespace

// An unknown command and one without arguments both give an empty list, so a caller that must tell
// them apart checks is_command first.
std::vector<std::string_view> argument_keys(std::string_view command) {
  for (const CommandKeys& row : kCommandKeys) {
    if (row.command == command) return {row.keys.begin(), row.keys.end()};
  }
  return {};
}

std::vector<std::string> unread_argument_warnings(std::string_view command, const nlohmann::json& args) {
  std::vector<std::string> warnings;
  if (!is_command(command) || args.is_null()) return warnings;
  const std::vector<std::string_view> keys = argument_keys(command);
  const std::string reads =
      keys.empty() ? std::string("it reads no arguments") : fmt::format("it reads {}", fmt::join(keys, ", "));
  if (!args.is_object()) {
    // An empty array sent to a command without keys loses nothing and stays silent; a number such
    // as 5 warns, since empty() is false for scalars.
    if (!keys.empty() || !args.empty()) {
      warnings.push_back(
          fmt::format("{} reads its arguments by key from a JSON object, so none of ARGS_JSON "
                      "is read ({})",
                      command, reads));
    }
    return warnings;
  }
  for (const auto& [key, value] : args.items()) {
    if (std::ranges::find(keys, key) == keys.end()) {
      warnings.push_back(fmt::format("{} does not read the key \"{}\" ({}); it is ignored", command,
                                     terminal_text(key), reads));
      continue;
    }
    // Nested names are checked for the scan's options alone, and only when the value is an object
    // with names to check.
    if (command != "scan_default_locations" || key != "options" || !value.is_object()) continue;
    for (const auto& [option, ignored] : value.items()) {
      if (!scan_option_is_read(option)) {
        warnings.push_back(fmt::format("{} does not read the option \"{}\" in \"options\"; it is ignored",
                                       command, terminal_text(option)));
      }
    }
  }
  return warnings;
}

}  // namespace vardlune_lite::cli
