// The native Linux reader: getdents64 straight into a 64 KiB buffer, names
// handed out as views into it, so listing a directory allocates once.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dir_reader_impl.h"

namespace vardlune_lite {
namespace {

// Large enough that most directories are read in one or two system calls.
constexpr std::size_t kBufferSize = 64 * 1024;

// The fixed head of one getdents64 record; the NUL-terminated name follows
// d_type directly, and d_reclen covers name and padding.
struct KernelDirent {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
};
constexpr std::size_t kNameOffset = offsetof(KernelDirent, d_type) + 1;
static_assert(kNameOffset == offsetof(struct dirent64, d_name));

// Buffers of readers closed on this thread, kept for the next ones: a
// walk opens and closes a directory for every folder, and allocating the
// buffer anew each time costs the heap growing and shrinking (two system
// calls) and fresh pages faulted in, about as much as reading a small folder.
class BufferCache {
 public:
  std::unique_ptr<char[]> take() {
    if (count_ == 0) return std::make_unique_for_overwrite<char[]>(kBufferSize);
    return std::move(kept_[--count_]);
  }
  void give(std::unique_ptr<char[]> buffer) {
    if (count_ < kept_.size()) kept_[count_++] = std::move(buffer);
  }

 private:
  std::array<std::unique_ptr<char[]>, 4> kept_;
  std::size_t count_ = 0;
};

thread_local BufferCache buffer_cache;

class GetdentsReader final : public DirReader {
 public:
  explicit GetdentsReader(int fd) : fd_(fd), buffer_(buffer_cache.take()) {}
  ~GetdentsReader() override {
    ::close(fd_);
    buffer_cache.give(std::move(buffer_));
  }
  GetdentsReader(const GetdentsReader&) = delete;
  GetdentsReader& operator=(const GetdentsReader&) = delete;

  std::expected<DirEntry, int> next() override {
    for (;;) {
      if (pos_ >= len_) {
        if (at_end_) return DirEntry{};
        const long n = ::syscall(SYS_getdents64, fd_, buffer_.get(), kBufferSize);
        if (n < 0) return std::unexpected(errno);
        if (n == 0) {
          at_end_ = true;
          return DirEntry{};
        }
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
      }
      const char* record = buffer_.get() + pos_;
      unsigned short reclen;
      unsigned char type;
      std::memcpy(&reclen, record + offsetof(KernelDirent, d_reclen), sizeof reclen);
      std::memcpy(&type, record + offsetof(KernelDirent, d_type), sizeof type);
      pos_ += reclen;
      const char* name = record + kNameOffset;
      if (is_dot_or_dot_dot(name)) continue;
      std::uint64_t ino;
      std::memcpy(&ino, record + offsetof(KernelDirent, d_ino), sizeof ino);
      return DirEntry{std::string_view(name, std::strlen(name)), type_from_dirent(type, fd_, name), ino};
    }
  }

  int fd() const override { return fd_; }

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool at_end_ = false;
};

}  // namespace

std::expected<std::unique_ptr<DirReader>, int> open_dir_reader(int parent_fd, const char* name,
                                                               bool follow_link, DirReaderKind kind) {
  if (kind == DirReaderKind::Readdir) return open_readdir_reader(parent_fd, name, follow_link);
  auto fd = open_directory(parent_fd, name, follow_link);
  if (!fd) return std::unexpected(fd.error());
  return std::make_unique<GetdentsReader>(fd->release());
}

}  // namespace vardlune_lite
