// The macOS route: Finder moves the item, driven through `osascript`.  Finder
// takes a path, not a folder descriptor, and resolves it itself some time
// after the last check, so it may act on something other than the item that
// was checked.  This mover checks the path once more right before the call
// and lists, through descriptors held since before the call, the Trash
// folder (names and inode numbers: only what arrived is looked at closer)
// and the item's held folder.  Afterwards the approved item is found
// in the Trash by its identity.  Anything else that arrived goes back only
// into the held folder, and only when its identity shows that it was there
// before the call; everything else stays in the Trash, where Finder recorded
// where it came from for its own Put Back, and the failure names it.  No
// path is resolved after the call to decide where anything goes.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/os_error.h"
#include "base/path_text.h"
#include "cleanup/folder_listing.h"
#include "cleanup/held_folder.h"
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

// Where Finder puts the item: ~/.Trash for an item on the home folder's
// volume, the volume's own .Trashes/<uid> for one on another volume.  `base`
// (the home folder or the volume's top folder) is held from before the call;
// the Trash folder below it is opened afresh, as Finder may create it.
struct TrashPlace {
  UniqueFd base;
  bool on_other_volume = false;
  std::string path;  // for messages only
};

std::expected<TrashPlace, int> trash_place(const TrashHandOver& hand_over) {
  const std::string home_text(hand_over.home);
  std::unique_ptr<char, decltype(&::free)> home(::realpath(home_text.c_str(), nullptr), &::free);
  if (!home) return std::unexpected(errno);
  const std::string user_trash =
      (std::string_view(home.get()) == "/" ? "" : std::string(home.get())) + "/.Trash";
  auto held_home = hold_parent_folder(user_trash);
  if (!held_home) return std::unexpected(held_home.error());
  struct stat home_st {};
  if (::fstat(held_home->folder.get(), &home_st) != 0) return std::unexpected(errno);
  if (home_st.st_dev == hand_over.item.device)
    return TrashPlace{std::move(held_home->folder), false, user_trash};

  auto top = volume_top(hand_over.parent);
  if (!top) return std::unexpected(top.error());
  const std::string& path = hand_over.item.path;
  const auto end = prefix_naming(top->get(), path);
  const std::string top_text = !end ? std::string("(the item's volume)") : path.substr(0, *end);
  return TrashPlace{std::move(*top), true, top_text + "/.Trashes/" + std::to_string(::getuid())};
}

std::expected<UniqueFd, int> open_trash(const TrashPlace& place) {
  if (!place.on_other_volume) {
    UniqueFd trash(::openat(place.base.get(), ".Trash", kOpenTrash));
    if (!trash) return std::unexpected(errno);
    return trash;
  }
  // .Trashes belongs to the system and may be searchable but not readable.
  UniqueFd trashes(::openat(place.base.get(), ".Trashes", kHeldFolderFlags));
  if (!trashes) return std::unexpected(errno);
  UniqueFd trash(::openat(trashes.get(), std::to_string(::getuid()).c_str(), kOpenTrash));
  if (!trash) return std::unexpected(errno);
  return trash;
}

