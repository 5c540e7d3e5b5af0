// The Trash that GIO uses in the test process.  GLib reads HOME and
// XDG_DATA_HOME once per process, so every test that lets GIO move an item
// must go through this: the first call pins both to a temp folder that lives
// as long as the process.
#pragma once

#include <string>

namespace vardlune_lite::testing {

// "<temp home>/.local/share/Trash", or "" when GLib had already settled on
// another home before the first call; a test must then move nothing.
const std::string& pinned_gio_trash();

}  // namespace vardlune_lite::testing
