// The standard menu bar as data: menus, sections of items, what each item
// does and its shortcut.  A backend builds its native menus from this
// (GtkApplication menus on Linux, NSMenu on macOS) and maps each action to
// the native one; no item is handled by the application itself.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vardlune_lite {

enum class MenuAction {
  About,
  Hide,
  Quit,         // the application
  CloseWindow,  // File
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,   // Edit: the focused page's editing commands
  FullScreen,  // View
  Minimize,
  Zoom,  // Window
};

// The key together with the platform's primary modifier (Control, or
// Command on macOS), plus Shift when `shift`; a function key alone when not
// `primary`.  Empty `key`: no shortcut.
struct Shortcut {
  std::string_view key;
  bool primary = true;
  bool shift = false;
};

struct MenuItemModel {
  std::string label;
  MenuAction action;
  Shortcut shortcut;
};

struct MenuModel {
  std::string title;
  std::vector<std::vector<MenuItemModel>> sections;
};

// The application menu (titled with the product name), File, Edit, View,
// Window and Help, in that order, with `product_name` in the labels.
std::vector<MenuModel> standard_menu_bar(std::string_view product_name);

}  // namespace vardlune_lite
