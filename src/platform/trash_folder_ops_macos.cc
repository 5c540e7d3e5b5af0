// macOS: renameatx_np(RENAME_EXCL); no unnamed files.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

// macOS has no O_PATH: the walk needs search and read permission, which the
// user has on the folders of their own home.
const int kHeldFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::expected<void, int> rename_no_replace(int from_dir, const char* from_name, int to_dir,
                                           const char* to_name) {
  if (::renameatx_np(from_dir, from_name, to_dir, to_name, RENAME_EXCL) != 0) return std::unexpected(errno);
  return {};
}

std::expected<UniqueFd, int> open_unnamed_file(int) { return std::unexpected(ENOTSUP); }

std::expected<void, int> name_unnamed_file(int, int, const char*) { return std::unexpected(ENOTSUP); }

}  // namespace vardlune_lite
