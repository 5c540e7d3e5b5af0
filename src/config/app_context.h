// The application context: everything that shapes the application, compiled
// in and materialised once at start-up, then handed whole to the shell.
// A plain value; after it is built nothing in it changes.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/page_scripts.h"
#include "config/policy.h"
#include "config/window_icon.h"

namespace vardlune_lite {

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
};

struct AppIdentity {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;
  std::string package_name;
  std::string package_authors;
  std::string package_description;
};

struct Size {
  int width = 0, height = 0;
};

struct WindowConfig {
  std::string label;
  bool create_at_startup = true;
  std::string url;  // opened as an external address
  std::string title;
  Size size;        // of the content area, in logical units
  Size min_size;
  std::optional<Size> max_size;
  bool centre = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true;
  bool fullscreen = false, maximized = false, transparent = false, shadow = true;
  bool always_on_top = false, always_on_bottom = false, all_workspaces = false;
  bool content_protected = false;
  bool drag_drop = true, link_previews = true, zoom_hotkeys = false;
  std::optional<bool> devtools;  // unset: the shell's default
  bool incognito = false;
};

enum class IsolationPattern { None };

struct SecurityConfig {
  std::optional<std::string> csp, dev_csp;
  bool inject_script_interface = true;
  IsolationPattern isolation = IsolationPattern::None;
  bool freeze_prototype = false;
  bool local_file_protocol = false;
  std::vector<std::string> local_file_scope;
  std::map<std::string, std::string> headers;
  bool private_os_api = false;
  std::vector<std::string> capabilities;
};

struct AppContext {
  AppIdentity identity;
  std::vector<WindowConfig> windows;  // exactly one: "main"
  std::string base_url;               // the content's address; also the development address
  std::string dev_url;
  SecurityConfig security;
  std::vector<std::string> bundle_icons;
  std::vector<std::string> content_files;  // none: the page is remote
  WindowIcon icon;
  Policy policy;
  std::vector<PageScript> page_scripts;
};

// Builds the compiled context.  Fails only when a compiled value cannot be
// read (version, URL, origin pattern, window pattern).
std::expected<AppContext, std::string> build_app_context();

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace vardlune_lite
