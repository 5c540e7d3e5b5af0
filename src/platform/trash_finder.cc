// The macOS route: Finder moves the item, driven through `osascript`.  Finder
// acts on a path some time after we checked it, so this route narrows the
// window between the check and the move but cannot close it.
#include <string>
#include <vector>

#include "cleanup/trash_failure.h"
#include "cleanup/trash_mover.h"
#include "platform/process.h"
#include "scan/path_text.h"

namespace vardlune_lite {
namespace {

// `tell application "Finder" to delete { POSIX file "<path>" }` with `"` and
// `\` escaped inside the AppleScript string.
std::string finder_delete_command(std::string_view path) {
  std::string item = "POSIX file \"";
  for (const char c : path) {
    if (c == '"' || c == '\\') item += '\\';
    item += c;
  }
  item += '"';
  return "tell application \"Finder\" to delete { " + item + " }";
}

class FinderTrashMover final : public TrashMover {
 public:
  std::expected<void, std::string> move_to_trash(const ApprovedItem& item) override {
    // AppleScript text is Unicode: bytes that are not UTF-8 could only reach
    // Finder as some other name, and nothing is moved that cannot be named.
    if (!is_valid_utf8(item.path))
      return std::unexpected(trash_failure_unknown("path is not valid UTF-8 text"));
    if (auto unchanged = recheck_approved_item(item); !unchanged) return unchanged;

    const auto run = run_captured("osascript", {"-e", finder_delete_command(item.path)});
    if (!run) return std::unexpected(trash_failure_unknown(run.error().text()));
    if (!run->status.success()) {
      const std::string description = "The AppleScript exited with error. stderr: " + lossy_text(run->err);
      if (run->status.exited) return std::unexpected(trash_failure_os(run->status.exit_code, description));
      return std::unexpected(trash_failure_unknown(description));
    }
    return check_moved_away(item);
  }
};

}  // namespace

std::unique_ptr<TrashMover> make_finder_trash_mover() { return std::make_unique<FinderTrashMover>(); }

}  // namespace vardlune_lite
