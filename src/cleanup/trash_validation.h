// Judging a path that the page asks to move to the Trash.  Nothing reaches
// the Trash without approval here: personal files below Desktop, Downloads
// and Movies, and the fixed list of regenerable cache folders.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

namespace vardlune_lite {

// Whether a folder of this name directly in Library/Caches is a disposable
// cache of an application other than the system's own and the
// privacy-sensitive ones.  Pure.
bool is_safe_user_cache_name(std::string_view name);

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

}  // namespace vardlune_lite
