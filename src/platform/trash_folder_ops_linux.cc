// Linux: O_PATH walks, renameat2, O_TMPFILE files named through /proc.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

const int kHeldFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::expected<void, int> rename_no_replace(int from_dir, const char* from_name, int to_dir,
                                           const char* to_name) {
  if (::renameat2(from_dir, from_name, to_dir, to_name, RENAME_NOREPLACE) != 0) return std::unexpected(errno);
  return {};
}

std::expected<UniqueFd, int> open_unnamed_file(int dir) {
  UniqueFd fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(errno);
  return fd;
}

std::expected<void, int> name_unnamed_file(int fd, int dir, const char* name) {
  // linkat(AT_EMPTY_PATH) needs a privilege; the descriptor's /proc link
  // does not.  Without /proc this fails with ENOENT.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW) != 0) return std::unexpected(errno);
  return {};
}

}  // namespace vardlune_lite
