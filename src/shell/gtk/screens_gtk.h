// GDK monitors as the shell's MonitorInfo (physical pixels).  Main thread only.
#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "shell/platform.h"

namespace vardlune_lite {

std::optional<MonitorInfo> monitor_info(GdkMonitor* monitor);

}  // namespace vardlune_lite
