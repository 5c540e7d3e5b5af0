/*
 * Expands a constant table into the menu bar model, keeping the table's order and putting the
 * product name into the titles and labels that call for it.
 */
#include "shell/menu_model.h"

#include <initializer_list>

namespace vardlune_lite {
namespace {

struct ItemRow {
  std::string_view label;  // "{name}" stands for the product name
  MenuAction action;
  Shortcut shortcut;
};

// An initializer_list does not own its elements, so rows belong in the static table below; a
// copied row would not keep its items alive.
struct MenuRow {
  std::string_view title;  // empty: the application menu, titled with the product name
  std::initializer_list<std::initializer_list<ItemRow>> sections;
};

using enum MenuAction;

// Shortcut braces read key, primary, shift: Redo is the primary modifier with Shift and Z, F11
// stands alone, and empty braces mean none. Help has no sections and comes out as an empty menu.
const MenuRow kMenus[] = {
    {"", {{{"About {name}", About, {}}}, {{"Hide {name}", Hide, {"h"}}}, {{"Quit {name}", Quit, {"q"}}}}},
    {"File", {{{"Close Window", CloseWindow, {"w"}}}}},
    {"Edit",
     {{{"Undo", Undo, {"z"}}, {"Redo", Redo, {"z", true, true}}},
      {{"Cut", Cut, {"x"}},
       {"Copy", Copy, {"c"}},
       {"Paste", Paste, {"v"}},
       {"Select All", SelectAll, {"a"}}}}},
    {"View", {{{"Enter Full Screen", FullScreen, {"F11", false}}}}},
    {"Window", {{{"Minimize", Minimize, {"m"}}, {"Zoom", Zoom, {}}}}},
    {"Help", {}},
};

// Replaces the first placeholder only; 6 is its length. Labels without one are returned unchanged.
std::string with_name(std::string_view label, std::string_view name) {
  std::string out(label);
  if (const auto at = out.find("{name}"); at != std::string::npos) out.replace(at, 6, name);
  return out;
}

}  // namespace

std::vector<MenuModel> standard_menu_bar(std::string_view product_name) {
  std::vector<MenuModel> bar;
  for (const MenuRow& row : kMenus) {
    MenuModel menu{row.title.empty() ? std::string(product_name) : std::string(row.title), {}};
    for (const auto& section : row.sections) {
      auto& items = menu.sections.emplace_back();
      for (const ItemRow& item : section)
        items.push_back({with_name(item.label, product_name), item.action, item.shortcut});
    }
    bar.push_back(std::move(menu));
  }
  return bar;
}

}  // namespace vardlune_lite
