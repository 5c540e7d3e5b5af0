/*
 * Answers questions about monitors, the pointer and the base folders by asking GDK and GLib afresh
 * on every call, so the host object holds no state. Both monitor queries pass through
 * monitor_info, which scales GDK's logical units to physical pixels. What the desktop cannot tell
 * comes back as an empty optional or an empty list, not as an error. Other code gets the class
 * only through make_platform_host, as a ShellHost.
 */
#include "shell/gtk/host_gtk.h"

#include <glib.h>

namespace vardlune_lite {
namespace {

// Null while no display is open, so each caller checks it before use.
GdkDisplay* display() { return gdk_display_get_default(); }

// Building a std::string from null is undefined, hence the check; the copy leaves GLib's own
// string alone.
std::optional<std::string> text(const char* path) {
  if (!path) return std::nullopt;
  return std::string(path);
}

class GtkShellHost final : public ShellHost {
 public:
  std::optional<MonitorInfo> primary_monitor() const override {
    GdkDisplay* d = display();
    if (!d) return std::nullopt;
    GdkMonitor* primary = gdk_display_get_primary_monitor(d);
    // A desktop need not name a primary monitor, so the first one stands in. With no monitors at
    // all the pointer stays null and monitor_info turns it into nullopt.
    if (!primary && gdk_display_get_n_monitors(d) > 0) primary = gdk_display_get_monitor(d, 0);
    return monitor_info(primary);
  }

  std::vector<MonitorInfo> available_monitors() const override {
    std::vector<MonitorInfo> out;
    GdkDisplay* d = display();
    // The test of d in the loop condition makes a missing display yield an empty list.
    for (int i = 0; d && i < gdk_display_get_n_monitors(d); ++i) {
      if (auto m = monitor_info(gdk_display_get_monitor(d, i))) out.push_back(std::move(*m));
    }
    return out;
  }

  std::optional<Point> cursor_position() const override {
    GdkDisplay* d = display();
    // Display, seat and pointer device can each be missing; a null carries down the chain to the
    // single check below.
    GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(d, x, y);
    // The scale is that of the monitor at the pointer: (300, 200) at scale 2 becomes (600, 400).
    // Without a monitor the logical position is returned as it is.
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return Point{x * scale, y * scale};
  }

  std::optional<std::string> folder(BaseFolder which) const override {
    switch (which) {
      case BaseFolder::Home:
        return text(g_get_home_dir());
      case BaseFolder::Config:
        return text(g_get_user_config_dir());
      case BaseFolder::Data:
        return text(g_get_user_data_dir());
      case BaseFolder::Cache:
        return text(g_get_user_cache_dir());
      case BaseFolder::Runtime:
        return text(g_get_user_runtime_dir());
      case BaseFolder::Temp:
        return text(g_get_tmp_dir());
      case BaseFolder::Fonts:
        return std::string(g_get_user_data_dir()) + "/fonts";
      case BaseFolder::Music:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_MUSIC));
      case BaseFolder::Desktop:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
      case BaseFolder::Documents:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
      case BaseFolder::Downloads:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
      case BaseFolder::Pictures:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
      case BaseFolder::Public:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE));
      case BaseFolder::Templates:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES));
      case BaseFolder::Videos:
        return text(g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS));
    }
    // Reached only when the value matches none of the cases above.
    return std::nullopt;
  }
};

}  // namespace

// Accepts null, so callers can pass on what GDK gave them unchecked. Origin and size are both
// multiplied: a 1920x1080 area at (1920, 0) with scale 2 is reported as 3840x2160 at (3840, 0).
std::optional<MonitorInfo> monitor_info(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // GDK may not know the model, and the name is then empty.
  return MonitorInfo{.name = model ? model : "",
                     .position = {area.x * scale, area.y * scale},
                     .size = {area.width * scale, area.height * scale},
                     .scale_factor = static_cast<double>(scale)};
}

std::unique_ptr<ShellHost> make_platform_host() { return std::make_unique<GtkShellHost>(); }

}  // namespace vardlune_lite
