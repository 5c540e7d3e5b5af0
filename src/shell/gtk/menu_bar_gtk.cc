/*
 * Builds the application menu bar from the shared menu model and supplies the GIO actions behind
 * its items. Items and actions meet only by name: the model's MenuAction is turned into a prefixed
 * string, and GTK looks up "app." names on the application and "win." names on the active window.
 * install_standard_menu_bar therefore has to be paired with add_window_menu_actions for each
 * window, or the "win." items stay disabled there.
 */
#include "shell/gtk/menu_bar_gtk.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include "config/app_context.h"
#include "shell/menu_model.h"

namespace vardlune_lite {
namespace {

// The GTK action each menu action is bound to.
struct ActionName {
  MenuAction action;
  const char* name;
};

// The part after the dot must match a name registered with add_action below. A new MenuAction
// needs a row here as well as a registered action, since both the menu item and its shortcut go by
// this string.
constexpr ActionName kActionNames[] = {
    {MenuAction::About, "app.about"},
    {MenuAction::Hide, "app.hide"},
    {MenuAction::Quit, "app.quit"},
    {MenuAction::CloseWindow, "win.close"},
    {MenuAction::Undo, "win.undo"},
    {MenuAction::Redo, "win.redo"},
    {MenuAction::Cut, "win.cut"},
    {MenuAction::Copy, "win.copy"},
    {MenuAction::Paste, "win.paste"},
    {MenuAction::SelectAll, "win.select-all"},
    {MenuAction::FullScreen, "win.fullscreen"},
    {MenuAction::Minimize, "win.minimize"},
    {MenuAction::Zoom, "win.zoom"},
};

const char* action_name(MenuAction action) {
  for (const auto& a : kActionNames) {
    if (a.action == action) return a.name;
  }
  return "";
}

// "<Primary><Shift>z", "F11"; empty for no shortcut.
std::string accelerator(const Shortcut& shortcut) {
  if (shortcut.key.empty()) return "";
  // Starting from a std::string makes + concatenate; two bare char pointers could not be added.
  return std::string(shortcut.primary ? "<Primary>" : "") + (shortcut.shift ? "<Shift>" : "") +
         std::string(shortcut.key);
}

// Pairs an action name, without the "win." prefix because an action map stores bare names, with
// the WebKit command it triggers.
struct EditingAction {
  const char* name;
  const char* command;
};

constexpr EditingAction kEditing[] = {
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
    {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
};

// The strings are copies, but the logo is borrowed: no reference is taken or dropped, so the
// caller has to keep the pixbuf alive while About can be chosen.
struct AboutInfo {
  std::string name;
  std::string version;
  GdkPixbuf* logo;
};

void show_about(GSimpleAction*, GVariant*, gpointer data) {
  const auto* about = static_cast<const AboutInfo*>(data);
  GtkApplication* app = GTK_APPLICATION(g_application_get_default());
  GtkWindow* parent = app ? gtk_application_get_active_window(app) : nullptr;
  // The property list ends at the nullptr, and the formatted title is a temporary that lives until
  // the call returns.
  gtk_show_about_dialog(parent, "program-name", about->name.c_str(), "version", about->version.c_str(),
                        "logo", about->logo, "title", fmt::format("About {}", about->name).c_str(), nullptr);
}

void hide_app(GSimpleAction*, GVariant*, gpointer data) {
  for (GList* w = gtk_application_get_windows(GTK_APPLICATION(data)); w; w = w->next) {
    gtk_window_iconify(GTK_WINDOW(w->data));
  }
}

void quit_app(GSimpleAction*, GVariant*, gpointer data) { g_application_quit(G_APPLICATION(data)); }

// Registers a stateless action under its bare name. The map takes its own reference, so the local
// one is dropped. `data` is passed as a plain pointer with no destroy notifier and must outlive
// the action.
void add_action(GActionMap* map, const char* name, GCallback activate, gpointer data) {
  GSimpleAction* action = g_simple_action_new(name, nullptr);
  g_signal_connect(action, "activate", activate, data);
  g_action_map_add_action(map, G_ACTION(action));
  g_object_unref(action);
}

// One handler serves all the editing items: the name of the activated action picks the command
// from kEditing.
void editing(GSimpleAction* action, GVariant*, gpointer view) {
  const char* name = g_action_get_name(G_ACTION(action));
  for (const auto& e : kEditing) {
    if (g_strcmp0(e.name, name) == 0)
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), e.command);
  }
}

// Goes through the normal close request, so a delete-event handler can still refuse it, unlike
// quit_app, which stops the application directly.
void close_window(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

void minimize(GSimpleAction*, GVariant*, gpointer window) { gtk_window_iconify(GTK_WINDOW(window)); }

void zoom(GSimpleAction*, GVariant*, gpointer window) {
  if (gtk_window_is_maximized(GTK_WINDOW(window))) {
    gtk_window_unmaximize(GTK_WINDOW(window));
  } else {
    gtk_window_maximize(GTK_WINDOW(window));
  }
}

void toggle_fullscreen(GSimpleAction*, GVariant*, gpointer window) {
  // The state is read from the GDK window and not remembered here, so the toggle stays right when
  // the window manager changed it. Before the widget is realized there is no GDK window, which
  // counts as not full screen.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  const bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
  if (full) {
    gtk_window_unfullscreen(GTK_WINDOW(window));
  } else {
    gtk_window_fullscreen(GTK_WINDOW(window));
  }
}

}  // namespace

void install_standard_menu_bar(GtkApplication* app, const AppIdentity& identity, GdkPixbuf* logo) {
  auto* about = new AboutInfo{identity.product_name, identity.version_text, logo};
  // Ties the AboutInfo to the application, which deletes it when finalized; the "about" action
  // uses the same pointer until then.
  g_object_set_data_full(G_OBJECT(app), "vardlune-about", about,
                         [](gpointer p) { delete static_cast<AboutInfo*>(p); });
  add_action(G_ACTION_MAP(app), "about", G_CALLBACK(show_about), about);
  add_action(G_ACTION_MAP(app), "hide", G_CALLBACK(hide_app), app);
  add_action(G_ACTION_MAP(app), "quit", G_CALLBACK(quit_app), app);

  GMenu* bar = g_menu_new();
  for (const MenuModel& menu : standard_menu_bar(identity.product_name)) {
    GMenu* submenu = g_menu_new();
    for (const auto& section : menu.sections) {
      GMenu* items = g_menu_new();
      for (const MenuItemModel& item : section) {
        const char* action = action_name(item.action);
        g_menu_append(items, item.label.c_str(), action);
        if (const std::string accel = accelerator(item.shortcut); !accel.empty()) {
          const char* accels[] = {accel.c_str(), nullptr};
          gtk_application_set_accels_for_action(app, action, accels);
        }
      }
      // A null label separates the sections without a heading. The parent menu holds its own
      // reference, so each level is unreferenced once appended.
      g_menu_append_section(submenu, nullptr, G_MENU_MODEL(items));
      g_object_unref(items);
    }
    g_menu_append_submenu(bar, menu.title.c_str(), G_MENU_MODEL(submenu));
    g_object_unref(submenu);
  }
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
  g_object_unref(bar);
}

void add_window_menu_actions(GtkApplicationWindow* window, GtkWidget* view) {
  GActionMap* map = G_ACTION_MAP(window);
  // `view` reaches the editing handler as its data and is cast to WebKitWebView there, so no other
  // kind of widget will do.
  for (const auto& e : kEditing) add_action(map, e.name, G_CALLBACK(editing), view);
  add_action(map, "close", G_CALLBACK(close_window), window);
  add_action(map, "minimize", G_CALLBACK(minimize), window);
  add_action(map, "zoom", G_CALLBACK(zoom), window);
  add_action(map, "fullscreen", G_CALLBACK(toggle_fullscreen), window);
}

}  // namespace vardlune_lite
