// Linux: O_PATH walks, renameat2, O_TMPFILE files named through /proc.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

const int kHeldFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int rename_no_replace(int from_dir, const char* from_name, int to_dir, const char* to_name) {
  return ::renameat2(from_dir, from_name, to_dir, to_name, RENAME_NOREPLACE);
}

int open_unnamed_file(int dir) { return ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); }

int name_unnamed_file(int fd, int dir, const char* name) {
  // linkat(AT_EMPTY_PATH) needs a privilege; the descriptor's /proc link
  // does not.  Without /proc this fails with ENOENT.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW);
}

}  // namespace vardlune_lite
