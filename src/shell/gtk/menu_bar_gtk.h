// The standard menu bar of shell/menu_model.h as GTK menus and actions; the
// Edit items are forwarded to the focused web view's editing commands.
// Main thread only.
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
