// statvfs: blocks of the fragment size, the count left to ordinary users.
#include <errno.h>
#include <sys/statvfs.h>

#include "platform/volume_space.h"

namespace vardlune_lite {
namespace {

// A figure that does not fit is the largest one, as every total saturates.
std::uint64_t bytes_of(std::uint64_t blocks, std::uint64_t block_size) {
  std::uint64_t bytes = 0;
  return __builtin_mul_overflow(blocks, block_size, &bytes) ? UINT64_MAX : bytes;
}

}  // namespace

std::expected<VolumeSpace, int> read_volume_space(const std::string& path) {
  struct statvfs figures {};
  if (::statvfs(path.c_str(), &figures) != 0) return std::unexpected(errno);
  // POSIX counts blocks in f_frsize; a system that leaves it 0 means f_bsize.
  const std::uint64_t block = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
  return VolumeSpace{bytes_of(figures.f_blocks, block), bytes_of(figures.f_bavail, block)};
}

}  // namespace vardlune_lite
