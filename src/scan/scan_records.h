// The records one storage scan takes and gives back, and their JSON form.
// All are plain values that own their strings and lists, so a finished
// report may be moved to another thread and serialised there.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vardlune_lite {

__extension__ using u128 = unsigned __int128;

inline constexpr std::uint64_t kDefaultMaxEntries = 200000;
inline constexpr std::uint64_t kDefaultMaxDepth = 10;

struct ScanOptions {
  std::optional<std::uint64_t> max_entries;
  std::optional<std::uint64_t> max_depth;
  // Adds the size tree to the report; off, the report is as it always was.
  bool size_tree = false;
};

// The limits a scan actually applies: defaults filled in, 0 raised to 1.
struct ScanLimits {
  std::uint64_t max_entries = kDefaultMaxEntries;
  std::uint64_t max_depth = kDefaultMaxDepth;
};
ScanLimits effective_limits(const ScanOptions& options);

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
  // Only when the options asked for it; written as the last key.
  std::optional<SizeTreeNode> size_tree;
};

// Compact JSON, keys in table order, integers as plain decimals.
std::string to_json(const ScanReport& report);

// Reads the object or two-element array form (only the object form can ask
// for the size tree).  The error is the JSON
// reader's mismatch detail, naming "struct ScanOptions" for a wrong shape.
std::expected<ScanOptions, std::string> decode_scan_options(const nlohmann::json& value);

// One field of ScanOptions: null (absent) or an integer from 0 to 2^64 - 1.
// Anything else fails with the JSON reader's mismatch detail, for example
// "invalid value: integer `-1`, expected u64".
std::expected<std::optional<std::uint64_t>, std::string> decode_scan_limit(const nlohmann::json& value);

// The JSON reader's words for a value in a type-mismatch detail, such as
// "integer `5`" or "string \"x\"".
std::string describe_json_value(const nlohmann::json& value);

// Decimal text of an unsigned 128-bit integer.
std::string to_decimal(u128 value);

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

}  // namespace vardlune_lite
