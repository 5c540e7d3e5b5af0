// The standard menu bar: application menu (About, Hide, Quit), File (Close
// Window), Edit (Undo ... Select All, forwarded to the focused web view's
// editing commands), View (full screen), Window (Minimize, Zoom) and Help,
// with the usual accelerators.  Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace vardlune_lite {

struct AppIdentity;

// Sets the application's menu bar model and accelerators and adds the
// "app." actions.  Call once, from the application's startup.
void install_standard_menu_bar(GtkApplication* app, const AppIdentity& identity, GdkPixbuf* logo);

// Adds the "win." actions that the menu bar names to a window showing `view`.
void add_window_menu_actions(GtkApplicationWindow* window, GtkWidget* view);

}  // namespace vardlune_lite
