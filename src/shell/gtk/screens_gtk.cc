/*
 * Translates GDK's monitors and pointer position, which are in logical units, into physical pixels
 * by multiplying with a monitor's integer scale. The monitor queries all convert through
 * monitor_info, so their results can be compared directly with physical points.
 */
#include "shell/gtk/screens_gtk.h"

#include <cmath>

namespace vardlune_lite {
namespace {

GdkDisplay* display() { return gdk_display_get_default(); }

}  // namespace

std::optional<MonitorInfo> monitor_info(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // At scale 2, a monitor at 1920,0 measuring 1280x720 is reported at 3840,0 measuring 2560x1440.
  return MonitorInfo{.name = model ? model : "",
                     .position = {area.x * scale, area.y * scale},
                     .size = {area.width * scale, area.height * scale},
                     .scale_factor = static_cast<double>(scale)};
}

std::optional<MonitorInfo> primary_monitor() {
  GdkDisplay* d = display();
  if (!d) return std::nullopt;
  GdkMonitor* primary = gdk_display_get_primary_monitor(d);
  // Some display servers, Wayland ones among them, name no primary monitor, so the first one
  // stands in.
  if (!primary && gdk_display_get_n_monitors(d) > 0) primary = gdk_display_get_monitor(d, 0);
  return monitor_info(primary);
}

std::vector<MonitorInfo> available_monitors() {
  std::vector<MonitorInfo> out;
  GdkDisplay* d = display();
  for (int i = 0; d && i < gdk_display_get_n_monitors(d); ++i) {
    if (auto m = monitor_info(gdk_display_get_monitor(d, i))) out.push_back(std::move(*m));
  }
  return out;
}

std::optional<MonitorInfo> monitor_at(Point point) {
  // Points are physical; GDK places monitors in logical units.
  for (auto& m : available_monitors()) {
    // The right and bottom edges are exclusive: with a monitor at 0 that is 1920 wide, x 1919 is
    // inside and 1920 belongs to its neighbour.
    if (point.x >= m.position.x && point.y >= m.position.y && point.x < m.position.x + m.size.width &&
        point.y < m.position.y + m.size.height) {
      return std::move(m);
    }
  }
  return std::nullopt;
}

std::optional<Point> cursor_position() {
  GdkDisplay* d = display();
  GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The lookup needs the logical position, so it comes before scaling.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(d, x, y);
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return Point{x * scale, y * scale};
}

}  // namespace vardlune_lite
