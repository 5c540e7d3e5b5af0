// The commands' shared state.  Of it, only the running scans' cancel flags
// (commands/scan_cancels.h) are written while other threads read them: a
// cancel command sets them while scans run.  Other threads the application runs
// (a scan's measuring and read-ahead workers, the bridge's job threads)
// share their own state, each guarded where it is declared.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands/scan_cancels.h"

namespace vardlune_lite {

struct AppState {
  static constexpr std::string_view kTypeName = "vardlune_lite::AppState";
  ScanCancels scan_cancel;
};

// Optional: where the scan command sends live progress.  The window shell
// registers one that emits page events; without it scans report nothing.
// `emit` may be called from any worker thread.
struct ProgressEvents {
  static constexpr std::string_view kTypeName = "vardlune_lite::ProgressEvents";
  static constexpr std::string_view kScanProgressEvent = "scan-progress";
  std::function<void(std::string_view event, std::string payload_json)> emit;
};

}  // namespace vardlune_lite
