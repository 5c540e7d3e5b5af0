// Moving one approved item to the Trash: the platform seam of the cleanup.
//
// The move job (move_to_trash.cc) owns the sequence: it holds the item's
// folder open, checks the item through it, hands it to a mover, then checks
// that the approved item, and nothing else, is in the Trash, putting back
// whatever a mover moved when that check fails.  A mover only moves.
//
// Implementations, beside this header:
//   trash_mover_freedesktop.cc  the freedesktop.org Trash on held descriptors (Linux);
//   trash_mover_finder.cc       Finder through `osascript` (the macOS route).
// make_platform_trash_mover() is defined in the platform file CMake picks.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "cleanup/trash_validation.h"

namespace vardlune_lite {

// What a mover is given.  `parent` has been held open since the item was
// checked through it; `leaf` is the item's name there.  `item.path` is the
// approved path, for records and for tools that only take a path.
struct TrashHandOver {
  const ApprovedItem& item;
  int parent;
  std::string_view leaf;
  std::string_view home;  // the home folder the request was judged against
};

// Where a mover put the item.  The job checks `folder`/`name` for the
// approved identity and, if the check fails, renames that entry back into the
// held folder and removes the record.
struct TrashLanding {
  UniqueFd folder;          // the Trash folder that now holds the item
  std::string name;         // its name there; empty when it cannot be found
  UniqueFd record_folder;   // the folder of the put-back record, if the mover wrote one
  std::string record_name;  // empty when the mover wrote none
  // When the item is not where it should be: what else the mover found gone
  // to the Trash and what it did about it, for the failure text; empty when
  // nothing else went there.
  std::string something_else;
  // Set when the mover could not look into the Trash (a privacy-protected
  // folder, say), so `name` is empty: why, as the system's error text.  The
  // job then judges by the held folder alone and says what it could not see.
  std::string unlisted;
};

class TrashMover {
 public:
  virtual ~TrashMover() = default;
  // Moves the item and says where it went.  The failure is the text stored
  // in the TrashResult's `error`, prefix included.  Never deletes anything.
  // May be called from several threads at once.
  virtual std::expected<TrashLanding, std::string> move_to_trash(const TrashHandOver& hand_over) = 0;
};

std::unique_ptr<TrashMover> make_finder_trash_mover();
std::unique_ptr<TrashMover> make_freedesktop_trash_mover();
std::unique_ptr<TrashMover> make_platform_trash_mover();

}  // namespace vardlune_lite
