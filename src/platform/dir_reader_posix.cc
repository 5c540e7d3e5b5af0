// POSIX pieces that both readers and the walker share.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dir_reader_impl.h"

namespace vardlune_lite {

std::expected<UniqueFd, int> open_directory(int parent_fd, const char* name, bool follow_link) {
  // O_DIRECTORY rejects files, and FIFOs before the open could block on
  // them; O_NONBLOCK is the second guard.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
  const int fd = ::openat(parent_fd, name, flags);
  if (fd < 0) return std::unexpected(errno);
  return UniqueFd(fd);
}

EntryType entry_type_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISREG(mode)) return EntryType::Regular;
  if (S_ISLNK(mode)) return EntryType::Symlink;
  return EntryType::Other;
}

EntryType entry_type_at(int dir_fd, const char* name) {
  struct stat st;
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Unknown;
  return entry_type_from_mode(st.st_mode);
}

}  // namespace vardlune_lite
