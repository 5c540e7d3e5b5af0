// Linux picks of the platform seams.
#include "cleanup/trash_mover.h"

namespace vardlune_lite {

// Linux has no Finder; the desktop's freedesktop.org Trash is the same idea.
std::unique_ptr<TrashMover> make_platform_trash_mover() { return make_freedesktop_trash_mover(); }

}  // namespace vardlune_lite
