// Linux: O_PATH walks, /proc/self/fd for a held folder's path, renameat2.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/trash_folder_ops.h"

namespace vardlune_lite {

const int kHeldFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::expected<std::string, int> held_folder_path(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n < 0) return std::unexpected(errno);
  // A full buffer may have been cut short; a folder path that long cannot
  // equal an approved one anyway.
  if (static_cast<std::size_t>(n) >= target.size()) return std::unexpected(ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(n));
  return target;
}

int rename_no_replace(int from_dir, const char* from_name, int to_dir, const char* to_name) {
  return ::renameat2(from_dir, from_name, to_dir, to_name, RENAME_NOREPLACE);
}

}  // namespace vardlune_lite
