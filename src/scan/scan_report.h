// The records of a finished scan, the report, and its JSON form: the keys
// the page reads (tests/fixtures/scan_report.json holds them all).
// All are plain values that own their strings and lists, so a finished
// report may be moved to another thread and serialised there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/u128.h"
#include "platform/volume_space.h"

namespace vardlune_lite {

struct ScanRoot {
  std::string label;
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  std::uint64_t dirs = 0;
  bool accessible = false;
};

struct DiskItem {
  std::string label;
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
};

struct ScanError {
  std::string path;
  std::string reason;
};

// One node of the size tree: a folder the walk entered ("dir"), a folder
// measured whole ("measured") or a regular file ("file").  `children` holds
// only the nodes the tree's bound kept, largest first; the rest are summed in
// other_bytes and other_count, so for a folder bytes is the sum of the kept
// children's bytes plus other_bytes (saturating like every total).
enum class SizeTreeKind { Dir, Measured, File };

// The node's "kind" in the report: "dir", "measured" or "file".
std::string_view kind_text(SizeTreeKind kind);

struct SizeTreeNode {
  std::string name;
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  SizeTreeKind kind = SizeTreeKind::Dir;
  std::vector<SizeTreeNode> children;
  std::uint64_t other_bytes = 0;
  std::uint64_t other_count = 0;
};

struct ScanReport {
  u128 scanned_at_epoch_ms = 0;
  u128 duration_ms = 0;
  bool cancelled = false;
  std::uint64_t total_bytes = 0;
  std::uint64_t total_files = 0;
  std::uint64_t total_dirs = 0;
  std::vector<ScanRoot> roots;
  std::vector<DiskItem> top_files;
  std::vector<DiskItem> top_dirs;
  std::vector<ScanError> skipped;
  std::vector<ScanError> errors;
  // Only when the options asked for it: the home folder's volume, or an
  // empty inner value (written null) when its figures could not be read.
  // Written after every other key but the size tree.
  std::optional<std::optional<VolumeSpace>> volume;
  // Only when the options asked for it; written as the last key.
  std::optional<SizeTreeNode> size_tree;
};

// Compact JSON, keys in table order, integers as plain decimals.
std::string to_json(const ScanReport& report);

}  // namespace vardlune_lite
