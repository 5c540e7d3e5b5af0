#include "cli/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>

#include "base/os_error.h"

namespace vardlune_lite::cli {
namespace {

// Passes everything on to standard output's own buffer and keeps the cause
// of the first write that failed: the C library drops a large write it could
// not make instead of keeping it for the next flush, which then succeeds and
// the cause is lost.
class ErrorKeepingBuffer final : public std::streambuf {
 public:
  explicit ErrorKeepingBuffer(std::streambuf* inner) : inner_(inner) {}
  int first_error() const { return first_error_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    errno = 0;
    const int_type written = inner_->sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(written, traits_type::eof())) keep_error();
    return written;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    errno = 0;
    const std::streamsize written = inner_->sputn(text, count);
    if (written < count) keep_error();
    return written;
  }
  int sync() override {
    errno = 0;
    const int result = inner_->pubsync();
    if (result != 0) keep_error();
    return result;
  }

 private:
  void keep_error() {
    if (first_error_ == 0) first_error_ = errno;
  }

  std::streambuf* inner_;
  int first_error_ = 0;
};

ErrorKeepingBuffer* g_output_buffer = nullptr;

}  // namespace

bool reserve_standard_streams() {
  bool stdout_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    // The lowest free number is `fd` itself, as the lower ones are open.
    (void)::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  // Never destroyed: the standard streams are flushed after every static
  // object is gone, and std::cout goes on writing through this buffer.
  static auto* const buffer = new ErrorKeepingBuffer(std::cout.rdbuf());
  g_output_buffer = buffer;
  std::cout.rdbuf(buffer);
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
  if (g_output_buffer != nullptr && g_output_buffer->first_error() != 0)
    error = g_output_buffer->first_error();
  return std::unexpected("could not write standard output: " +
                         (error != 0 ? os_error_text(error) : std::string("write error")));
}

}  // namespace vardlune_lite::cli
