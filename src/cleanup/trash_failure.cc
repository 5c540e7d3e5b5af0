/*
 * Renders failures as one-line messages; the system-call form builds its description first, then
 * goes through the form that carries a code.
 */
#include "cleanup/trash_failure.h"

#include <fmt/format.h>

#include "base/os_error.h"

namespace vardlune_lite {
namespace {

constexpr std::string_view kTrashFailurePrefix = "Error during a `trash` operation: ";

// `text` as a double-quoted string with escapes.
std::string quoted_description(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, a signed char would make UTF-8 bytes such as 0xC3 negative, hence
        // below 0x20, and escape them; as unsigned they pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string trash_failure_os(int code, std::string_view description) {
  return fmt::format("{}Os {{ code: {}, description: {} }}", kTrashFailurePrefix, code,
                     quoted_description(description));
}

std::string trash_failure_unknown(std::string_view description) {
  return fmt::format("{}Unknown {{ description: {} }}", kTrashFailurePrefix, quoted_description(description));
}

std::string trash_failure_system(std::string_view what, int error_number) {
  // The errno value fills the same code field as a tool's exit status, so only the description
  // tells them apart.
  return trash_failure_os(error_number, std::string(what) + ": " + os_error_text(error_number));
}

}  // namespace vardlune_lite
