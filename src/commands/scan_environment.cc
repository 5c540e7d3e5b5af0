/*
 * Builds the record that tells the page what the application is, which home folders it covers and
 * which system roots it lists as excluded, then writes it as JSON. scan_environment_for needs
 * nothing but a home path, while scan_environment looks up the user's home first and fails when
 * there is none. The JSON functions wrap these two, and the command answers with the one that can
 * fail.
 */
#include "commands/scan_environment.h"

#include <nlohmann/json.hpp>

#include "base/locations.h"
#include "base/path_text.h"
#include "config/identity.h"

namespace vardlune_lite {
namespace {

// A row's label serves both as the reported name and as the folder joined to the home path, so
// rewording a label also changes the path.
struct ProtectedLocationRow {
  const char* label;  // also the folder's name in the home folder
  const char* macos_permission;
};

// The personal locations of the home folder and the privacy permission that
// guards each; every one is covered by the default scan.
constexpr ProtectedLocationRow kProtectedLocations[] = {
    {"Desktop", "Desktop Folder"},
    {"Documents", "Documents Folder"},
    {"Downloads", "Downloads Folder"},
    {"Pictures", "Photos and Pictures metadata"},
    {"Movies", "Movies folder"},
    {"Music", "Music folder"},
    {"Library", "User Library; Full Disk Access may expose more entries"},
};

// Absolute paths copied unchanged into the record; unlike the rows above, they do not depend on
// the home folder.
constexpr const char* kExcludedSystemRoots[] = {
    "/System", "/Library", "/Applications", "/private", "/usr", "/bin", "/sbin",
};

}  // namespace

// app_shell, browser_folder_picker_required and full_disk_access_automatic are not set here and
// keep the defaults of the struct.
ScanEnvironment scan_environment_for(std::string_view home) {
  ScanEnvironment environment;
  environment.app_version = kAppVersion;
  environment.ui_url = scanner_page_url();
  environment.home_path = lossy_text(home);
  environment.default_scope = kDefaultScope;
  environment.deletion_mode = kDeletionMode;
  // Each path is joined from the home path as given and made lossy afterwards, so with /Users/me
  // the Music row names the Music folder inside it. Lossy text is for showing, not for opening
  // files.
  for (const auto& row : kProtectedLocations) {
    environment.protected_locations.push_back({
        .label = row.label,
        .path = lossy_text(join_path(home, row.label)),
        .included_in_default_scan = true,
        .macos_permission = row.macos_permission,
    });
  }
  environment.excluded_system_roots.assign(std::begin(kExcludedSystemRoots), std::end(kExcludedSystemRoots));
  return environment;
}

std::expected<ScanEnvironment, std::string> scan_environment() {
  const auto home = find_home();
  if (!home) return std::unexpected("could not find home directory");
  return scan_environment_for(*home);
}

std::string to_json(const ScanEnvironment& e) {
  // ordered_json keeps the keys in insertion order, which is the record's order.
  nlohmann::ordered_json locations = nlohmann::ordered_json::array();
  for (const ProtectedLocation& row : e.protected_locations) {
    locations.push_back({
        {"label", row.label},
        {"path", row.path},
        {"includedInDefaultScan", row.included_in_default_scan},
        {"macosPermission", row.macos_permission},
    });
  }
  // The library reads a list as an object only when each element is a pair led by a string; an
  // entry of another shape would turn the whole record into an array.
  const nlohmann::ordered_json record = {
      {"appShell", e.app_shell},
      {"appVersion", e.app_version},
      {"uiUrl", e.ui_url},
      {"homePath", e.home_path},
      {"defaultScope", e.default_scope},
      {"browserFolderPickerRequired", e.browser_folder_picker_required},
      {"fullDiskAccessAutomatic", e.full_disk_access_automatic},
      {"deletionMode", e.deletion_mode},
      {"protectedLocations", std::move(locations)},
      {"excludedSystemRoots", e.excluded_system_roots},
  };
  // Every string is valid UTF-8 already; "replace" only guarantees the
  // writer never throws.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string scan_environment_json_for(std::string_view home) { return to_json(scan_environment_for(home)); }

std::expected<std::string, std::string> scan_environment_json() {
  auto environment = scan_environment();
  if (!environment) return std::unexpected(environment.error());
  return to_json(*environment);
}

CommandAnswer scan_environment_command(const CommandCall&) { return scan_environment_json(); }

}  // namespace vardlune_lite
