// The desktop as GTK sees it: GDK monitors (physical pixels) and GLib's
// view of the XDG folders.  Main thread only.
#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "shell/platform.h"

namespace vardlune_lite {

std::optional<MonitorInfo> monitor_info(GdkMonitor* monitor);

}  // namespace vardlune_lite
