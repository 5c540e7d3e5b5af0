// The command scan_environment: what the application is and permits.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace vardlune_lite {

// The values of `defaultScope` and `deletionMode` this application has.
inline constexpr std::string_view kDefaultScope = "current_user_home_auto_scan";
inline constexpr std::string_view kDeletionMode = "explicit_confirm_then_move_to_trash_only";

// One personal location of the home folder and the privacy permission that
// guards it on macOS.
struct ProtectedLocation {
  std::string label;
  std::string path;  // lossy text
  bool included_in_default_scan = true;
  std::string macos_permission;
};

// The reply record, fields in the order of its JSON keys.
struct ScanEnvironment {
  bool app_shell = true;
  std::string app_version;
  std::string ui_url;
  std::string home_path;  // lossy text
  std::string default_scope;
  bool browser_folder_picker_required = false;
  bool full_disk_access_automatic = false;
  std::string deletion_mode;
  std::vector<ProtectedLocation> protected_locations;
  std::vector<std::string> excluded_system_roots;
};

// The record for a given home folder (pure).
ScanEnvironment scan_environment_for(std::string_view home);

// The record for the user's home folder, or "could not find home directory".
std::expected<ScanEnvironment, std::string> scan_environment();

// Compact JSON, keys in the record's order.
std::string to_json(const ScanEnvironment& environment);

// The ScanEnvironment record as compact JSON, or "could not find home directory".
std::expected<std::string, std::string> scan_environment_json();

// The command as the table runs it; arguments are ignored.
CommandAnswer scan_environment_command(const CommandCall& call);

// to_json(scan_environment_for(home)).
std::string scan_environment_json_for(std::string_view home);

}  // namespace vardlune_lite
