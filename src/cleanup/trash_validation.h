// Judging a path that the page asks to move to the Trash.  Nothing reaches
// the Trash without approval here: personal files below Desktop, Downloads
// and Movies, and the fixed list of regenerable cache folders.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

#include "cleanup/held_folder.h"

namespace vardlune_lite {

// An approved item: the resolved path plus the identity it had when it was
// approved, checked again just before the move so a swap in between is
// refused instead of followed.
struct ApprovedItem {
  std::string path;  // canonical, resolved
  dev_t device = 0;
  ino_t inode = 0;
  mode_t type = 0;  // S_IFREG or S_IFDIR
};

// The resolved path, or the refusal message.  No side effects.
std::expected<std::string, std::string> validate_trash_path(std::string_view home, std::string_view path);

// validate_trash_path plus the identity of the approved item.
std::expected<ApprovedItem, std::string> approve_trash_path(std::string_view home, std::string_view path);

// Refusals of an item that changed between its approval and its move.
inline constexpr std::string_view kPathNowLinked =
    "path changed after it was approved: it now leads through a symbolic link";
inline constexpr std::string_view kPathNowOtherItem =
    "path changed after it was approved: it now names a different item";

// Whether fresh metadata still shows the approved device, inode and type.
bool is_same_item(const ApprovedItem& item, const struct stat& now);

// Checks, right before the item is handed to a mover, that its path still
// leads to it without a symbolic link on the way and that it still has the
// approved device, inode and type, and returns its folder held open for the
// move.  The failure is a refusal message for the TrashResult.  Any thread.
std::expected<HeldParent, std::string> recheck_approved_item(const ApprovedItem& item);

}  // namespace vardlune_lite
