#include "rules/storage_buckets.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/path_text.h"
#include "rules/home_layout.h"
#include "rules/name_rules.h"

namespace vardlune_lite {
namespace {

constexpr std::string_view kLibrary = "Library";

std::string up_to_first(std::string_view home, std::span<const std::string> parts, std::string_view name) {
  const auto it = std::ranges::find(parts, name);
  return home_join_parts(home, parts, static_cast<std::size_t>(it - parts.begin()) + 1);
}

// How many leading components of `parts` name its bucket by `row`, or 0.  A
// kAnyName row makes each entry of its parent a bucket, and its parent one
// of its own.
std::size_t bucket_length(const HomeFolder& row, std::span<const std::string> parts) {
  const std::size_t named = row.ends_in_any_name() ? row.size() - 1 : row.size();
  if (parts.size() < named) return 0;
  for (std::size_t i = 0; i < named; ++i) {
    if (parts[i] != row.path[i]) return 0;
  }
  return std::min(parts.size(), row.size());
}

// The rows of kHomeLayout that pass `keep`, as an array of their own: the
// bucket rule is asked about every counted file.
template <auto keep>
constexpr auto rows_where() {
  std::array<HomeFolder, static_cast<std::size_t>(std::ranges::count_if(kHomeLayout, keep))> rows{};
  std::ranges::copy_if(kHomeLayout, rows.begin(), keep);
  return rows;
}

constexpr auto kBucketRows = rows_where<[](const HomeFolder& row) { return row.has(kBucket); }>();
// The bucket rows that make every entry of their parent a bucket.
constexpr auto kEntryBucketRows =
    rows_where<[](const HomeFolder& row) { return row.has(kBucket) && row.ends_in_any_name(); }>();

}  // namespace

std::string storage_bucket_path(std::string_view home, std::string_view path) {
  return storage_bucket_path(home, path, relative_parts(home, path));
}

std::string storage_bucket_path(std::string_view home, std::string_view path,
                                std::span<const std::string> parts) {
  if (parts.empty()) return lossy_text(path);
  if (std::ranges::find(parts, kNodeModules) != parts.end()) {
    return lossy_text(up_to_first(home, parts, kNodeModules));
  }
  // Bucket rows never lie inside one another, so at most one matches.
  for (const HomeFolder& row : kBucketRows) {
    if (row.path[0] != parts[0]) continue;
    const std::size_t length = bucket_length(row, parts);
    if (length == 0) continue;
    // A row that names every component is its own bucket path; kAnyName
    // takes the path's own name.
    return lossy_text(row.ends_in_any_name() ? home_join_parts(home, parts, length)
                                             : home_join_str_parts(home, row.parts(), length));
  }
  if (parts[0] == kLibrary) return lossy_text(join_path(home, kLibrary));
  for (const std::string_view name : kProjectFolderNames) {
    if (std::ranges::find(parts, name) != parts.end()) return lossy_text(up_to_first(home, parts, name));
  }
  return lossy_text(home_join_parts(home, parts, 1));
}

bool files_are_own_buckets(std::span<const std::string> folder) {
  if (folder.empty()) return true;
  if (folder.size() >= kLongestBucketRow) return false;
  return std::ranges::any_of(kEntryBucketRows, [&](const HomeFolder& row) {
    return row.size() == folder.size() + 1 && bucket_length(row, folder) == folder.size();
  });
}

namespace {

// Every name that the bucket rule compares a component with, and the names
// the walk measures whole: a file of any other name buckets like its siblings.
constexpr std::size_t kSensitiveCount = [] {
  std::size_t n = std::size(kProjectFolderNames) + 2;
  for (const HomeFolder& row : kHomeLayout) {
    if (!row.has(kBucket)) continue;
    for (const std::string_view name : row.parts()) n += name != kAnyName ? 1 : 0;
  }
  for (const NameRule& rule : kNameRules) n += rule.action == DirectoryAction::Measure ? 1 : 0;
  return n;
}();

constexpr auto kSensitiveNames = [] {
  std::array<std::string_view, kSensitiveCount> names{};
  std::size_t n = 0;
  for (const std::string_view name : kProjectFolderNames) names[n++] = name;
  names[n++] = kNodeModules;
  names[n++] = kLibrary;
  for (const HomeFolder& row : kHomeLayout) {
    if (!row.has(kBucket)) continue;
    for (const std::string_view name : row.parts()) {
      if (name != kAnyName) names[n++] = name;
    }
  }
  for (const NameRule& rule : kNameRules) {
    if (rule.action == DirectoryAction::Measure) names[n++] = rule.name;
  }
  std::ranges::sort(names);
  return names;
}();

constexpr std::size_t kLongestSensitive =
    std::ranges::max(kSensitiveNames, {}, &std::string_view::size).size();

// One bit per (length, first byte) pair that some sensitive name has; most
// names are ruled out by it without a single string compare.
constexpr auto kSensitiveShapes = [] {
  std::array<std::uint64_t, (kLongestSensitive + 1) * 4> bits{};
  for (const std::string_view name : kSensitiveNames) {
    const std::size_t bit = name.size() * 256 + static_cast<unsigned char>(name[0]);
    bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  return bits;
}();

}  // namespace

bool is_bucket_sensitive_name(std::string_view name) {
  if (name.empty() || name.size() > kLongestSensitive) return false;
  const std::size_t bit = name.size() * 256 + static_cast<unsigned char>(name[0]);
  if ((kSensitiveShapes[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  return std::ranges::binary_search(kSensitiveNames, name);
}

}  // namespace vardlune_lite
