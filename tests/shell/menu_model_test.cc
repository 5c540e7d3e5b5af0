// The standard menu bar as data, beside the table it must read like.
#include "shell/menu_model.h"

#include <gtest/gtest.h>

namespace vardlune_lite {
namespace {

// The name passed in must appear in the first menu's title and in the About, Hide and Quit labels;
// the other texts are fixed.
TEST(MenuModelTest, StandardMenuBar) {
  const auto bar = standard_menu_bar("Vardlune Lite");
  std::vector<std::string> titles;
  for (const auto& menu : bar) titles.push_back(menu.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Vardlune Lite", "File", "Edit", "View", "Window", "Help"}));

  // An empty key means the item has no shortcut. Undo and Redo share "z", so the shift column is
  // what tells them apart.
  struct Row {
    const char* label;
    MenuAction action;
    const char* key;
    bool shift;
  };
  const Row rows[] = {
      {"About Vardlune Lite", MenuAction::About, "", false},
      {"Hide Vardlune Lite", MenuAction::Hide, "h", false},
      {"Quit Vardlune Lite", MenuAction::Quit, "q", false},
      {"Close Window", MenuAction::CloseWindow, "w", false},
      {"Undo", MenuAction::Undo, "z", false},
      {"Redo", MenuAction::Redo, "z", true},
      {"Cut", MenuAction::Cut, "x", false},
      {"Copy", MenuAction::Copy, "c", false},
      {"Paste", MenuAction::Paste, "v", false},
      {"Select All", MenuAction::SelectAll, "a", false},
      {"Enter Full Screen", MenuAction::FullScreen, "F11", false},
      {"Minimize", MenuAction::Minimize, "m", false},
      {"Zoom", MenuAction::Zoom, "", false},
  };
  // Menus and sections are flattened in order, so moving an item fails the test but moving a
  // section boundary within a menu does not.
  std::vector<MenuItemModel> items;
  for (const auto& menu : bar) {
    for (const auto& section : menu.sections) items.insert(items.end(), section.begin(), section.end());
  }
  // Must stop the test on a mismatch, because the loop uses the item index to read the table and a
  // longer menu would run past its end.
  ASSERT_EQ(items.size(), std::size(rows));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].label, rows[i].label) << i;
    EXPECT_EQ(items[i].action, rows[i].action) << rows[i].label;
    EXPECT_EQ(items[i].shortcut.key, rows[i].key) << rows[i].label;
    EXPECT_EQ(items[i].shortcut.shift, rows[i].shift) << rows[i].label;
  }
  // The size check above already proves the bar is not empty, so back() is valid.
  EXPECT_TRUE(bar.back().sections.empty()) << "Help holds nothing of its own";
}

}  // namespace
}  // namespace vardlune_lite
