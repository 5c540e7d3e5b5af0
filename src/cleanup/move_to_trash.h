// The command move_paths_to_trash: its checks, its job and its records.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/trash_mover.h"

namespace vardlune_lite {

// The most items one request may name; the page's copy is pinned to this by
// a parity test.
inline constexpr std::size_t kMaxTrashPaths = 3;

struct TrashResult {
  std::string path;                  // exactly as the page sent it
  std::optional<std::string> error;  // absent when moved
  // When moved: what could not be verified about it (the Trash could not be
  // looked into, say); absent when everything was.
  std::optional<std::string> note;
  bool ok() const { return !error.has_value(); }
};

// JSON array of {"path","ok","error"} objects, `error` null when moved; a
// result with a note carries it as a fourth key, "note".
std::string to_json(const std::vector<TrashResult>& results);

// The command's own checks, before any path is looked at: the token, then
// the count.  Returns the failure message, or nothing when the call may go on.
std::optional<std::string> check_trash_request(std::string_view confirmation, std::size_t path_count);

// A move that succeeded, with what could not be verified about it.
struct TrashMoved {
  std::optional<std::string> note;
};

// One approved item, end to end: holds its folder, checks the item through
// it, hands it to `mover`, then confirms that the approved item (same device,
// inode and type) is in the Trash.  When the confirmation fails, whatever the
// mover moved is put back, and the failure says what else went to the Trash
// and where it is now; success means the approved item is in the Trash, or,
// when the mover could not look into the Trash, that the tool reported
// success and the item is in its folder under no name, which the note says.
// The failure is the text for the TrashResult's `error`.
std::expected<TrashMoved, std::string> move_approved_item(std::string_view home, const ApprovedItem& item,
                                                          TrashMover& mover);

// The job: one result per path, in request order, or a message for the whole
// call ("could not find home directory").
std::expected<std::vector<TrashResult>, std::string> move_paths_job(const std::vector<std::string>& paths,
                                                                    TrashMover& mover);

// The same with the home folder already looked up (nothing: no home folder).
// Runs on the calling thread and shares nothing with other calls but `mover`.
std::expected<std::vector<TrashResult>, std::string> move_paths_job(const std::optional<std::string>& home,
                                                                    const std::vector<std::string>& paths,
                                                                    TrashMover& mover);

}  // namespace vardlune_lite
