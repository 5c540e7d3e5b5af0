// The read-only window and web-view queries, in physical pixels.
#include <cmath>

#include "shell/gtk/host_gtk.h"
#include "shell/gtk/main_window_gtk.h"

namespace vardlune_lite {
namespace {

// Rounds to the nearest pixel, halves away from zero, where a plain cast would cut towards zero: 3
// at scale 1.5 is 4.5 and gives 5, and -3 gives -5.
int physical(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

Point scaled(Point p, double scale) { return {physical(p.x, scale), physical(p.y, scale)}; }

Extent scaled(Extent e, double scale) { return {physical(e.width, scale), physical(e.height, scale)}; }

// A null window, or one not yet realised, has no GdkWindow and yields no state bits, so each test
// of a bit on the result is false.
GdkWindowState window_state(GtkWidget* window) {
  GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

// The window with its frame, in logical units; empty before it is realised.
GdkRectangle frame_extents(GtkWidget* window) {
  GdkRectangle frame{};
  if (GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr)
    gdk_window_get_frame_extents(gdk, &frame);
  return frame;
}

}  // namespace

std::string GtkShellWindow::title() const {
  // GTK returns null when no title was set, and a std::string must not be built from null.
  const char* t = window_ ? gtk_window_get_title(GTK_WINDOW(window_)) : nullptr;
  return t ? t : "";
}

// Without a window the factor is 1.0, so that the conversions to physical pixels still have a
// usable multiplier.
double GtkShellWindow::scale_factor() const { return window_ ? gtk_widget_get_scale_factor(window_) : 1.0; }

Point GtkShellWindow::outer_position() const {
  const GdkRectangle frame = frame_extents(window_);
  return scaled(Point{frame.x, frame.y}, scale_factor());
}

Point GtkShellWindow::inner_position() const { return webview_position(); }

Extent GtkShellWindow::outer_size() const {
  const GdkRectangle frame = frame_extents(window_);
  return scaled(Extent{frame.width, frame.height}, scale_factor());
}

// The inner size is the page's content area.
Extent GtkShellWindow::inner_size() const { return webview_size(); }

// Works without a window too: the state bits are then empty and each test of w fails first, so no
// GTK getter sees null. Only always_on_top can still be true, because the configured value counts
// beside the state bit.
WindowFlags GtkShellWindow::flags() const {
  const GdkWindowState state = window_state(window_);
  GtkWindow* w = window_ ? GTK_WINDOW(window_) : nullptr;
  // Designated initialisers have to follow the order in which WindowFlags declares its members.
  return {
      .fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
      .minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0,
      .maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
      .focused = w && gtk_window_is_active(w),
      .decorated = w && gtk_window_get_decorated(w),
      .resizable = w && gtk_window_get_resizable(w),
      .maximizable = w && config_.maximizable && gtk_window_get_resizable(w),
      .minimizable = w && config_.minimizable,
      .closable = w && gtk_window_get_deletable(w),
      .visible = w && gtk_widget_get_visible(window_),
      .enabled = w && gtk_widget_get_sensitive(window_),
      .always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0 || config_.always_on_top,
  };
}

std::optional<MonitorInfo> GtkShellWindow::current_monitor() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  if (!gdk) return std::nullopt;
  return monitor_info(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk));
}

std::optional<std::string> GtkShellWindow::theme() const {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  // g_object_get hands back a newly allocated copy of the theme name, which is why it is freed
  // below. The closing nullptr ends the argument list.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &name, nullptr);
  // A theme can be dark by name alone, without the preference being set: Adwaita-dark counts as
  // dark.
  const bool dark_name = name && (g_str_has_suffix(name, "-dark") || g_str_has_suffix(name, ":dark"));
  g_free(name);
  return (prefer_dark || dark_name) ? "dark" : "light";
}

void GtkShellWindow::toggle_maximize() {
  if (!window_ || !config_.maximizable) return;
  // Asks GDK for the present state instead of remembering the last toggle, so a change made
  // through the window manager is taken into account.
  if (window_state(window_) & GDK_WINDOW_STATE_MAXIMIZED) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
}

// Adds the view's offset inside the window to the window's origin on the screen, then scales the
// sum once. Origin (100, 50) with offset (0, 37) at scale 2 gives (200, 174). Before the window is
// realised, or without a view, the result is (0, 0).
Point GtkShellWindow::webview_position() const {
  Point p;
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  if (gdk && view_) {
    int origin_x = 0, origin_y = 0, dx = 0, dy = 0;
    gdk_window_get_origin(gdk, &origin_x, &origin_y);
    gtk_widget_translate_coordinates(GTK_WIDGET(view_), window_, 0, 0, &dx, &dy);
    p = {origin_x + dx, origin_y + dy};
  }
  return scaled(p, scale_factor());
}

Extent GtkShellWindow::webview_size() const {
  if (!view_) return {};
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
  return scaled(Extent{a.width, a.height}, scale_factor());
}

}  // namespace vardlune_lite
