// Linux (glibc) picks for child-process launching.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process_impl.h"

namespace vardlune_lite {

std::expected<PipeEnds, LaunchError> open_cloexec_pipe() {
  int fds[2];
  // Close-on-exec from the first instant: no window for another thread's spawn.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(LaunchError{errno});
  return PipeEnds{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// glibc has no "close everything else" spawn flag; every descriptor the
// application opens is close-on-exec instead.
short platform_spawn_flags() { return 0; }

std::string signal_abbrev(int number) {
  const char* name = ::sigabbrev_np(number);
  return name != nullptr ? std::string(name) : std::string();
}

}  // namespace vardlune_lite
