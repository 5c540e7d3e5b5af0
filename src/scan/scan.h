// The storage scan: walk the home folder once and build the report.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "scan/cancel_flag.h"
#include "scan/scan_observer.h"
#include "scan/scan_options.h"
#include "scan/scan_report.h"

namespace vardlune_lite {

// The most threads a scan uses; a larger count asked for is this many.
inline constexpr unsigned kMaxScanThreads = 64;

// The scan's inner bounds.  The program always uses these defaults; tests
// lower them to reach a bound with a small tree.
struct ScanTuning {
  // Entries the size tree may hold behind a folder still being measured
  // before the walk waits for that folder's size.
  std::size_t size_tree_backlog = 65536;
};

// Runs on the calling (worker) thread until done, cancelled or limited.
// Fails only with "could not find home directory".  `observer` may be null.
// `threads`: 1 walks and measures on the calling thread alone; more lets
// folders be measured while the walk goes on; 0 means the machine's cores.
// The report is the same either way (but for the timings), also when the
// system refuses threads, descriptors or memory that one thread can do
// without: the scan then does with less, down to one thread (starting over
// on one thread when the walk itself ran out of memory beside the others).
// A walk that runs out of memory on one thread throws std::bad_alloc.
std::expected<ScanReport, std::string> build_scan_report(const ScanOptions& options, CancelFlag cancel,
                                                         ScanObserver* observer = nullptr,
                                                         unsigned threads = 0, const ScanTuning& tuning = {});

}  // namespace vardlune_lite
