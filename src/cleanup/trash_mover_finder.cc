// The macOS route: Finder moves the item, driven through `osascript`.  Finder
// takes a path, not a folder descriptor, so it may act on something other
// than the item that was checked; the move job finds that out afterwards,
// from the item's held folder and from where this mover finds the item.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cleanup/trash_failure.h"
#include "cleanup/trash_mover.h"
#include "platform/process.h"
#include "base/path_text.h"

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

// Finder puts an item from the home folder's volume at the top level of
// ~/.Trash, under a name of its choosing; the item is known by its device
// and inode.  An empty name when it is not there.
TrashLanding find_in_user_trash(std::string_view home, const ApprovedItem& item) {
  TrashLanding landing;
  const std::string trash = std::string(home) + "/.Trash";
  landing.folder = UniqueFd(::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!landing.folder) return landing;
  const int listing_fd = ::dup(landing.folder.get());
  if (listing_fd < 0) return landing;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return landing;
  }
  while (const dirent* entry = ::readdir(listing)) {
    struct stat st {};
    if (::fstatat(landing.folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == item.device && st.st_ino == item.inode) {
      landing.name = entry->d_name;
      break;
    }
  }
  ::closedir(listing);
  return landing;
}

class FinderTrashMover final : public TrashMover {
 public:
  std::expected<TrashLanding, std::string> move_to_trash(const TrashHandOver& hand_over) override {
    const ApprovedItem& item = hand_over.item;
    // AppleScript text is Unicode: bytes that are not UTF-8 could only reach
    // Finder as some other name, and nothing is moved that cannot be named.
    if (!is_valid_utf8(item.path))
      return std::unexpected(trash_failure_unknown("path is not valid UTF-8 text"));

    const auto run = run_captured("osascript", {"-e", finder_delete_command(item.path)});
    if (!run) return std::unexpected(trash_failure_unknown(run.error().text()));
    if (!run->status.success()) {
      const std::string description = "The AppleScript exited with error. stderr: " + lossy_text(run->err);
      if (run->status.exited) return std::unexpected(trash_failure_os(run->status.exit_code, description));
      return std::unexpected(trash_failure_unknown(description));
    }
    return find_in_user_trash(hand_over.home, item);
  }
};

}  // namespace

std::unique_ptr<TrashMover> make_finder_trash_mover() { return std::make_unique<FinderTrashMover>(); }

}  // namespace vardlune_lite
