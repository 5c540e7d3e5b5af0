#include "commands/scan_environment.h"

#include <nlohmann/json.hpp>

#include "base/locations.h"
#include "base/path_text.h"
#include "config/identity.h"

namespace vardlune_lite {
namespace {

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

constexpr const char* kExcludedSystemRoots[] = {
    "/System", "/Library", "/Applications", "/private", "/usr", "/bin", "/sbin",
};

constexpr const char* kDefaultScope = "current_user_home_auto_scan";
constexpr const char* kDeletionMode = "explicit_confirm_then_move_to_trash_only";

}  // namespace

std::string scan_environment_json_for(std::string_view home) {
  // ordered_json keeps the keys in insertion order, which is the record's order.
  nlohmann::ordered_json locations = nlohmann::ordered_json::array();
  for (const auto& row : kProtectedLocations) {
    locations.push_back({
        {"label", row.label},
        {"path", lossy_text(join_path(home, row.label))},
        {"includedInDefaultScan", true},
        {"macosPermission", row.macos_permission},
    });
  }
  nlohmann::ordered_json roots = nlohmann::ordered_json::array();
  for (const char* root : kExcludedSystemRoots) roots.push_back(root);

  const nlohmann::ordered_json record = {
      {"appShell", true},
      {"appVersion", kAppVersion},
      {"uiUrl", scanner_page_url()},
      {"homePath", lossy_text(home)},
      {"defaultScope", kDefaultScope},
      {"browserFolderPickerRequired", false},
      {"fullDiskAccessAutomatic", false},
      {"deletionMode", kDeletionMode},
      {"protectedLocations", std::move(locations)},
      {"excludedSystemRoots", std::move(roots)},
  };
  // Every string is valid UTF-8 already; "replace" only guarantees the
  // writer never throws.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<std::string, std::string> scan_environment_json() {
  const auto home = find_home();
  if (!home) return std::unexpected("could not find home directory");
  return scan_environment_json_for(*home);
}

CommandAnswer scan_environment_command(const CommandCall&) { return scan_environment_json(); }

}  // namespace vardlune_lite
