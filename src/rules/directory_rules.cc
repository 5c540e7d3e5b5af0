#include "rules/directory_rules.h"

#include <algorithm>
#include <array>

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

// The rows by their first component, each with its length, so that a
// lookup compares only the rows that can name the folder.
struct RowRef {
  std::string_view first;
  std::size_t size;
  const HomeFolder* row;
};

constexpr auto kRowsByFirst = [] {
  std::array<RowRef, std::size(kHomeLayout)> refs{};
  for (std::size_t i = 0; i < refs.size(); ++i) {
    refs[i] = {kHomeLayout[i].path[0], kHomeLayout[i].size(), &kHomeLayout[i]};
  }
  std::ranges::sort(refs, {}, &RowRef::first);
  return refs;
}();

// The row that names the folder itself decides; a folder that no row names
// is walked when a row above it says so, and left out otherwise.
DirectoryAction layout_action(std::span<const std::string> parts) {
  const HomeFolder* named = nullptr;
  bool walk_below = false;
  const auto same_first =
      std::ranges::equal_range(kRowsByFirst, std::string_view(parts[0]), {}, &RowRef::first);
  for (const RowRef& ref : same_first) {
    const HomeFolder& row = *ref.row;
    if (ref.size > parts.size()) continue;
    bool prefix = true;
    for (std::size_t i = 1; i < ref.size && prefix; ++i) prefix = names_component(row, i, parts[i]);
    if (!prefix) continue;
    if (ref.size < parts.size()) {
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
