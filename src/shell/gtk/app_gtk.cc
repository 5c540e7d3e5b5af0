// The GTK application: startup installs the menu bar, activation (the loop
// is ready) creates the configured windows, and the loop runs until quit.
#include <fmt/format.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shell/gtk/main_window_gtk.h"
#include "shell/gtk/menu_bar_gtk.h"
#include "shell/gtk/network_hooks.h"
#include "shell/gtk/web_guards_gtk.h"
#include "shell/platform.h"
#include "shell/shell_core.h"

namespace vardlune_lite {
namespace {

struct AppRun {
  explicit AppRun(ShellCore& c) : core(c) {}
  ShellCore& core;
  GdkPixbuf* icon = nullptr;
  bool activated = false;
  std::vector<std::unique_ptr<GtkShellWindow>> windows;
};

[[noreturn]] void fail_setup(const std::string& reason) {
  std::fprintf(stderr, "Failed to setup app: %s\n", reason.c_str());
  std::exit(101);
}

GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

void on_startup(GApplication* app, gpointer data) {
  auto* run = static_cast<AppRun*>(data);
  install_standard_menu_bar(GTK_APPLICATION(app), run->core.context().identity, run->icon);
}

void create_windows(GtkApplication* app, AppRun& run) {
  for (const WindowConfig& config : run.core.context().windows) {
    if (!config.create_at_startup) continue;
    auto window = GtkShellWindow::create(app, run.core, config, run.icon);
    if (!window) fail_setup(window.error());
    run.windows.push_back(std::move(*window));
  }
}

void on_activate(GApplication* app, gpointer data) {
  auto* run = static_cast<AppRun*>(data);
  if (run->activated) {
    for (auto& window : run->windows) window->present();
    return;
  }
  run->activated = true;
  WebKitWebContext* web_context = webkit_web_context_get_default();
  if (auto hooked = apply_network_hooks(web_context); !hooked) fail_setup(hooked.error());
  refuse_downloads(web_context);
  // The web views come first, with nothing loaded: WebKitGTK sets up the
  // context's website data store for its first web view, and a clear asked
  // of the data manager before that ends the process.  No page loads before
  // the stored service workers are gone; the application holds itself while
  // it waits, so the loop cannot end first.
  create_windows(GTK_APPLICATION(app), *run);
  g_application_hold(app);
  clear_service_workers(web_context, [app, run](const std::string& error) {
    if (!error.empty()) fail_setup("could not remove stored service workers: " + error);
    for (auto& window : run->windows) window->load_page();
    g_application_release(app);
  });
}

// SIGTERM, SIGINT and SIGHUP end the application as Quit does, through the
// loop, so that it comes back from run and ends what it started.  The
// application is looked up when the signal comes: after the loop a signal
// finds none and changes nothing.
gboolean on_ending_signal(gpointer) {
  if (GApplication* app = g_application_get_default()) g_application_quit(app);
  return G_SOURCE_CONTINUE;
}

gboolean run_task(gpointer task) {
  (*static_cast<std::function<void()>*>(task))();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer task) { delete static_cast<std::function<void()>*>(task); }

}  // namespace

void post_to_main_thread(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_task, new std::function<void()>(std::move(task)), free_task);
}

std::expected<void, std::string> run_platform_app(ShellCore& core) {
  const AppIdentity& identity = core.context().identity;
  // The window class and the desktop's name for the program come from here.
  g_set_prgname(identity.package_name.c_str());
  g_set_application_name(identity.product_name.c_str());
  // Arguments are never handed to GTK: the program takes none.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    if (!display || !*display) return std::unexpected("cannot open display: DISPLAY is not set");
    return std::unexpected(fmt::format("cannot open display: {}", display));
  }
  AppRun run(core);
  run.icon = icon_pixbuf(core.context().icon);
  gtk_window_set_default_icon(run.icon);

  // Not unique: every start is its own process with its own window.
  GtkApplication* app = gtk_application_new(identity.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), &run);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &run);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_ending_signal, nullptr);
  const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  run.windows.clear();
  g_object_unref(app);
  g_object_unref(run.icon);
  if (status != 0) return std::unexpected(fmt::format("the application ended with status {}", status));
  return {};
}

}  // namespace vardlune_lite
