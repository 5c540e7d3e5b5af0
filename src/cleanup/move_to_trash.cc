#include "cleanup/move_to_trash.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/locations.h"
#include "base/os_error.h"
#include "cleanup/folder_listing.h"
#include "cleanup/held_folder.h"
#include "cleanup/trash_failure.h"
#include "config/confirmation_token.h"
#include "platform/trash_folder_ops.h"

namespace vardlune_lite {
namespace {

constexpr std::string_view kPathChanged = "path changed during the move: ";

// Why the move cannot be confirmed, or nothing when the approved item (its
// device, inode and type) is in the Trash where the mover says.  Besides a
// mover's fault, this catches what the held folder cannot prevent: the
// item's name swapped inside that folder, or a tool that acted on the path
// string after a folder on the way changed.  A new name of the held folder
// alone changes nothing: the item left that folder for the Trash.  Nor does
// a name made for the same file in its folder meanwhile (a hard link): the
// approved name did go to the Trash.
std::optional<std::string> unconfirmed(const ApprovedItem& item, const HeldParent& parent,
                                       const TrashLanding& landing) {
  struct stat st {};
  if (!landing.name.empty() && landing.folder &&
      ::fstatat(landing.folder.get(), landing.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      is_same_item(item, st)) {
    return std::nullopt;
  }
  if (::fstatat(parent.folder.get(), parent.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (is_same_item(item, st)) return "the move reported success but the item is still in place";
  } else if (const int error = errno; error != ENOENT) {
    return "the move reported success but its outcome cannot be confirmed: " + os_error_text(error);
  }
  return std::string(kPathChanged) + "the approved item is not in the Trash";
}

// The verdict when the mover could not look into the Trash: the tool's
// success and the item gone from its held folder under every name are all
// there is to go on.  A failure to list is never taken for a changed path.
std::expected<TrashMoved, std::string> judged_without_the_trash(const ApprovedItem& item,
                                                                const HeldParent& parent,
                                                                const TrashLanding& landing) {
  const std::string unlisted = "the Trash could not be listed: " + landing.unlisted;
  const EntryIdentity approved{item.device, item.inode, item.type};
  const auto held = list_folder(parent.folder.get());
  std::string unseen;
  if (held) {
    for (const ListedEntry& entry : *held) {
      if (entry.id == approved)
        return std::unexpected(
            trash_failure_unknown("the move reported success but the item is still in its folder, as " +
                                  entry.name + "; " + unlisted));
    }
  } else {
    struct stat st {};
    if (::fstatat(parent.folder.get(), parent.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        is_same_item(item, st))
      return std::unexpected(
          trash_failure_unknown("the move reported success but the item is still in place; " + unlisted));
    unseen = "; its folder could not be listed either, so only its own name was checked: " +
             os_error_text(held.error());
  }
  return TrashMoved{"the tool reported success and the item has left its folder; " + unlisted +
                    ", so it was not seen there" + unseen};
}
// Puts back whatever the mover moved, so that a failed move leaves the disk
// as it was; the record goes only when its item is back, so nothing is ever
// left in the Trash without the way back.
std::string put_back(const HeldParent& parent, const TrashLanding& landing, std::string reason) {
  if (landing.name.empty() || !landing.folder) return reason;
  if (const auto back = rename_no_replace(landing.folder.get(), landing.name.c_str(), parent.folder.get(),
                                          parent.leaf.c_str());
      !back) {
    return reason + "; what was moved stays in the Trash: " + os_error_text(back.error());
  }
  if (landing.record_folder && !landing.record_name.empty()) {
    ::unlinkat(landing.record_folder.get(), landing.record_name.c_str(), 0);
  }
  return reason + "; what was moved has been put back";
}

}  // namespace

std::string to_json(const std::vector<TrashResult>& results) {
  // ordered_json keeps the keys in the order the page expects: path, ok, error.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const TrashResult& result : results) {
    nlohmann::ordered_json entry;
    entry["path"] = result.path;
    entry["ok"] = result.ok();
    entry["error"] = result.error ? nlohmann::ordered_json(*result.error) : nlohmann::ordered_json(nullptr);
    if (result.note) entry["note"] = *result.note;
    array.push_back(std::move(entry));
  }
  // A path from outside the page need not be UTF-8; replace rather than throw.
  return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> check_trash_request(std::string_view confirmation, std::size_t path_count) {
  if (!confirmation_token_matches(confirmation)) return "confirmation token is required";
  if (path_count < 1 || path_count > kMaxTrashPaths) return "trash request must contain 1-3 paths";
  return std::nullopt;
}

std::expected<TrashMoved, std::string> move_approved_item(std::string_view home, const ApprovedItem& item,
                                                          TrashMover& mover) {
  auto parent = recheck_approved_item(item);
  if (!parent) return std::unexpected(std::move(parent.error()));
  auto landing = mover.move_to_trash(TrashHandOver{item, parent->folder.get(), parent->leaf, home});
  if (!landing) return std::unexpected(std::move(landing.error()));
  if (!landing->unlisted.empty()) return judged_without_the_trash(item, *parent, *landing);
  if (auto reason = unconfirmed(item, *parent, *landing)) {
    std::string text = put_back(*parent, *landing, std::move(*reason));
    if (!landing->something_else.empty()) text += "; " + landing->something_else;
    return std::unexpected(trash_failure_unknown(text));
  }
  return TrashMoved{};
}

std::expected<std::vector<TrashResult>, std::string> move_paths_job(const std::optional<std::string>& home,
                                                                    const std::vector<std::string>& paths,
                                                                    TrashMover& mover) {
  if (!home) return std::unexpected(std::string("could not find home directory"));
  std::vector<TrashResult> results;
  results.reserve(paths.size());
  // One path at a time, each judged afresh: a path named twice finds its
  // item gone the second time and fails on its own.
  for (const std::string& path : paths) {
    TrashResult result{path, std::nullopt, std::nullopt};
    const auto item = approve_trash_path(*home, path);
    if (!item) {
      result.error = item.error();
    } else if (auto moved = move_approved_item(*home, *item, mover); !moved) {
      result.error = std::move(moved.error());
    } else {
      result.note = std::move(moved->note);
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::expected<std::vector<TrashResult>, std::string> move_paths_job(const std::vector<std::string>& paths,
                                                                    TrashMover& mover) {
  return move_paths_job(find_home(), paths, mover);
}

}  // namespace vardlune_lite
