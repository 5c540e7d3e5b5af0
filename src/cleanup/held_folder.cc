/*
 * Goes between paths and open folders. hold_parent_folder walks down from "/" with one openat per
 * name, each relative to the folder just opened; volume_top climbs from a descriptor through "..";
 * prefix_naming leads back to text by comparing device and inode. The first two report the errno
 * of the call that failed.
 */
#include "cleanup/held_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

std::expected<HeldParent, int> hold_parent_folder(std::string_view path) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::unexpected(EINVAL);
  UniqueFd dir(::open("/", kHeldFolderFlags));
  if (!dir) return std::unexpected(errno);
  const auto last_slash = path.rfind('/');
  // For "/a/b/c" the folders are "/a/b" and the leaf is "c"; for "/c" the folders are empty and
  // "/" itself is held.
  std::string_view folders = path.substr(0, last_slash);
  std::string leaf(path.substr(last_slash + 1));
  if (leaf.empty()) return std::unexpected(EINVAL);
  while (!folders.empty()) {
    folders.remove_prefix(1);  // the '/' before each name
    const auto end = folders.find('/');
    const std::string name(folders.substr(0, end));
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end);
    // A doubled slash leaves an empty name here, which openat refuses with ENOENT.
    UniqueFd next(::openat(dir.get(), name.c_str(), kHeldFolderFlags));
    if (!next) return std::unexpected(errno);
    dir = std::move(next);
  }
  return HeldParent{std::move(dir), std::move(leaf)};
}

std::string_view parent_path_of(std::string_view path) {
  const auto last_slash = path.rfind('/');
  if (last_slash == std::string_view::npos) return {};
  return last_slash == 0 ? path.substr(0, 1) : path.substr(0, last_slash);
}

std::expected<UniqueFd, int> volume_top(int folder) {
  UniqueFd current(::openat(folder, ".", kHeldFolderFlags));
  if (!current) return std::unexpected(errno);
  struct stat current_st {};
  if (::fstat(current.get(), &current_st) != 0) return std::unexpected(errno);
  for (;;) {
    UniqueFd up(::openat(current.get(), "..", kHeldFolderFlags));
    if (!up) return std::unexpected(errno);
    struct stat up_st {};
    if (::fstat(up.get(), &up_st) != 0) return std::unexpected(errno);
    // The device changes above a mount point, and ".." of "/" is "/" itself; without the inode
    // test the climb would never end at the root.
    if (up_st.st_dev != current_st.st_dev || up_st.st_ino == current_st.st_ino) return current;
    current = std::move(up);
    current_st = up_st;
  }
}

std::optional<std::size_t> prefix_naming(int folder, std::string_view path) {
  struct stat folder_st {};
  if (::fstat(folder, &folder_st) != 0) return std::nullopt;
  // The longest prefix comes first: "/a/b/c" tries "/a/b" (4), "/a" (2), then "/", which is
  // reported as length 0.
  for (auto end = path.rfind('/'); end != std::string_view::npos; end = path.rfind('/', end - 1)) {
    const std::string prefix = end == 0 ? "/" : std::string(path.substr(0, end));
    struct stat st {};
    if (::lstat(prefix.c_str(), &st) == 0 && st.st_dev == folder_st.st_dev && st.st_ino == folder_st.st_ino) {
      return end;
    }
    // At 0, end - 1 would wrap to npos and rfind would start over from the last slash.
    if (end == 0) break;
  }
  return std::nullopt;
}

}  // namespace vardlune_lite
