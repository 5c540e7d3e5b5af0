#include "cleanup/trash_failure.h"

#include <errno.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include "platform/os_error.h"

namespace vardlune_lite {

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

std::string trash_failure_os(int code, std::string_view description) {
  return fmt::format("{}Os {{ code: {}, description: {} }}", kTrashFailurePrefix, code,
                     quoted_description(description));
}

std::string trash_failure_unknown(std::string_view description) {
  return fmt::format("{}Unknown {{ description: {} }}", kTrashFailurePrefix, quoted_description(description));
}

std::string trash_failure_library(std::string_view kind, std::string_view domain, int code,
                                  std::string_view description) {
  return fmt::format("{}{} {{ domain: {}, code: {}, description: {} }}", kTrashFailurePrefix, kind,
                     quoted_description(domain), code, quoted_description(description));
}

std::expected<void, std::string> check_moved_away(const ApprovedItem& item) {
  struct stat st {};
  if (::lstat(item.path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return std::unexpected(trash_failure_unknown(
        "the move reported success but its outcome cannot be confirmed: " + os_error_text(errno)));
  }
  // Another item may have taken the name since; only the same inode counts.
  if (st.st_dev == item.device && st.st_ino == item.inode) {
    return std::unexpected(trash_failure_unknown("the move reported success but the item is still in place"));
  }
  return {};
}

}  // namespace vardlune_lite
