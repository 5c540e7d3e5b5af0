#include "rules/directory_rules.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "base/ascii.h"
#include "base/path_text.h"
#include "rules/cache_rules.h"
#include "rules/rule_tables.h"

namespace vardlune_lite {
namespace {

using enum DirectoryAction;

// One row of a rule table.  `pattern` is matched against the first
// components; "*" matches any one name and "<tool>" any of the hidden tool
// folders.  `exact` rows need exactly as many components as the pattern has,
// the others at least as many.  The first matching row decides.
enum class Verdict { Descend, Skip, Measure, SafeCacheName, XcodeCacheLike, Developer, Messages, ApplicationSupport };

struct Rule {
  std::array<std::string_view, 5> pattern;
  bool exact;
  Verdict verdict;
};

constexpr bool kExactly = true;
constexpr bool kAtLeast = false;

// Component 1 is "Library".
constexpr Rule kLibraryRules[] = {
    {{"Library"}, kExactly, Verdict::Descend},
    {{"Library", "Logs"}, kExactly, Verdict::Measure},
    {{"Library", "Caches"}, kExactly, Verdict::Descend},
    {{"Library", "Caches", "*"}, kExactly, Verdict::SafeCacheName},
    {{"Library", "Messages"}, kAtLeast, Verdict::Messages},
    {{"Library", "Developer"}, kAtLeast, Verdict::Developer},
    {{"Library", "Containers"}, kExactly, Verdict::Descend},
    {{"Library", "Containers", "com.docker.docker"}, kAtLeast, Verdict::Descend},
    {{"Library", "Group Containers"}, kExactly, Verdict::Descend},
    {{"Library", "Group Containers", "group.com.docker"}, kAtLeast, Verdict::Descend},
    {{"Library", "Application Support"}, kAtLeast, Verdict::ApplicationSupport},
};

// Components 1 and 2 are "Library", "Developer".  UserData is walked only so
// that its Previews folder can be measured; its other children stay out.
constexpr Rule kDeveloperRules[] = {
    {{"Library", "Developer"}, kExactly, Verdict::Descend},
    {{"Library", "Developer", "Xcode", "DerivedData"}, kExactly, Verdict::Measure},
    {{"Library", "Developer", "Xcode", "Archives"}, kExactly, Verdict::Measure},
    {{"Library", "Developer", "Xcode", "iOS DeviceSupport"}, kExactly, Verdict::Measure},
    {{"Library", "Developer", "Xcode", "DeviceSupport"}, kExactly, Verdict::Measure},
    {{"Library", "Developer", "Xcode", "CompilationCache.noindex"}, kExactly, Verdict::Measure},
    {{"Library", "Developer", "CoreSimulator"}, kExactly, Verdict::Measure},
    {{"Library", "Developer", "Xcode"}, kExactly, Verdict::Descend},
    {{"Library", "Developer", "Xcode", "UserData"}, kExactly, Verdict::Descend},
    {{"Library", "Developer", "Xcode", "UserData", "Previews"}, kExactly, Verdict::Measure},
    {{"Library", "Developer", "Xcode", "*"}, kExactly, Verdict::XcodeCacheLike},
};

// Components 1 and 2 are "Library", "Messages".
constexpr Rule kMessagesRules[] = {
    {{"Library", "Messages"}, kExactly, Verdict::Descend},
    {{"Library", "Messages", "Attachments"}, kExactly, Verdict::Measure},
};

// Components 1 and 2 are "Library", "Application Support".  MobileSync and
// Steam are walked only so that the phone backups and the game library, often
// the largest items on a disk, are measured; their other children stay out.
constexpr Rule kApplicationSupportRules[] = {
    {{"Library", "Application Support"}, kExactly, Verdict::Descend},
    {{"Library", "Application Support", "Code"}, kAtLeast, Verdict::Descend},
    {{"Library", "Application Support", "Codex"}, kAtLeast, Verdict::Descend},
    {{"Library", "Application Support", "Claude"}, kAtLeast, Verdict::Descend},
    {{"Library", "Application Support", "Cursor"}, kAtLeast, Verdict::Descend},
    {{"Library", "Application Support", "com.openai.codex"}, kAtLeast, Verdict::Descend},
    {{"Library", "Application Support", "MobileSync"}, kExactly, Verdict::Descend},
    {{"Library", "Application Support", "MobileSync", "Backup"}, kExactly, Verdict::Measure},
    {{"Library", "Application Support", "Steam"}, kExactly, Verdict::Descend},
    {{"Library", "Application Support", "Steam", "steamapps"}, kExactly, Verdict::Measure},
};

// Hidden folders directly in the home folder that are walked one level deep.
constexpr std::string_view kHiddenToolFolders[] = {
    ".m2", ".npm", ".Trash", ".codex", ".cargo", ".claude", ".cursor",
    ".docker", ".gradle", ".rustup", ".android", ".openclaw", ".pnpm-store",
};

// Component 1 begins with ".".
constexpr Rule kHiddenRules[] = {
    {{"<tool>"}, kExactly, Verdict::Descend},
    {{".gradle", "caches"}, kExactly, Verdict::Measure},
    {{".m2", "repository"}, kExactly, Verdict::Measure},
    {{".cargo", "registry"}, kExactly, Verdict::Measure},
    {{".cargo", "git"}, kExactly, Verdict::Measure},
    {{".rustup", "toolchains"}, kExactly, Verdict::Measure},
    {{".android", "avd"}, kExactly, Verdict::Measure},
    {{"<tool>"}, kAtLeast, Verdict::Skip},
    {{".bun"}, kExactly, Verdict::Descend},
    {{".bun", "install"}, kExactly, Verdict::Descend},
    {{".bun", "install", "cache"}, kExactly, Verdict::Measure},
    {{".cache"}, kExactly, Verdict::Descend},
    {{".cache", "go-build"}, kExactly, Verdict::Measure},
    {{".gemini", "antigravity-browser-profile", "Default", "GPUCache"}, kExactly, Verdict::Measure},
    {{".gemini", "antigravity-browser-profile", "Default", "Cache", "Cache_Data"}, kExactly, Verdict::Measure},
    {{".gemini"}, kAtLeast, Verdict::Descend},
};

// Lower-cased component 4 of Library/Developer/Xcode/<name> containing one
// of these is a cache-like folder worth measuring.
constexpr std::string_view kXcodeCacheSubstrings[] = {"cache", "devicesupport", "device support", "previews",
                                                      "simulator"};

bool is_tool_folder(std::string_view name) {
  return std::ranges::find(kHiddenToolFolders, name) != std::end(kHiddenToolFolders);
}

bool matches(const Rule& rule, std::span<const std::string> parts) {
  std::size_t length = 0;
  while (length < rule.pattern.size() && !rule.pattern[length].empty()) ++length;
  if (rule.exact ? parts.size() != length : parts.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const std::string_view want = rule.pattern[i];
    if (want == "*") continue;
    if (want == "<tool>" ? !is_tool_folder(parts[i]) : parts[i] != want) return false;
  }
  return true;
}

template <std::size_t N>
DirectoryAction first_match(const Rule (&rules)[N], std::span<const std::string> parts);

DirectoryAction apply(Verdict verdict, std::span<const std::string> parts) {
  switch (verdict) {
    case Verdict::Descend: return Descend;
    case Verdict::Skip: return Skip;
    case Verdict::Measure: return Measure;
    case Verdict::SafeCacheName: return is_safe_user_cache_name(parts[2]) ? Measure : Skip;
    case Verdict::XcodeCacheLike: {
      const std::string lower = ascii_lower(parts[3]);
      const bool cache_like = std::ranges::any_of(
          kXcodeCacheSubstrings, [&](std::string_view s) { return lower.find(s) != std::string::npos; });
      return cache_like ? Measure : Skip;
    }
    case Verdict::Developer: break;
    case Verdict::Messages: return first_match(kMessagesRules, parts);
    case Verdict::ApplicationSupport: return first_match(kApplicationSupportRules, parts);
  }
  return Skip;
}

// First matching row decides; no row matching means Skip.
template <std::size_t N>
DirectoryAction first_match(const Rule (&rules)[N], std::span<const std::string> parts) {
  for (const Rule& rule : rules) {
    if (!matches(rule, parts)) continue;
    if (rule.verdict == Verdict::Developer) return first_match(kDeveloperRules, parts);
    return apply(rule.verdict, parts);
  }
  return Skip;
}

}  // namespace

DirectoryAction directory_action(std::string_view name, std::span<const std::string> parts) {
  for (const NameRule& rule : kNameRules) {
    if (rule.name == name) return rule.action;
  }
  if (parts.empty()) return Descend;
  if (parts[0] == "Library") return first_match(kLibraryRules, parts);
  if (parts[0].starts_with('.')) return first_match(kHiddenRules, parts);
  return Descend;
}

}  // namespace vardlune_lite
