// macOS: F_GETPATH for a held folder's path, renameatx_np(RENAME_EXCL).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/param.h>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

// macOS has no O_PATH: the walk needs search and read permission, which the
// user has on the folders of their own home.
const int kHeldFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::expected<std::string, int> held_folder_path(int fd) {
  char buffer[MAXPATHLEN];
  if (::fcntl(fd, F_GETPATH, buffer) != 0) return std::unexpected(errno);
  return std::string(buffer);
}

int rename_no_replace(int from_dir, const char* from_name, int to_dir, const char* to_name) {
  return ::renameatx_np(from_dir, from_name, to_dir, to_name, RENAME_EXCL);
}

}  // namespace vardlune_lite
