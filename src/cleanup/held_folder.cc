#include "cleanup/held_folder.h"

#include <errno.h>
#include <fcntl.h>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

std::expected<HeldParent, int> hold_parent_folder(std::string_view path) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::unexpected(EINVAL);
  UniqueFd dir(::open("/", kHeldFolderFlags));
  if (!dir) return std::unexpected(errno);
  const auto last_slash = path.rfind('/');
  std::string_view folders = path.substr(0, last_slash);
  std::string leaf(path.substr(last_slash + 1));
  if (leaf.empty()) return std::unexpected(EINVAL);
  while (!folders.empty()) {
    folders.remove_prefix(1);  // the '/' before each name
    const auto end = folders.find('/');
    const std::string name(folders.substr(0, end));
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end);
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

}  // namespace vardlune_lite
