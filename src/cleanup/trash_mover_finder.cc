// The macOS route: Finder moves the item, driven through `osascript`.  Finder
// takes a path, not a folder descriptor, and resolves it itself some time
// after the last check, so it may act on something other than the item that
// was checked.  This mover checks the path once more right before the call,
// and afterwards looks at what arrived in ~/.Trash: the move job confirms
// the approved item from where it is found, and anything else that arrived
// while the approved item did not is reported, and put back when the path
// says where it came from.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/os_error.h"
#include "base/path_text.h"
#include "cleanup/trash_failure.h"
#include "cleanup/trash_mover.h"
#include "platform/process.h"
#include "platform/trash_folder_ops.h"

namespace vardlune_lite {
namespace {

constexpr int kOpenTrash = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

struct TrashEntry {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

// The entries of the open folder `folder`, each known by its device and
// inode, or the errno of a failure to list it.
std::expected<std::vector<TrashEntry>, int> entries_of(int folder) {
  const int listing_fd = ::openat(folder, ".", kOpenTrash);
  if (listing_fd < 0) return std::unexpected(errno);
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(listing_fd);
    return std::unexpected(error);
  }
  std::vector<TrashEntry> out;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    struct stat st {};
    if (name != "." && name != ".." && ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      out.push_back(TrashEntry{std::string(name), st.st_dev, st.st_ino});
    }
    errno = 0;
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) return std::unexpected(error);
  return out;
}

// What ~/.Trash holds before the call; no Trash folder yet holds nothing.
std::expected<std::vector<TrashEntry>, int> trash_before(const std::string& trash) {
  UniqueFd folder(::open(trash.c_str(), kOpenTrash));
  if (!folder) {
    if (errno == ENOENT) return std::vector<TrashEntry>{};
    return std::unexpected(errno);
  }
  return entries_of(folder.get());
}

// The last look before the call: the path still leads, without a symbolic link,
// to the held folder and to the approved item in it.  A refusal message
// when it does not.
std::optional<std::string> path_changed(const TrashHandOver& hand_over) {
  auto again = recheck_approved_item(hand_over.item);
  if (!again) return std::move(again.error());
  struct stat now {
  }, held{};
  if (::fstat(again->folder.get(), &now) != 0 || ::fstat(hand_over.parent, &held) != 0 ||
      now.st_dev != held.st_dev || now.st_ino != held.st_ino) {
    return std::string(kPathNowOtherItem);
  }
  return std::nullopt;
}

// Whether Finder may have given `name` in the Trash to an item it was asked
// about as `leaf`: the name itself, or, on a clash, the name with something
// added before its extension ("setup 10.32.07.dmg" for "setup.dmg").
bool may_be_finder_name_for(std::string_view name, std::string_view leaf) {
  if (name == leaf) return true;
  const auto dot = leaf.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot > 0;
  const std::string_view stem = has_extension ? leaf.substr(0, dot) : leaf;
  const std::string_view extension = has_extension ? leaf.substr(dot) : std::string_view();
  return name.size() > stem.size() + 1 + extension.size() && name.starts_with(stem) &&
         name[stem.size()] == ' ' && name.ends_with(extension);
}

// The folder that the approved path's folder part leads to now, links
// followed as Finder follows them, held open, with its canonical path; or
// nothing when it cannot be found or changes while it is being held.
struct Origin {
  HeldParent held;
  std::string path;  // the item's former path
};
std::optional<Origin> origin_of(const ApprovedItem& item, std::string_view leaf) {
  const std::string folder(parent_path_of(item.path));
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(folder.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  const std::string canonical = resolved.get();
  std::string path = (canonical == "/" ? "" : canonical) + "/" + std::string(leaf);
  auto held = hold_parent_folder(path);
  if (!held) return std::nullopt;
  return Origin{std::move(*held), std::move(path)};
}

// One item that arrived in the Trash while the approved item did not: put
// back under the approved name into the folder the approved path leads to
// now, when its name says it may be what Finder found at that path;
// described either way, by what is certain: where it is, or where it went.
std::string put_back_or_describe(int trash, const std::string& trash_path, const TrashEntry& entry,
                                 const TrashHandOver& hand_over) {
  const std::string went = trash_path + "/" + entry.name + " went to the Trash during the move and ";
  const std::string unknown_origin = went + "is still there; where it came from is not known";
  if (!may_be_finder_name_for(entry.name, hand_over.leaf)) return unknown_origin;
  const auto origin = origin_of(hand_over.item, hand_over.leaf);
  if (!origin) return unknown_origin;
  const auto back =
      rename_no_replace(trash, entry.name.c_str(), origin->held.folder.get(), origin->held.leaf.c_str());
  if (back) return went + "has been put back as " + origin->path;
  return went + "is still there: it could not be put back as " + origin->path + ": " +
         os_error_text(back.error());
}

// Everything that arrived in `trash` since `before`, each put back or
// described; empty when nothing did.
std::string something_else(const std::string& trash_path,
                           const std::expected<std::vector<TrashEntry>, int>& before,
                           const TrashHandOver& hand_over) {
  UniqueFd trash(::open(trash_path.c_str(), kOpenTrash));
  if (!trash && errno == ENOENT) return {};
  const std::expected<std::vector<TrashEntry>, int> after =
      trash ? entries_of(trash.get()) : std::unexpected(errno);
  if (!before || !after) {
    return "what else went to the Trash cannot be checked: " +
           os_error_text(before ? after.error() : before.error());
  }
  std::string out;
  for (const TrashEntry& entry : *after) {
    const bool arrived = std::none_of(before->begin(), before->end(), [&](const TrashEntry& old) {
      return old.device == entry.device && old.inode == entry.inode;
    });
    if (!arrived) continue;
    if (!out.empty()) out += "; ";
    out += put_back_or_describe(trash.get(), trash_path, entry, hand_over);
  }
  return out;
}

// Finder puts an item from the home folder's volume at the top level of
// ~/.Trash, under a name of its choosing; the item is known by its device
// and inode.  An empty name when it is not there.
TrashLanding find_in_user_trash(const std::string& trash, const ApprovedItem& item) {
  TrashLanding landing;
  landing.folder = UniqueFd(::open(trash.c_str(), kOpenTrash));
  if (!landing.folder) return landing;
  const auto entries = entries_of(landing.folder.get());
  if (!entries) return landing;
  for (const TrashEntry& entry : *entries) {
    if (entry.device == item.device && entry.inode == item.inode) {
      landing.name = entry.name;
      break;
    }
  }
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

    const std::string trash = std::string(hand_over.home) + "/.Trash";
    const auto before = trash_before(trash);
    // Finder resolves the path text on its own; the narrowest window this
    // route allows starts here.
    if (auto changed = path_changed(hand_over)) return std::unexpected(std::move(*changed));
    const auto run = run_captured("osascript", {"-e", finder_delete_command(item.path)});
    if (!run) return std::unexpected(trash_failure_unknown(run.error().text()));

    TrashLanding landing = find_in_user_trash(trash, item);
    if (landing.name.empty()) landing.something_else = something_else(trash, before, hand_over);
    if (run->status.success()) return landing;

    std::string description = "The AppleScript exited with error. stderr: " + lossy_text(run->err);
    if (!landing.name.empty()) {
      description += "; yet the approved item is in the Trash, as " + trash + "/" + landing.name;
    } else if (!landing.something_else.empty()) {
      description += "; " + landing.something_else;
    }
    if (run->status.exited) return std::unexpected(trash_failure_os(run->status.exit_code, description));
    return std::unexpected(trash_failure_unknown(description));
  }
};

}  // namespace

std::unique_ptr<TrashMover> make_finder_trash_mover() { return std::make_unique<FinderTrashMover>(); }

}  // namespace vardlune_lite
