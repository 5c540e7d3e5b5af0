// macOS picks for child-process launching.  There is no pipe2; the window
// between pipe() and fcntl() is closed by POSIX_SPAWN_CLOEXEC_DEFAULT, which
// makes every child start with only the descriptors its file actions name.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/process_impl.h"

namespace vardlune_lite {

std::expected<PipeEnds, LaunchError> open_cloexec_pipe() {
  int fds[2];
  if (::pipe(fds) != 0) return std::unexpected(LaunchError{errno});
  PipeEnds ends{UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (const int fd : fds) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return std::unexpected(LaunchError{errno});
  }
  return ends;
}

short platform_spawn_flags() { return POSIX_SPAWN_CLOEXEC_DEFAULT; }

std::string signal_abbrev(int number) {
  if (number <= 0 || number >= NSIG) return {};
  std::string name = ::sys_signame[number];
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace vardlune_lite
