// Moving one approved item to the Trash: the platform seam of the cleanup.
// Two implementations:
//   trash_finder.cc  Finder through `osascript` (the macOS route; built everywhere);
//   trash_gio.cc     the freedesktop.org Trash through GIO (the Linux route; Linux only).
// make_platform_trash_mover() is defined in the platform file CMake picks.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "cleanup/trash_validation.h"

namespace vardlune_lite {

class TrashMover {
 public:
  virtual ~TrashMover() = default;
  // Moves the approved item.  The failure is the text stored in the
  // TrashResult's `error`, prefix included.  Never deletes anything.
  virtual std::expected<void, std::string> move_to_trash(const ApprovedItem& item) = 0;
};

std::unique_ptr<TrashMover> make_finder_trash_mover();
std::unique_ptr<TrashMover> make_gio_trash_mover();
std::unique_ptr<TrashMover> make_platform_trash_mover();

}  // namespace vardlune_lite
