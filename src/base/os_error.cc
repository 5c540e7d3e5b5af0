#include "base/os_error.h"

#include <fmt/format.h>
#include <string.h>

namespace vardlune_lite {
namespace {

// strerror_r comes in two forms: the XSI one (macOS, and glibc without
// _GNU_SOURCE) returns int and fills the buffer; the GNU one returns the
// text, which may be a static string instead of the buffer.  Overloading on
// the return type takes whichever the C library declares, with no #if.
[[maybe_unused]] const char* strerror_text(int status, const char* buffer) {
  // XSI: on failure (an unknown number) the buffer may still hold a text.
  return status == 0 || buffer[0] != '\0' ? buffer : nullptr;
}
[[maybe_unused]] const char* strerror_text(const char* text, const char*) { return text; }

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256] = {};
  const char* text = strerror_text(::strerror_r(error_number, buffer, sizeof buffer), buffer);
  if (text == nullptr) return fmt::format("Unknown error {} (os error {})", error_number, error_number);
  return fmt::format("{} (os error {})", text, error_number);
}

}  // namespace vardlune_lite
