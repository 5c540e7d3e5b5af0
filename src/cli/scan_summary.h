// The readable form of a scan report, as `vardlune scan` prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "scan/scan_options.h"
#include "scan/scan_report.h"

namespace vardlune_lite::cli {

struct SummaryOptions {
  std::size_t rows = 15;  // per list
  ScanLimits limits;      // what the scan applied
};

// Every name is shown through terminal_text(); sizes and counts by the rules
// of readable.h.  Reads nothing from the disk but, for a listed bucket of
// one file that the report does not show to be a file, that path's type.
void print_summary(std::ostream& out, const ScanReport& report, const SummaryOptions& options);

// The depth "go deeper" suggests after a scan limited to `depth` levels:
// twice as deep, and at least ten levels more (the page's rule).
std::uint64_t deeper_than(std::uint64_t depth);

}  // namespace vardlune_lite::cli
