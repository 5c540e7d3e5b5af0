// The storage-bucket tables as compile-time data, so that the rule that maps
// a path to its bucket and the shortcut that spares most files that rule
// (is_bucket_sensitive_name) are built from the same rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace vardlune_lite {

struct BucketRow {
  std::array<std::string_view, 5> parts{};
  constexpr std::size_t size() const {
    std::size_t n = 0;
    while (n < parts.size() && !parts[n].empty()) ++n;
    return n;
  }
  constexpr std::span<const std::string_view> span() const { return {parts.data(), size()}; }
};

// Buckets inside Library, tested in this order.
inline constexpr BucketRow kLibraryBuckets[] = {
    {{"Library", "Developer", "Xcode", "DerivedData"}},
    {{"Library", "Developer", "Xcode", "Archives"}},
    {{"Library", "Developer", "Xcode", "iOS DeviceSupport"}},
    {{"Library", "Developer", "Xcode", "DeviceSupport"}},
    {{"Library", "Developer", "Xcode", "CompilationCache.noindex"}},
    {{"Library", "Developer", "Xcode", "UserData", "Previews"}},
    {{"Library", "Developer", "CoreSimulator"}},
    {{"Library", "Containers", "com.docker.docker"}},
    {{"Library", "Group Containers", "group.com.docker"}},
    {{"Library", "Application Support", "MobileSync", "Backup"}},
    {{"Library", "Application Support", "Steam", "steamapps"}},
    {{"Library", "Application Support", "com.openai.codex"}},
    {{"Library", "Application Support", "Codex"}},
    {{"Library", "Application Support", "Claude"}},
    {{"Library", "Application Support", "Cursor"}},
    {{"Library", "Application Support", "Code"}},
};

// Buckets outside Library, tested in this order.
inline constexpr BucketRow kHomeBuckets[] = {
    {{".cache", "go-build"}},
    {{".bun", "install", "cache"}},
    {{".gradle", "caches"}},
    {{".m2", "repository"}},
    {{".cargo", "registry"}},
    {{".cargo", "git"}},
    {{".rustup", "toolchains"}},
    {{".android", "avd"}},
    {{".gemini", "antigravity-browser-profile", "Default", "Cache", "Cache_Data"}},
    {{".gemini", "antigravity-browser-profile", "Default", "GPUCache"}},
};

// The most components any row names: deeper than this, only the names in a
// path can change its bucket.
inline constexpr std::size_t kLongestBucketRow = [] {
  std::size_t longest = 0;
  for (const BucketRow& row : kLibraryBuckets) longest = std::max(longest, row.size());
  for (const BucketRow& row : kHomeBuckets) longest = std::max(longest, row.size());
  return longest;
}();

// Project folders that gather everything below them, by rank: the order of
// this list decides, not the position in the path.
inline constexpr std::string_view kProjectFolderNames[] = {
    ".git", ".venv", "venv", "target", ".next", ".turbo", ".parcel-cache",
    ".pytest_cache", ".ruff_cache", ".mypy_cache", "build", "dist",
};

// Names the bucket rule looks for at fixed places besides the rows.
inline constexpr std::string_view kNodeModules = "node_modules";
inline constexpr std::string_view kLibrary = "Library";
inline constexpr std::string_view kCaches = "Caches";

}  // namespace vardlune_lite
