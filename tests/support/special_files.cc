/*
 * Builds and removes file-system objects through raw system calls, reporting most failures as
 * exceptions that carry the errno text. Deep trees are handled by stepping from one directory
 * descriptor to the next, so each call sees a single name and no long path. Removal gathers names
 * first, then recurses and deletes each directory after its contents.
 */
#include "support/special_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace vardlune_lite::testing {
namespace {

void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Empties the directory `dir_fd` (and closes it).  Names are gathered before
// anything is removed, so the listing never changes under readdir.
void remove_below(int dir_fd) {
  // The stream takes over dir_fd: closedir closes it at the end, and until then the number still
  // serves the relative calls below.
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) fail("fdopendir");
  std::vector<std::string> names;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const auto& name : names) {
    struct stat st;
    // An entry that can't be examined, such as one already gone, is passed over.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW keeps the removal inside the tree if the name has become a link.
      const int child = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      if (child < 0) fail("open " + name);
      // The child must be emptied first, because AT_REMOVEDIR only removes an empty directory.
      remove_below(child);
      ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(dir_fd, name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

void make_fifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) fail("mkfifo " + path);
}

void make_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminator must fit too: where sun_path has 108 bytes, a path of 107 passes and one of 108
  // is refused.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) fail("socket");
  // bind creates the file, which stays after the descriptor is closed.
  const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (rc != 0) fail("bind " + path);
}

std::string make_deep_chain(const std::string& parent, const std::string& name, std::size_t levels,
                            const std::string& file_name) {
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) fail("open " + parent);
  std::string deepest = parent;
  // With parent "/t", name "d" and two levels the result is "/t/d/d"; zero levels return the
  // parent unchanged.
  for (std::size_t i = 0; i < levels; ++i) {
    if (::mkdirat(fd, name.c_str(), 0755) != 0) fail("mkdirat");
    const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    if (child < 0) fail("openat");
    fd = child;
    deepest += "/" + name;
    const int file = ::openat(fd, file_name.c_str(), O_WRONLY | O_CREAT, 0644);
    if (file < 0) fail("create " + file_name);
    ::close(file);
  }
  ::close(fd);
  return deepest;
}

void remove_tree_at(const std::string& parent, const std::string& name) {
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY);
  if (parent_fd < 0) fail("open " + parent);
  const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  // A name that can't be opened as a real directory, for instance a missing one, is ignored.
  if (fd >= 0) {
    remove_below(fd);
    ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
  }
  ::close(parent_fd);
}

}  // namespace vardlune_lite::testing
