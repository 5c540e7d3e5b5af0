/*
 * Answers by name alone, without touching the disk, whether a path below the home folder is an
 * approved cache, a personal root or inside a package.
 */
#include "rules/cache_rules.h"

#include <algorithm>

#include "base/ascii.h"
#include "rules/home_layout.h"

namespace vardlune_lite {
namespace {

bool row_matches(const HomeFolder& row, std::span<const std::string> names) {
  if (names.size() != row.size()) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names_component(row, i, names[i])) return false;
  }
  return !row.has(kSafeCacheNames) || is_safe_user_cache_name(names.back());
}

}  // namespace

// Refuses on any hit: "org.example.Mailer" is lowered and contains "mail". An empty name is
// refused too.
bool is_safe_user_cache_name(std::string_view name) {
  if (name.empty()) return false;
  const std::string lower = ascii_lower(name);
  for (std::string_view prefix : kRefusedCacheNamePrefixes) {
    if (lower.starts_with(prefix)) return false;
  }
  for (std::string_view part : kRefusedCacheNameSubstrings) {
    if (lower.find(part) != std::string::npos) return false;
  }
  return true;
}

bool is_personal_file_root(std::string_view name) {
  return std::ranges::find(kPersonalFileRoots, name) != kPersonalFileRoots.end();
}

// For Movies, Trip.fcpbundle, a.mov it returns "Trip.fcpbundle"; without a.mov, nothing, as the
// last name is skipped. The result points into the caller's strings.
std::optional<std::string_view> package_on_the_way(std::span<const std::string> names) {
  // Without this test, size() - 1 would wrap around.
  if (names.empty()) return std::nullopt;
  for (const std::string& name : names.first(names.size() - 1)) {
    const std::string lower = ascii_lower(name);
    for (std::string_view extension : kPackageExtensions) {
      // A folder named only ".app" is a hidden folder, not a package.
      if (lower.size() > extension.size() && lower.ends_with(extension)) return name;
    }
  }
  return std::nullopt;
}

bool is_approved_cache_folder(std::span<const std::string> names) {
  return std::ranges::any_of(
      kHomeLayout, [&](const HomeFolder& row) { return row.has(kApprovedCache) && row_matches(row, names); });
}

}  // namespace vardlune_lite
