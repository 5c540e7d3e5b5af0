// The freedesktop.org Trash through GIO, the Linux TrashMover.  GIO decides
// where an item lands: items on the home folder's device go to the home
// Trash, <user data dir>/Trash/{files,info}, with a .trashinfo record for
// putting them back.  GLib reads HOME and XDG_DATA_HOME once per process
// (each on its first use), not on every move.
#pragma once

#include <string>

namespace vardlune_lite {

// The home folder as GLib sees it in this process: items on its device go
// to the home Trash.
std::string gio_home_dir();

// The home Trash as GIO sees it in this process ("<user data dir>/Trash").
std::string gio_home_trash_dir();

}  // namespace vardlune_lite
