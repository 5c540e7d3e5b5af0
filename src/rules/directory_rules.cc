#include "rules/directory_rules.h"

#include <algorithm>

#include "base/ascii.h"
#include "rules/cache_rules.h"
#include "rules/home_layout.h"
#include "rules/name_rules.h"

namespace vardlune_lite {
namespace {

using enum DirectoryAction;

// Lower-cased component 4 of Library/Developer/Xcode/<name> containing one
// of these is a cache-like folder worth measuring.
constexpr std::string_view kXcodeCacheSubstrings[] = {"cache", "devicesupport", "device support", "previews",
                                                      "simulator"};

bool is_cache_like_name(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return std::ranges::any_of(kXcodeCacheSubstrings,
                             [&](std::string_view s) { return lower.find(s) != std::string::npos; });
}

bool row_is_prefix(const HomeFolder& row, std::span<const std::string> parts) {
  const std::size_t n = row.size();
  if (n > parts.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!names_component(row, i, parts[i])) return false;
  }
  return true;
}

// The row that names the folder itself decides; a folder that no row names
// is walked when a row above it says so, and left out otherwise.
DirectoryAction layout_action(std::span<const std::string> parts) {
  const HomeFolder* named = nullptr;
  bool walk_below = false;
  for (const HomeFolder& row : kHomeLayout) {
    if (row.path[0] != parts[0] || !row_is_prefix(row, parts)) continue;
    if (row.size() < parts.size()) {
      walk_below = walk_below || row.has(kWalkBelow);
    } else if (named == nullptr || (named->ends_in_any_name() && !row.ends_in_any_name())) {
      named = &row;
    }
  }
  if (named == nullptr) return walk_below ? Descend : Skip;
  if (named->has(kSafeCacheNames) && !is_safe_user_cache_name(parts.back())) return Skip;
  if (named->has(kCacheLikeNames) && !is_cache_like_name(parts.back())) return Skip;
  return named->action;
}

}  // namespace

DirectoryAction directory_action(std::string_view name, std::span<const std::string> parts) {
  for (const NameRule& rule : kNameRules) {
    if (rule.name == name) return rule.action;
  }
  if (parts.empty()) return Descend;
  if (parts[0] == "Library" || parts[0].starts_with('.')) return layout_action(parts);
  return Descend;
}

}  // namespace vardlune_lite
