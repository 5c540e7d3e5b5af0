// The known folders of a home, one row each, as compile-time data: what the
// walk does with the folder, whether it is a storage bucket of its own and
// whether free cleanup may move it.  The directory rules, the bucket rule and
// the approved cache folders are all read from these rows, so a new cache
// folder is one row here (and its copies in the page), and a folder can never
// be approved without the walk reaching it, with one exception: the name
// rules (name_rules.h) decide before these rows, so an approved kAnyName
// folder named as one the walk leaves out everywhere (__pycache__, .svn,
// .hg) may be moved but is not shown by the scan.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "rules/directory_rules.h"

namespace vardlune_lite {

inline constexpr std::size_t kMaxHomeFolderDepth = 5;

// Stands in a row for any one name, or only for the names its name test
// passes.  Only the last component of a row may be this.
inline constexpr std::string_view kAnyName = "*";

// Facts a row states besides the directory action, or-ed together.
//
// Folders deeper than the row that no row names are walked; without this
// fact they are left out, unless a row further up says so.
inline constexpr unsigned kWalkBelow = 1U << 0;
// The folder is a storage bucket: everything counted below it is reported
// under it.  A kAnyName row makes every entry of its parent a bucket.
inline constexpr unsigned kBucket = 1U << 1;
// The folder may be moved to the Trash as a whole (only this exact path:
// neither a folder inside it nor its parent).
inline constexpr unsigned kApprovedCache = 1U << 2;
// kAnyName takes only names that pass is_safe_user_cache_name: a folder of
// another name is left out and never approved.
inline constexpr unsigned kSafeCacheNames = 1U << 3;
// kAnyName takes only names that look like a cache (see directory_rules.cc):
// a folder of another name is left out.
inline constexpr unsigned kCacheLikeNames = 1U << 4;

struct HomeFolder {
  // Components below the home folder.
  std::array<std::string_view, kMaxHomeFolderDepth> path{};
  // What the walk does with a directory at exactly this path.
  DirectoryAction action = DirectoryAction::Skip;
  unsigned facts = 0;

  constexpr std::size_t size() const {
    std::size_t n = 0;
    while (n < path.size() && !path[n].empty()) ++n;
    return n;
  }
  constexpr std::span<const std::string_view> parts() const { return {path.data(), size()}; }
  constexpr bool has(unsigned fact) const { return (facts & fact) != 0; }
  constexpr bool ends_in_any_name() const { return size() > 0 && path[size() - 1] == kAnyName; }
};

// Only folders whose first component is "Library" or begins with "." are
// looked up here; every other folder of the home is walked in full.  The
// order of the rows decides nothing: a path takes the row that names it
// exactly, a named component before kAnyName.
inline constexpr HomeFolder kHomeLayout[] = {
    {{"Library"}, DirectoryAction::Descend},
    {{"Library", "Logs"}, DirectoryAction::Measure},
    {{"Library", "Caches"}, DirectoryAction::Descend},
    {{"Library", "Caches", kAnyName}, DirectoryAction::Measure, kSafeCacheNames | kBucket | kApprovedCache},
    {{"Library", "Messages"}, DirectoryAction::Descend},
    {{"Library", "Messages", "Attachments"}, DirectoryAction::Measure},
    {{"Library", "Developer"}, DirectoryAction::Descend},
    {{"Library", "Developer", "CoreSimulator"}, DirectoryAction::Measure, kBucket},
    {{"Library", "Developer", "Xcode"}, DirectoryAction::Descend},
    {{"Library", "Developer", "Xcode", kAnyName}, DirectoryAction::Measure, kCacheLikeNames},
    {{"Library", "Developer", "Xcode", "DerivedData"}, DirectoryAction::Measure, kBucket | kApprovedCache},
    {{"Library", "Developer", "Xcode", "Archives"}, DirectoryAction::Measure, kBucket},
    {{"Library", "Developer", "Xcode", "iOS DeviceSupport"}, DirectoryAction::Measure, kBucket},
    {{"Library", "Developer", "Xcode", "DeviceSupport"}, DirectoryAction::Measure, kBucket},
    {{"Library", "Developer", "Xcode", "CompilationCache.noindex"}, DirectoryAction::Measure, kBucket},
    // UserData is walked only so that its Previews folder can be measured;
    // its other children stay out.
    {{"Library", "Developer", "Xcode", "UserData"}, DirectoryAction::Descend},
    {{"Library", "Developer", "Xcode", "UserData", "Previews"}, DirectoryAction::Measure, kBucket},
    {{"Library", "Containers"}, DirectoryAction::Descend},
    {{"Library", "Containers", "com.docker.docker"}, DirectoryAction::Descend, kWalkBelow | kBucket},
    {{"Library", "Group Containers"}, DirectoryAction::Descend},
    {{"Library", "Group Containers", "group.com.docker"}, DirectoryAction::Descend, kWalkBelow | kBucket},
    {{"Library", "Application Support"}, DirectoryAction::Descend},
    {{"Library", "Application Support", "Code"}, DirectoryAction::Descend, kWalkBelow | kBucket},
    {{"Library", "Application Support", "Codex"}, DirectoryAction::Descend, kWalkBelow | kBucket},
    {{"Library", "Application Support", "Claude"}, DirectoryAction::Descend, kWalkBelow | kBucket},
    {{"Library", "Application Support", "Cursor"}, DirectoryAction::Descend, kWalkBelow | kBucket},
    {{"Library", "Application Support", "com.openai.codex"}, DirectoryAction::Descend, kWalkBelow | kBucket},
    // MobileSync and Steam are walked only so that the phone backups and the
    // game library, often the largest items on a disk, are measured; their
    // other children stay out.
    {{"Library", "Application Support", "MobileSync"}, DirectoryAction::Descend},
    {{"Library", "Application Support", "MobileSync", "Backup"}, DirectoryAction::Measure, kBucket},
    {{"Library", "Application Support", "Steam"}, DirectoryAction::Descend},
    {{"Library", "Application Support", "Steam", "steamapps"}, DirectoryAction::Measure, kBucket},

    // Hidden tool folders: their direct files are counted, their known cache
    // folders measured, the rest left out.
    {{".m2"}, DirectoryAction::Descend},
    {{".m2", "repository"}, DirectoryAction::Measure, kBucket},
    {{".npm"}, DirectoryAction::Descend, kApprovedCache},
    {{".Trash"}, DirectoryAction::Descend},
    {{".codex"}, DirectoryAction::Descend},
    {{".cargo"}, DirectoryAction::Descend},
    {{".cargo", "registry"}, DirectoryAction::Measure, kBucket},
    {{".cargo", "git"}, DirectoryAction::Measure, kBucket},
    {{".claude"}, DirectoryAction::Descend},
    {{".cursor"}, DirectoryAction::Descend},
    {{".docker"}, DirectoryAction::Descend},
    {{".gradle"}, DirectoryAction::Descend},
    {{".gradle", "caches"}, DirectoryAction::Measure, kBucket},
    {{".rustup"}, DirectoryAction::Descend},
    {{".rustup", "toolchains"}, DirectoryAction::Measure, kBucket},
    {{".android"}, DirectoryAction::Descend},
    {{".android", "avd"}, DirectoryAction::Measure, kBucket},
    {{".openclaw"}, DirectoryAction::Descend},
    {{".pnpm-store"}, DirectoryAction::Descend, kApprovedCache},
    {{".bun"}, DirectoryAction::Descend},
    {{".bun", "install"}, DirectoryAction::Descend},
    {{".bun", "install", "cache"}, DirectoryAction::Measure, kBucket | kApprovedCache},
    {{".cache"}, DirectoryAction::Descend},
    {{".cache", "go-build"}, DirectoryAction::Measure, kBucket | kApprovedCache},
    {{".gemini"}, DirectoryAction::Descend, kWalkBelow},
    {{".gemini", "antigravity-browser-profile", "Default", "GPUCache"},
     DirectoryAction::Measure,
     kBucket | kApprovedCache},
    {{".gemini", "antigravity-browser-profile", "Default", "Cache", "Cache_Data"},
     DirectoryAction::Measure,
     kBucket | kApprovedCache},
};

namespace home_layout_checks {

constexpr bool same_path(const HomeFolder& a, const HomeFolder& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.path[i] != b.path[i]) return false;
  }
  return true;
}

