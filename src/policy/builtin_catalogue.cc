/*
 * Holds a compile-time table of the built-in commands a page can call, each tagged with its group
 * and with whether that group's default permission covers it. The policy builder walks
 * builtin_groups(), forms each group's permission name with default_permission_name(), and on a
 * match collects the rows of builtin_operations() that carry the group and are marked as granted.
 * find_builtin() works from the other end, from a full command name to its row. The tables are
 * constants with static storage, so no set-up call or call order is needed, and the spans handed
 * out stay valid for the whole run.
 */
#include "policy/builtin_catalogue.h"

#include <algorithm>
#include <string>

namespace vardlune_lite {
namespace {

// Value for in_default_set that makes permission_commands() in policy.cc include the row's command
// when it expands the group's default permission.
constexpr bool kGranted = true;
// A row with this value gets no grant from its group's default permission. Policy::check() then
// finds no entry for a name such as "plugin:window|close" and refuses it, unless a grant was added
// for that name by another route.
constexpr bool kNotGranted = false;

// Marking a row as granted opens its command to own content and to the remote origins alike,
// because build_site_policy() gives the same commands to each. The group column is compared as
// text and is not derived from the command: a row with group "windows" would be skipped even if
// its command began with "plugin:window|". Command names must stay unique, since find_builtin()
// stops at the first match. Of the 130 rows, 92 are granted: 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28;
// the counts in the section headings are kept by hand.
constexpr BuiltinOperation kOperations[] = {
    // application: 8 granted
    {"app", "plugin:app|version", kGranted},
    {"app", "plugin:app|name", kGranted},
    {"app", "plugin:app|shell_version", kGranted},
    {"app", "plugin:app|identifier", kGranted},
    {"app", "plugin:app|bundle_type", kGranted},
    {"app", "plugin:app|register_listener", kGranted},
    {"app", "plugin:app|remove_listener", kGranted},
    {"app", "plugin:app|supports_multiple_windows", kGranted},
    {"app", "plugin:app|app_hide", kNotGranted},
    {"app", "plugin:app|app_show", kNotGranted},
    {"app", "plugin:app|default_window_icon", kNotGranted},
    {"app", "plugin:app|set_app_theme", kNotGranted},
    {"app", "plugin:app|fetch_data_store_identifiers", kNotGranted},
    {"app", "plugin:app|remove_data_store", kNotGranted},

    // events: 4 granted
    {"event", "plugin:event|listen", kGranted},
    {"event", "plugin:event|unlisten", kGranted},
    {"event", "plugin:event|emit", kGranted},
    {"event", "plugin:event|emit_to", kGranted},

    // images: 5 granted
    {"image", "plugin:image|new", kGranted},
    {"image", "plugin:image|from_bytes", kGranted},
    {"image", "plugin:image|from_path", kGranted},
    {"image", "plugin:image|rgba", kGranted},
    {"image", "plugin:image|size", kGranted},

    // menus: 22 granted
    {"menu", "plugin:menu|new", kGranted},
    {"menu", "plugin:menu|append", kGranted},
    {"menu", "plugin:menu|prepend", kGranted},
    {"menu", "plugin:menu|insert", kGranted},
    {"menu", "plugin:menu|remove", kGranted},
    {"menu", "plugin:menu|remove_at", kGranted},
    {"menu", "plugin:menu|items", kGranted},
    {"menu", "plugin:menu|get", kGranted},
    {"menu", "plugin:menu|popup", kGranted},
    {"menu", "plugin:menu|create_default", kGranted},
    {"menu", "plugin:menu|set_as_app_menu", kGranted},
    {"menu", "plugin:menu|set_as_window_menu", kGranted},
    {"menu", "plugin:menu|text", kGranted},
    {"menu", "plugin:menu|set_text", kGranted},
    {"menu", "plugin:menu|is_enabled", kGranted},
    {"menu", "plugin:menu|set_enabled", kGranted},
    {"menu", "plugin:menu|set_accelerator", kGranted},
    {"menu", "plugin:menu|set_as_windows_menu_for_nsapp", kGranted},
    {"menu", "plugin:menu|set_as_help_menu_for_nsapp", kGranted},
    {"menu", "plugin:menu|is_checked", kGranted},
    {"menu", "plugin:menu|set_checked", kGranted},
    {"menu", "plugin:menu|set_icon", kGranted},

    // paths: 8 granted
    {"path", "plugin:path|resolve_directory", kGranted},
    {"path", "plugin:path|resolve", kGranted},
    {"path", "plugin:path|normalize", kGranted},
    {"path", "plugin:path|join", kGranted},
    {"path", "plugin:path|dirname", kGranted},
    {"path", "plugin:path|extname", kGranted},
    {"path", "plugin:path|basename", kGranted},
    {"path", "plugin:path|is_absolute", kGranted},

    // resources: 1 granted
    {"resources", "plugin:resources|close", kGranted},

    // tray icons: 12 granted
    {"tray", "plugin:tray|new", kGranted},
    {"tray", "plugin:tray|get_by_id", kGranted},
    {"tray", "plugin:tray|remove_by_id", kGranted},
    {"tray", "plugin:tray|set_icon", kGranted},
    {"tray", "plugin:tray|set_menu", kGranted},
    {"tray", "plugin:tray|set_tooltip", kGranted},
    {"tray", "plugin:tray|set_title", kGranted},
    {"tray", "plugin:tray|set_visible", kGranted},
    {"tray", "plugin:tray|set_temp_dir_path", kGranted},
    {"tray", "plugin:tray|set_icon_as_template", kGranted},
    {"tray", "plugin:tray|set_icon_with_as_template", kGranted},
    {"tray", "plugin:tray|set_show_menu_on_left_click", kGranted},

    // web views: 4 granted
    {"webview", "plugin:webview|get_all_webviews", kGranted},
    {"webview", "plugin:webview|webview_position", kGranted},
    {"webview", "plugin:webview|webview_size", kGranted},
    {"webview", "plugin:webview|internal_toggle_devtools", kGranted},
    {"webview", "plugin:webview|create_webview", kNotGranted},
    {"webview", "plugin:webview|create_webview_window", kNotGranted},
    {"webview", "plugin:webview|webview_close", kNotGranted},
    {"webview", "plugin:webview|set_webview_size", kNotGranted},
    {"webview", "plugin:webview|set_webview_position", kNotGranted},
    {"webview", "plugin:webview|set_webview_focus", kNotGranted},
    {"webview", "plugin:webview|set_webview_zoom", kNotGranted},
    {"webview", "plugin:webview|clear_all_browsing_data", kNotGranted},
    {"webview", "plugin:webview|print", kNotGranted},

    // windows: 28 granted
    {"window", "plugin:window|get_all_windows", kGranted},
    {"window", "plugin:window|scale_factor", kGranted},
    {"window", "plugin:window|inner_position", kGranted},
    {"window", "plugin:window|outer_position", kGranted},
    {"window", "plugin:window|inner_size", kGranted},
    {"window", "plugin:window|outer_size", kGranted},
    {"window", "plugin:window|is_fullscreen", kGranted},
    {"window", "plugin:window|is_minimized", kGranted},
    {"window", "plugin:window|is_maximized", kGranted},
    {"window", "plugin:window|is_focused", kGranted},
    {"window", "plugin:window|is_decorated", kGranted},
    {"window", "plugin:window|is_resizable", kGranted},
    {"window", "plugin:window|is_maximizable", kGranted},
    {"window", "plugin:window|is_minimizable", kGranted},
    {"window", "plugin:window|is_closable", kGranted},
    {"window", "plugin:window|is_visible", kGranted},
    {"window", "plugin:window|is_enabled", kGranted},
    {"window", "plugin:window|is_always_on_top", kGranted},
    {"window", "plugin:window|title", kGranted},
    {"window", "plugin:window|current_monitor", kGranted},
    {"window", "plugin:window|primary_monitor", kGranted},
    {"window", "plugin:window|monitor_from_point", kGranted},
    {"window", "plugin:window|available_monitors", kGranted},
    {"window", "plugin:window|cursor_position", kGranted},
    {"window", "plugin:window|theme", kGranted},
    {"window", "plugin:window|activity_name", kGranted},
    {"window", "plugin:window|scene_identifier", kGranted},
    {"window", "plugin:window|internal_toggle_maximize", kGranted},
    {"window", "plugin:window|create", kNotGranted},
    {"window", "plugin:window|close", kNotGranted},
    {"window", "plugin:window|destroy", kNotGranted},
    {"window", "plugin:window|hide", kNotGranted},
    {"window", "plugin:window|show", kNotGranted},
    {"window", "plugin:window|minimize", kNotGranted},
    {"window", "plugin:window|maximize", kNotGranted},
    {"window", "plugin:window|unmaximize", kNotGranted},
    {"window", "plugin:window|toggle_maximize", kNotGranted},
    {"window", "plugin:window|set_fullscreen", kNotGranted},
    {"window", "plugin:window|set_focus", kNotGranted},
    {"window", "plugin:window|set_position", kNotGranted},
    {"window", "plugin:window|set_size", kNotGranted},
    {"window", "plugin:window|set_min_size", kNotGranted},
    {"window", "plugin:window|set_max_size", kNotGranted},
    {"window", "plugin:window|set_title", kNotGranted},
    {"window", "plugin:window|set_resizable", kNotGranted},
    {"window", "plugin:window|set_decorations", kNotGranted},
    {"window", "plugin:window|set_always_on_top", kNotGranted},
    {"window", "plugin:window|set_icon", kNotGranted},
    {"window", "plugin:window|center", kNotGranted},
    {"window", "plugin:window|start_dragging", kNotGranted},
    {"window", "plugin:window|request_user_attention", kNotGranted},
};

// Must hold each group name used in kOperations, spelled the same way. The builder recognises a
// default permission only by trying these names, so dropping "tray" here would make
// "core:tray:default" an unknown permission and the whole site policy would fail to build.
constexpr std::string_view kGroups[] = {"app",       "event", "image",   "menu",  "path",
                                        "resources", "tray",  "webview", "window"};

}  // namespace

// The span covers refused rows too, so a caller that wants only the default set has to test
// in_default_set itself.
std::span<const BuiltinOperation> builtin_operations() { return kOperations; }

std::span<const std::string_view> builtin_groups() { return kGroups; }

// Looks the name up by a linear scan with an exact, case-sensitive comparison:
// "plugin:window|title" finds a row, while "window|title" and "plugin:Window|title" do not. A
// result means only that the built-in exists; whether it is granted by default is in the row's
// in_default_set.
std::optional<BuiltinOperation> find_builtin(std::string_view command) {
  const auto* it = std::ranges::find(kOperations, command, &BuiltinOperation::command);
  if (it == std::end(kOperations)) return std::nullopt;
  // The row is copied, but its string views still point at string literals, so the result can be
  // kept as long as the caller likes.
  return *it;
}

// Does not check that the group exists: "window" gives "core:window:default", and an unlisted name
// gives a well-formed string that no entry of builtin_groups() produces. The policy builder
// compares permission names with this result, so the format here and the entries of kPermissions
// must change together.
std::string default_permission_name(std::string_view group) {
  return "core:" + std::string(group) + ":default";
}

}  // namespace vardlune_lite
