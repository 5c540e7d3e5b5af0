/*
 * Declares, as constants, which commands, windows and remote origins the site policy is built
 * from, and hands them out by reference.
 */
#include "policy/site_capability.h"

namespace vardlune_lite {
namespace {

constexpr std::string_view kScanCommands[] = {
    "cancel_scan",      "move_paths_to_trash", "open_full_disk_access_settings", "scan_default_locations",
    "scan_environment",
};

// The identifier prefixed with "vardlune:" must equal the entry in kPermissions, or
// build_site_policy() fails.
constexpr AppPermission kScanPermission{"vardlune-scan", kScanCommands};

constexpr std::string_view kWindows[] = {"main"};

constexpr std::string_view kRemoteOrigins[] = {
    "https://www.{host}",
    "https://{host}",
};

constexpr std::string_view kPermissions[] = {
    "vardlune:vardlune-scan", "core:app:default",    "core:event:default",     "core:image:default",
    "core:menu:default",      "core:path:default",   "core:resources:default", "core:tray:default",
    "core:webview:default",   "core:window:default",
};

// With no web view patterns, only the window label "main" can satisfy a grant.
constexpr Capability kSiteCapability{
    .identifier = "vardlune-site",
    .windows = kWindows,
    .webviews = {},
    .remote_origins = kRemoteOrigins,
    .permissions = kPermissions,
};

}  // namespace

const AppPermission& scan_permission() { return kScanPermission; }

const Capability& site_capability() { return kSiteCapability; }

}  // namespace vardlune_lite
