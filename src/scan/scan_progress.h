// Progress of a running scan for an observer (scan_observer.h), as a
// listener of the walk (scan_listener.h): the clock is read once per
// kProgressStride entries, and the observer called at most once per
// kProgressInterval and once more at the end.  The walking thread's alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "scan/scan_listener.h"
#include "scan/scan_observer.h"

namespace vardlune_lite {

class ScanProgressReporter final : public ScanListener {
 public:
  using Clock = std::chrono::steady_clock;

  // `observer` is not owned and outlives this.
  ScanProgressReporter(ScanObserver& observer, Clock::time_point started)
      : observer_(observer), started_(started) {}

  void folder_entered(const CountedEntry& folder) override { seen(folder); }
  void file_counted(const CountedEntry& file, std::uint64_t bytes) override;
  void measure_queued(const CountedEntry& folder, std::size_t) override { seen(folder); }
  void measure_answered(std::size_t id, std::optional<std::uint64_t> bytes) override;

  // The last call: `entries` the walk took in all, `location` the folder
  // walked last.
  void finish(std::uint64_t entries, std::string_view location);

 private:
  void seen(const CountedEntry& entry);
  void report(std::uint64_t entries, std::string_view path, Clock::time_point now, bool final);

  ScanObserver& observer_;
  const Clock::time_point started_;
  Clock::time_point last_report_{};
  std::uint64_t next_check_ = 0;  // the entry number at which the clock is read next
  std::uint64_t bytes_ = 0;
  std::uint64_t files_ = 0;
};

}  // namespace vardlune_lite
