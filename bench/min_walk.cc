/*
 * Counts a directory tree by depth-first recursion on open descriptors. min_walk opens and counts
 * the start, then directory() reads raw listing records and hands each to entry(), which counts it
 * by type and calls directory() again for a folder. The totals and one path string are shared by
 * all levels. Failures below the start add to the error count and the walk goes on.
 */
#include "min_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vardlune_lite {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

class MinWalk {
 public:
  explicit MinWalk(std::string start) : path_(std::move(start)) {}

  // Lists the open directory `fd` at `depth` and walks into its folders.
  // One buffer per depth, because a listing stays half read while its
  // folders are walked.
  void directory(int fd, std::size_t depth) {
    // Depth grows by one per recursion, so one push is enough. Growing the vector moves only the
    // pointers, so buffers in use by shallower levels stay where they are.
    if (buffers_.size() <= depth) buffers_.push_back(std::make_unique_for_overwrite<char[]>(kBufferSize));
    char* buffer = buffers_[depth].get();
    for (;;) {
      const long length = ::syscall(SYS_getdents64, fd, buffer, kBufferSize);
      // Zero marks the end of the listing; a negative result gives up the rest of this directory
      // only.
      if (length <= 0) {
        if (length < 0) ++totals_.errors;
        return;
      }
      for (long offset = 0; offset < length;) {
        const auto* record = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += record->d_reclen;
        entry(fd, record->d_name, record->d_type, depth);
      }
    }
  }

  MinWalkTotals totals_;

 private:
  void entry(int fd, const char* name, unsigned char type, std::size_t depth) {
    // Following "." or ".." would recurse without end.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
    const std::size_t parent_length = path_.size();
    path_.append("/").append(name);
    ++totals_.entries;
    struct stat st;
    // Some file systems leave the type out of the listing. A regular file found this way is read a
    // second time below.
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ++totals_.errors;
        path_.resize(parent_length);
        return;
      }
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
             : S_ISLNK(st.st_mode) ? DT_LNK
                                   : DT_FIFO;
    }
    switch (type) {
      case DT_REG:
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          ++totals_.files;
          totals_.bytes += static_cast<std::uint64_t>(st.st_size);
        } else {
          ++totals_.errors;
        }
        break;
      case DT_DIR: {
        ++totals_.dirs;
        // O_NOFOLLOW makes the open fail if a link has replaced the folder since it was listed.
        // The folder then counts both in dirs and in errors.
        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          ++totals_.errors;
          break;
        }
        directory(child, depth + 1);
        ::close(child);
        break;
      }
      case DT_LNK:
        ++totals_.links;
        break;
      default:
        ++totals_.other;
        break;
    }
    path_.resize(parent_length);
  }

  std::string path_;
  std::vector<std::unique_ptr<char[]>> buffers_;
};

}  // namespace

MinWalkTotals min_walk(const std::string& start) {
  MinWalk walk(start);
  const int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    ++walk.totals_.errors;
    return walk.totals_;
  }
  ++walk.totals_.entries;
  ++walk.totals_.dirs;
  walk.directory(fd, 0);
  ::close(fd);
  return walk.totals_;
}

}  // namespace vardlune_lite
