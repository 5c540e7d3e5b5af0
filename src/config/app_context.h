// The application context: everything that shapes the application, compiled
// in and materialised once at start-up, then handed whole to the shell.
// A plain value; after it is built nothing in it changes.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "config/page_scripts.h"
#include "config/window_icon.h"
#include "policy/policy.h"

namespace vardlune_lite {

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
};

struct AppIdentity {
  std::string product_name;  // window title default, menu bar, About
  std::string version_text;  // About and the built-in version queries
  std::string identifier;    // the desktop's id for the application; its folders
  std::string package_name;  // the program's name towards the desktop
};

struct Size {
  int width = 0, height = 0;
};

// A window the shell creates when its loop is ready, and every setting a
// backend must honour for it.  Settings the compiled configuration leaves
// at the platform's behaviour (no maximum size, no transparency, a shadow,
// zoom shortcuts off, persistent web data, ...) are not fields: a backend
// has nothing to decide about them.
struct WindowConfig {
  std::string label;
  bool create_at_startup = true;
  std::string url;  // opened as an external address
  std::string title;
  Size size;  // of the content area, in logical units
  Size min_size;
  bool centre = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true;
  bool fullscreen = false, maximized = false;
  bool always_on_top = false, always_on_bottom = false, all_workspaces = false;
  std::optional<bool> devtools;  // unset: the shell's default
};

// What the shell reads, and nothing else.
struct AppContext {
  AppIdentity identity;
  std::vector<WindowConfig> windows;  // exactly one: "main"
  WindowIcon icon;
  Policy policy;  // its base origin is the scanner page's: the application's own content
  std::vector<PageScript> page_scripts;
};

// Builds the compiled context.  Fails only when a compiled value cannot be
// read (version, URL, origin pattern, window pattern).
std::expected<AppContext, std::string> build_app_context();

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

// The compiled policy's decision for a call from `window_label` (which also
// serves as the web view label) on `page_url`.
std::expected<void, std::string> check_command_policy(std::string_view command, std::string_view window_label,
                                                      std::string_view page_url);

}  // namespace vardlune_lite
