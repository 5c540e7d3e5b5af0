// The portable reader: fdopendir/readdir over a descriptor opened by
// open_directory.  The only reader on macOS; on Linux it is selected with
// DirReaderKind::Readdir.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_reader_impl.h"

namespace vardlune_lite {
namespace {

class ReaddirReader final : public DirReader {
 public:
  explicit ReaddirReader(DIR* dir) : dir_(dir) {}
  ~ReaddirReader() override { ::closedir(dir_); }
  ReaddirReader(const ReaddirReader&) = delete;
  ReaddirReader& operator=(const ReaddirReader&) = delete;

  std::expected<DirEntry, int> next() override {
    for (;;) {
      // readdir signals failure only through errno, so clear it first.
      errno = 0;
      const struct dirent* d = ::readdir(dir_);
      if (d == nullptr) {
        if (errno != 0) return std::unexpected(errno);
        return DirEntry{};
      }
      if (is_dot_or_dot_dot(d->d_name)) continue;
      return DirEntry{std::string_view(d->d_name, std::strlen(d->d_name)),
                      type_from_dirent(d->d_type, fd(), d->d_name), static_cast<std::uint64_t>(d->d_ino)};
    }
  }

  int fd() const override { return ::dirfd(dir_); }

 private:
  DIR* dir_;  // owns the descriptor as well
};

}  // namespace

std::expected<std::unique_ptr<DirReader>, int> open_readdir_reader(int parent_fd, const char* name,
                                                                   bool follow_link) {
  auto fd = open_directory(parent_fd, name, follow_link);
  if (!fd) return std::unexpected(fd.error());
  DIR* dir = ::fdopendir(fd->get());
  if (dir == nullptr) return std::unexpected(errno);  // the descriptor closes with `fd`
  fd->release();                                      // the stream owns it now
  return std::make_unique<ReaddirReader>(dir);
}

}  // namespace vardlune_lite
