#include "cli/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "base/os_error.h"

namespace vardlune_lite::cli {

bool reserve_standard_streams() {
  bool stdout_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    // The lowest free number is `fd` itself, as the lower ones are open.
    (void)::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  return stdout_closed;
}

std::expected<void, std::string> finish_standard_output(bool was_closed) {
  if (was_closed) return std::unexpected("could not write standard output: " + os_error_text(EBADF));
  errno = 0;
  std::cout.flush();
  bool lost = !std::cout;
  int error = errno;
  // A write that failed earlier leaves its bytes in the buffer; flushing
  // again fails the same way and names the cause.
  if (std::fflush(stdout) != 0) {
    lost = true;
    error = errno;
  }
  lost = lost || std::ferror(stdout) != 0;
  if (!lost) return {};
  return std::unexpected("could not write standard output: " +
                         (error != 0 ? os_error_text(error) : std::string("write error")));
}

}  // namespace vardlune_lite::cli
