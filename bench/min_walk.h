// The reference walk the scan's speed goal is stated against: one thread,
// one getdents64 listing per directory, an fstatat relative to the open
// directory for regular files only, types taken from the listing, links
// never followed.  It builds each entry's path, as any walker that reports
// files must, and nothing more.
#pragma once

#include <cstdint>
#include <string>

namespace vardlune_lite {

struct MinWalkTotals {
  std::uint64_t entries = 0;  // the start included
  std::uint64_t files = 0;
  std::uint64_t dirs = 0;  // the start included
  std::uint64_t links = 0;
  std::uint64_t other = 0;
  std::uint64_t bytes = 0;  // logical lengths of regular files
  std::uint64_t errors = 0;
};

// Walks `start` (a directory; a link at `start` is followed).
MinWalkTotals min_walk(const std::string& start);

}  // namespace vardlune_lite
