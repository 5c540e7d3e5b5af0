// Watching a running scan.  The scan calls the observer from its own worker
// thread, at most about ten times a second and once more at the end; an
// absent observer costs one pointer test per throttle window.  Observing never
// changes the report.
#pragma once

#include <cstdint>
#include <string_view>

namespace vardlune_lite {

struct ScanProgress {
  std::uint64_t entries = 0;     // walker entries processed so far
  std::uint64_t bytes = 0;       // totalBytes so far
  std::uint64_t files = 0;       // totalFiles so far
  std::string_view current_dir;  // lossy text of the directory being read
  std::uint64_t elapsed_ms = 0;
  bool final = false;  // the last call of this scan
};

class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void on_progress(const ScanProgress& progress) = 0;
};

}  // namespace vardlune_lite
