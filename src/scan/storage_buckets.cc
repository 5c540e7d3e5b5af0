/*
 * Maps a path to the one folder its bytes are counted under, by testing its components below home
 * against fixed rules where the first match wins. The order is node_modules, then Library with its
 * own table, then the tool caches in home, then project folder names, and last the top-level
 * folder. The two-argument form only splits the path and calls the other. Matching works on
 * components, and the result becomes lossy text only on return.
 */
#include "scan/storage_buckets.h"

#include <algorithm>
#include <vector>

#include "scan/path_text.h"

namespace vardlune_lite {
namespace {


// Buckets inside Library, tested in this order.
const std::vector<std::vector<std::string_view>> kLibraryBuckets = {
    {"Library", "Developer", "Xcode", "DerivedData"},
    {"Library", "Developer", "Xcode", "Archives"},
    {"Library", "Developer", "Xcode", "iOS DeviceSupport"},
    {"Library", "Developer", "Xcode", "DeviceSupport"},
    {"Library", "Developer", "Xcode", "CompilationCache.noindex"},
    {"Library", "Developer", "Xcode", "UserData", "Previews"},
    {"Library", "Developer", "CoreSimulator"},
    {"Library", "Containers", "com.docker.docker"},
    {"Library", "Group Containers", "group.com.docker"},
    {"Library", "Application Support", "MobileSync", "Backup"},
    {"Library", "Application Support", "Steam", "steamapps"},
    {"Library", "Application Support", "com.openai.codex"},
    {"Library", "Application Support", "Codex"},
    {"Library", "Application Support", "Claude"},
    {"Library", "Application Support", "Cursor"},
    {"Library", "Application Support", "Code"},
};

// Buckets outside Library, tested in this order.
const std::vector<std::vector<std::string_view>> kHomeBuckets = {
    {".cache", "go-build"},
    {".bun", "install", "cache"},
    {".gradle", "caches"},
    {".m2", "repository"},
    {".cargo", "registry"},
    {".cargo", "git"},
    {".rustup", "toolchains"},
    {".android", "avd"},
    {".gemini", "antigravity-browser-profile", "Default", "Cache", "Cache_Data"},
    {".gemini", "antigravity-browser-profile", "Default", "GPUCache"},
};

// Project folders that gather everything below them, by rank: the order of
// this list decides, not the position in the path.
constexpr std::string_view kProjectFolderNames[] = {
    ".git", ".venv", "venv", "target", ".next", ".turbo", ".parcel-cache",
    ".pytest_cache", ".ruff_cache", ".mypy_cache", "build", "dist",
};

// `name` must be in `parts`: a miss would give a count one past the end. With code, app,
// node_modules, x, node_modules the first match is at index 2, so 3 components are kept and nested
// copies fall into the outer one.
std::string up_to_first(std::string_view home, const Components& parts, std::string_view name) {
  const auto it = std::ranges::find(parts, name);
  return home_join_parts(home, parts, static_cast<std::size_t>(it - parts.begin()) + 1);
}

}  // namespace

std::string storage_bucket_path(std::string_view home, std::string_view path) {
  return storage_bucket_path(home, path, relative_parts(home, path));
}

std::string storage_bucket_path(std::string_view home, std::string_view path, const Components& parts) {
  if (parts.empty()) return lossy_text(path);
  // Tested before Library, so a node_modules inside Library still gets its own bucket.
  if (std::ranges::find(parts, "node_modules") != parts.end()) {
    return lossy_text(up_to_first(home, parts, "node_modules"));
  }
  if (parts[0] == "Library") {
    if (parts.size() >= 2 && parts[1] == "Caches") {
      // Library/Caches/foo/bar gives Library/Caches/foo; the minimum keeps Library/Caches itself,
      // with 2 parts, in range.
      return lossy_text(home_join_parts(home, parts, std::min<std::size_t>(parts.size(), 3)));
    }
    for (const auto& row : kLibraryBuckets) {
      if (starts_with_parts(parts, row)) return lossy_text(home_join_str_parts(home, row, row.size()));
    }
    // Returning here keeps project names from applying inside Library: Library/x/build counts as
    // Library.
    return lossy_text(join_path(home, "Library"));
  }
  // Every row has at least two components, so a single one cannot match.
  if (parts.size() >= 2) {
    for (const auto& row : kHomeBuckets) {
      if (starts_with_parts(parts, row)) return lossy_text(home_join_str_parts(home, row, row.size()));
    }
  }
  // For build/x/.git/y the result is build/x/.git, since .git ranks before build.
  for (const std::string_view name : kProjectFolderNames) {
    if (std::ranges::find(parts, name) != parts.end()) return lossy_text(up_to_first(home, parts, name));
  }
  // A file directly in home is its own bucket.
  return lossy_text(home_join_parts(home, parts, 1));
}

}  // namespace vardlune_lite
