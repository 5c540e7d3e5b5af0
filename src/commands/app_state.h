// The commands' shared state.  The cancel flag is the only mutable datum
// shared between threads in the application: written with plain atomic
// stores (cancel_scan sets it, a new scan clears it), read with plain atomic
// loads by running scans.  Each scan job holds its own reference.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vardlune_lite {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct AppState {
  static constexpr std::string_view kTypeName = "vardlune_lite::AppState";
  CancelFlag scan_cancel = std::make_shared<std::atomic<bool>>(false);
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
