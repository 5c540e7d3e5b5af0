#include "rules/storage_buckets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "rules/bucket_tables.h"
#include "base/path_text.h"
#include "rules/rule_tables.h"

namespace vardlune_lite {
namespace {

std::string up_to_first(std::string_view home, std::span<const std::string> parts, std::string_view name) {
  const auto it = std::ranges::find(parts, name);
  return home_join_parts(home, parts, static_cast<std::size_t>(it - parts.begin()) + 1);
}

}  // namespace

std::string storage_bucket_path(std::string_view home, std::string_view path) {
  return storage_bucket_path(home, path, relative_parts(home, path));
}

std::string storage_bucket_path(std::string_view home, std::string_view path, std::span<const std::string> parts) {
  if (parts.empty()) return lossy_text(path);
  if (std::ranges::find(parts, kNodeModules) != parts.end()) {
    return lossy_text(up_to_first(home, parts, kNodeModules));
  }
  if (parts[0] == kLibrary) {
    if (parts.size() >= 2 && parts[1] == kCaches) {
      return lossy_text(home_join_parts(home, parts, std::min<std::size_t>(parts.size(), 3)));
    }
    for (const auto& row : kLibraryBuckets) {
      if (starts_with_parts(parts, row.span())) return lossy_text(home_join_str_parts(home, row.span(), row.size()));
    }
    return lossy_text(join_path(home, kLibrary));
  }
  if (parts.size() >= 2) {
    for (const auto& row : kHomeBuckets) {
      if (starts_with_parts(parts, row.span())) return lossy_text(home_join_str_parts(home, row.span(), row.size()));
    }
  }
  for (const std::string_view name : kProjectFolderNames) {
    if (std::ranges::find(parts, name) != parts.end()) return lossy_text(up_to_first(home, parts, name));
  }
  return lossy_text(home_join_parts(home, parts, 1));
}


namespace {

// Every name that the bucket rule compares a component with, and the names
// the walk measures whole: a file of any other name buckets like its siblings.
constexpr std::size_t kSensitiveCount = [] {
  std::size_t n = std::size(kProjectFolderNames) + 3;
  for (const BucketRow& row : kLibraryBuckets) n += row.size();
  for (const BucketRow& row : kHomeBuckets) n += row.size();
  for (const NameRule& rule : kNameRules) n += rule.action == DirectoryAction::Measure ? 1 : 0;
  return n;
}();

constexpr auto kSensitiveNames = [] {
  std::array<std::string_view, kSensitiveCount> names{};
  std::size_t n = 0;
  for (const std::string_view name : kProjectFolderNames) names[n++] = name;
  names[n++] = kNodeModules;
  names[n++] = kLibrary;
  names[n++] = kCaches;
  for (const BucketRow& row : kLibraryBuckets) {
    for (const std::string_view name : row.span()) names[n++] = name;
  }
  for (const BucketRow& row : kHomeBuckets) {
    for (const std::string_view name : row.span()) names[n++] = name;
  }
  for (const NameRule& rule : kNameRules) {
    if (rule.action == DirectoryAction::Measure) names[n++] = rule.name;
  }
  std::ranges::sort(names);
  return names;
}();

constexpr std::size_t kLongestSensitive = std::ranges::max(kSensitiveNames, {}, &std::string_view::size).size();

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