// What the Trash holds before the call; a Trash not made yet holds nothing.
std::expected<FolderListing, int> trash_before(const std::expected<TrashPlace, int>& place) {
  if (!place) return std::unexpected(place.error());
  const auto trash = open_trash(*place);
  if (!trash) {
    if (trash.error() == ENOENT) return FolderListing{};
    return std::unexpected(trash.error());
  }
  return list_folder(trash->get(), Identities::FromListing);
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

// What the mover knew before the call.
struct BeforeTheCall {
  std::expected<TrashPlace, int> place;
  std::expected<FolderListing, int> trash;
  std::expected<FolderListing, int> held;  // the held folder
};

// One item that arrived in the Trash while the approved item did not: put
// back into the held folder under the name it had there when its identity
// was listed there before the call, else left where it is; told either way.
std::string put_back_or_describe(
    int trash, const std::string& trash_path, const ListedEntry& entry, const TrashHandOver& hand_over,
    const std::unordered_map<EntryIdentity, std::string, EntryIdentityHash>& held) {
  const std::string went = trash_path + "/" + entry.name + " went to the Trash during the move and ";
  const std::string folder(parent_path_of(hand_over.item.path));
  const auto was_held = held.find(entry.id);
  if (was_held == held.end()) return went + "is still there: it was not in " + folder + " before the move";
  // The held folder may have another name by now; only its own name for
  // the entry is certain.
  const std::string back_as = was_held->second + " in the folder it came from";
  const auto back = rename_no_replace(trash, entry.name.c_str(), hand_over.parent, was_held->second.c_str());
  if (back) return went + "has been put back as " + back_as;
  return went + "is still there: it could not be put back as " + back_as + ": " + os_error_text(back.error());
}

// Everything that arrived in `trash` since before the call, each put back or
// described; empty when nothing did.
std::string something_else(int trash, const std::string& trash_path, const BeforeTheCall& before,
                           const FolderListing& after, const TrashHandOver& hand_over) {
  if (!before.trash)
    return "what else went to the Trash cannot be checked: " + os_error_text(before.trash.error());
  const auto held = before.held ? names_by_identity(*before.held)
                                : std::unordered_map<EntryIdentity, std::string, EntryIdentityHash>{};
  std::string out;
  for (const ListedEntry* entry : arrivals(*before.trash, after)) {
    const auto id = identity_of(trash, entry->name);
    if (!id) continue;  // gone again
    if (!out.empty()) out += "; ";
    out += put_back_or_describe(trash, trash_path, ListedEntry{entry->name, *id}, hand_over, held);
  }
  return out;
}

// Where the approved item went, found by its identity among what arrived;
// with what else arrived when it is not there, or why the Trash could not be
// looked into.
TrashLanding landing_after(const BeforeTheCall& before, const TrashHandOver& hand_over) {
  TrashLanding landing;
  if (!before.place) {
    landing.unlisted = os_error_text(before.place.error());
    return landing;
  }
  auto trash = open_trash(*before.place);
  if (!trash) {
    if (trash.error() != ENOENT) landing.unlisted = os_error_text(trash.error());
    return landing;
  }
  const auto after = list_folder(trash->get(), Identities::FromListing);
  if (!after) {
    landing.unlisted = os_error_text(after.error());
    return landing;
  }
  const ApprovedItem& item = hand_over.item;
  const EntryIdentity approved{item.device, item.inode, item.type};
  // Without the listing from before, every entry counts as arrived, so an
  // old hard link of the item would pass for it; a Trash that could not be
  // listed then but can be now is too rare to judge otherwise.
  const FolderListing none;
  for (const ListedEntry* entry : arrivals(before.trash ? *before.trash : none, *after)) {
    if (identity_of(trash->get(), entry->name) == approved) {
      landing.name = entry->name;
      break;
    }
  }
  if (landing.name.empty())
    landing.something_else = something_else(trash->get(), before.place->path, before, *after, hand_over);
  landing.folder = std::move(*trash);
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

    BeforeTheCall before{trash_place(hand_over), std::unexpected(0), list_folder(hand_over.parent)};
    before.trash = trash_before(before.place);
    // Finder resolves the path text on its own; the narrowest window this
    // route allows starts here.
    if (auto changed = path_changed(hand_over)) return std::unexpected(std::move(*changed));
    const auto run = run_captured("osascript", {"-e", finder_delete_command(item.path)});
    if (!run) return std::unexpected(trash_failure_unknown(run.error().text()));

    TrashLanding landing = landing_after(before, hand_over);
    if (run->status.success()) return landing;

    std::string description = "The AppleScript exited with error. stderr: " + lossy_text(run->err);
    if (!landing.name.empty()) {
      description += "; yet the approved item is in the Trash, as " + before.place->path + "/" + landing.name;
    } else if (!landing.something_else.empty()) {
      description += "; " + landing.something_else;
    } else if (!landing.unlisted.empty()) {
      description += "; the Trash could not be listed to see what went there: " + landing.unlisted;
    }
    if (run->status.exited) return std::unexpected(trash_failure_os(run->status.exit_code, description));
    return std::unexpected(trash_failure_unknown(description));
  }
};

}  // namespace

std::unique_ptr<TrashMover> make_finder_trash_mover() { return std::make_unique<FinderTrashMover>(); }

}  // namespace vardlune_lite
