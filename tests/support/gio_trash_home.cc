/*
 * Overrides both variables only while GLib first reads them, then keeps the outcome for later
 * calls.
 */
#include "support/gio_trash_home.h"

#include "platform/trash_gio.h"
#include "support/temp_tree.h"

namespace vardlune_lite::testing {

const std::string& pinned_gio_trash() {
  static TempTree gio_home;
  static const std::string trash = [] {
    const std::string expected = gio_home.path(".local/share/Trash");
    gio_home.dir(".local/share");
    ScopedEnv home("HOME", gio_home.root());
    ScopedEnv data("XDG_DATA_HOME", "");
    // These questions make GIO settle its paths before the overrides end.
    const bool pinned = gio_home_dir() == gio_home.root() && gio_home_trash_dir() == expected;
    return pinned ? expected : std::string();
  }();
  return trash;
}

}  // namespace vardlune_lite::testing
