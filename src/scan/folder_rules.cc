/*
 * Turns a path into the component list the rules take, rebuilding the parent's part only when the
 * parent text differs from the last one kept.
 */
#include "scan/folder_rules.h"

#include "base/path_text.h"

namespace vardlune_lite {

std::optional<DirectoryAction> FolderRules::action(std::string_view path, std::uint64_t depth) {
  if (depth > kReadAheadDepth) return std::nullopt;
  const std::string_view name = last_component(path);
  const std::string_view parent = path.substr(0, path.size() - name.size());
  if (parent != parent_) {
    parent_.assign(parent);
    parents_parts_ = relative_parts(location_, parent);
  }
  if (name.empty() || path.size() <= location_.size()) return std::nullopt;
  // The name joins the list for this one question; the pop below leaves the parent's components
  // alone for the next sibling.
  parents_parts_.push_back(lossy_text(name));
  const DirectoryAction action = directory_action(parents_parts_.back(), parents_parts_);
  parents_parts_.pop_back();
  return action;
}

}  // namespace vardlune_lite
