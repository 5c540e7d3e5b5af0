// macOS: renameatx_np(RENAME_EXCL); no unnamed files.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

// macOS has no O_PATH: the walk needs search and read permission, which the
// user has on the folders of their own home.
const int kHeldFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int rename_no_replace(int from_dir, const char* from_name, int to_dir, const char* to_name) {
  return ::renameatx_np(from_dir, from_name, to_dir, to_name, RENAME_EXCL);
}

int open_unnamed_file(int) {
  errno = ENOTSUP;
  return -1;
}

int name_unnamed_file(int, int, const char*) {
  errno = ENOTSUP;
  return -1;
}

}  // namespace vardlune_lite