// Whether every component `a` names is named by `b` at the same place (the
// kAnyName component of `a`, if any, left out).
constexpr bool names_a_prefix_of(const HomeFolder& a, const HomeFolder& b) {
  const std::size_t named = a.ends_in_any_name() ? a.size() - 1 : a.size();
  if (named > b.size()) return false;
  for (std::size_t i = 0; i < named; ++i) {
    if (a.path[i] != b.path[i]) return false;
  }
  return true;
}

constexpr bool rows_are_well_formed() {
  for (const HomeFolder& row : kHomeLayout) {
    const std::size_t n = row.size();
    if (n == 0) return false;
    // Only folders that the rules look up may have rows.
    if (row.path[0] != "Library" && !row.path[0].starts_with('.')) return false;
    for (std::size_t i = n; i < row.path.size(); ++i) {
      if (!row.path[i].empty()) return false;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (row.path[i] == kAnyName) return false;
    }
    // A name test needs a name to test, and an approved kAnyName row one
    // that keeps the system's and the privacy-sensitive caches out.
    if (row.has(kSafeCacheNames | kCacheLikeNames) != row.ends_in_any_name()) return false;
    if (row.has(kApprovedCache) && row.ends_in_any_name() && !row.has(kSafeCacheNames)) return false;
  }
  return true;
}

constexpr bool paths_are_distinct() {
  for (std::size_t i = 0; i < std::size(kHomeLayout); ++i) {
    for (std::size_t j = i + 1; j < std::size(kHomeLayout); ++j) {
      if (same_path(kHomeLayout[i], kHomeLayout[j])) return false;
    }
  }
  return true;
}

// No bucket lies inside another, so a path has at most one bucket row.
constexpr bool buckets_are_disjoint() {
  for (const HomeFolder& a : kHomeLayout) {
    for (const HomeFolder& b : kHomeLayout) {
      if (&a != &b && a.has(kBucket) && b.has(kBucket) && names_a_prefix_of(a, b)) return false;
    }
  }
  return true;
}

static_assert(rows_are_well_formed());
static_assert(paths_are_distinct());
static_assert(buckets_are_disjoint());

}  // namespace home_layout_checks

// Whether `name`, component `index` of some path, is one that `row` names
// there.  kAnyName takes every name; the name tests are the reader's.
constexpr bool names_component(const HomeFolder& row, std::size_t index, std::string_view name) {
  return row.path[index] == kAnyName || row.path[index] == name;
}

// The most components a bucket row names: deeper than this, only the names in
// a path can change its bucket.
inline constexpr std::size_t kLongestBucketRow = [] {
  std::size_t longest = 0;
  for (const HomeFolder& row : kHomeLayout) {
    if (row.has(kBucket)) longest = std::max(longest, row.size());
  }
  return longest;
}();

}  // namespace vardlune_lite
