// macOS picks of the platform seams.
#include "cleanup/trash_mover.h"

namespace vardlune_lite {

// Finder keeps its own record for putting the item back, so it does the move.
std::unique_ptr<TrashMover> make_platform_trash_mover() { return make_finder_trash_mover(); }

}  // namespace vardlune_lite
