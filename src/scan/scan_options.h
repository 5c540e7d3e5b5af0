// What the page may ask of a scan, and the reader for the options it sends.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace vardlune_lite {

inline constexpr std::uint64_t kDefaultMaxEntries = 200000;
inline constexpr std::uint64_t kDefaultMaxDepth = 10;

struct ScanOptions {
  std::optional<std::uint64_t> max_entries;
  std::optional<std::uint64_t> max_depth;
  // Adds the size tree to the report; off, the report is as it always was.
  bool size_tree = false;
  // Adds the home folder's volume figures (capacity, space left) to the
  // report; the scan command reads them once the walk is done.
  bool volume = false;
};

// The limits a scan actually applies: defaults filled in, 0 raised to 1.
struct ScanLimits {
  std::uint64_t max_entries = kDefaultMaxEntries;
  std::uint64_t max_depth = kDefaultMaxDepth;
};
ScanLimits effective_limits(const ScanOptions& options);

// Reads the object or two-element array form (only the object form can ask
// for the size tree or the volume).  The error is the JSON
// reader's mismatch detail, naming "struct ScanOptions" for a wrong shape.
std::expected<ScanOptions, std::string> decode_scan_options(const nlohmann::json& value);

// One field of ScanOptions: null (absent) or an integer from 0 to 2^64 - 1.
// Anything else fails with the JSON reader's mismatch detail, for example
// "invalid value: integer `-1`, expected u64".
std::expected<std::optional<std::uint64_t>, std::string> decode_scan_limit(const nlohmann::json& value);

}  // namespace vardlune_lite
