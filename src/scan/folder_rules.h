// The classification rules as the threads that read ahead of the walk ask
// them: by a folder's path and depth, as the readers meet it.  The walk's
// read-ahead asks what the walk does with a folder, and the walk takes that
// answer with the folder's entry instead of asking again; the readers of a
// cold tree, whether to read it, read it whole (a folder the tool measures
// whole) or leave it.  Every answer comes from FolderRules::action, the
// rules the walk applies, so nothing is read ahead that the walk leaves out.
// Each thread asks its own copy (it keeps the components of the last parent
// asked about).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/locations.h"
#include "rules/directory_rules.h"
#include "scan/cold_prefetch.h"

namespace vardlune_lite {

// Folders deeper than this are never read ahead: the rules read every
// component, and asking them deeper than homes go would cost time in the
// square of the depth for nothing.
inline constexpr std::uint64_t kReadAheadDepth = 32;

// What the rules do with a folder below `location` (nothing when it is too
// deep to ask).  Folders come in runs of siblings, so the components of the
// last parent are kept and only the last name is converted each time.
class FolderRules {
 public:
  explicit FolderRules(std::string_view location) : location_(location) {}
  std::optional<DirectoryAction> action(std::string_view path, std::uint64_t depth);
  // As the walker's folder_action.
  std::optional<DirectoryAction> operator()(std::string_view path, std::uint64_t depth) {
    return action(path, depth);
  }

 private:
  std::string location_;
  std::string parent_;
  Components parents_parts_;
};

// What the readers of a cold tree read: the folders the walk enters, and
// whole the folders the tool will measure, which it reads to the last file.
class PrefetchFilter {
 public:
  explicit PrefetchFilter(std::string_view location) : rules_(location) {}
  PrefetchEntry operator()(std::string_view path, std::uint64_t depth) {
    const auto action = rules_.action(path, depth);
    if (action == DirectoryAction::Descend) return PrefetchEntry::Read;
    if (action == DirectoryAction::Measure) return PrefetchEntry::ReadWhole;
    return PrefetchEntry::Leave;
  }

 private:
  FolderRules rules_;
};

}  // namespace vardlune_lite
