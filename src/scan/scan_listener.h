// What the walk tells those that keep a tally of it.
//
// The scan walks and decides (scan.cc); what it counts goes out as four
// events, in walk order, on the walking thread: a folder entered, a file
// counted, a folder queued to be measured whole, and that folder's size
// once its tool answers (in any order, and possibly much later: a listener
// that needs them in walk order holds what comes after, as the size tree
// does).  Listeners: the bucket tally (bucket_tally.h), the size tree
// (size_tree_listener.h) and progress (scan_progress.h).  No listener
// changes what the walk does, except that one holding too much may make it
// wait for answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "scan/walker.h"

namespace vardlune_lite {

// An entry the walk counted.  `number` is its place among the walk's
// entries, from 1 (ties in rankings go to what was met first).  `parts`
// are components below the home folder, each the lossy text of a name: for
// a folder its own (entry.depth of them), for a file its folder's
// (entry.depth - 1; none for the location itself).  Valid during the call
// only.
struct CountedEntry {
  const WalkEntry& entry;
  std::uint64_t number;
  std::span<const std::string> parts;
};

class ScanListener {
 public:
  virtual ~ScanListener() = default;

  // A folder below the location that the walk counts and goes into.
  virtual void folder_entered(const CountedEntry& folder) = 0;
  // A regular file counted with its length.
  virtual void file_counted(const CountedEntry& file, std::uint64_t bytes) = 0;
  // A folder handed over to be measured whole, as measure `id` (ids start
  // at 0 for each location).
  virtual void measure_queued(const CountedEntry& folder, std::size_t id) = 0;
  // Measure `id`'s size, or nothing when the folder could not be measured.
  virtual void measure_answered(std::size_t id, std::optional<std::uint64_t> bytes) = 0;

  // Holds so much while waiting for an answer that the walk should wait
  // for answers before it takes another entry.
  virtual bool holds_too_much() const { return false; }
};

}  // namespace vardlune_lite
