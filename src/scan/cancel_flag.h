// A scan's cancel flag: the one datum a scan shares with the threads that
// start and cancel it.  Created clear for each scan, set with a plain atomic
// store (by cancel_scan, by the application as it quits, by Ctrl-C in the
// command-line tool), read with plain atomic loads by the running scan and
// its workers.  Each holder keeps its own reference, so the flag outlives
// whichever of them ends first.  (Within a scan, the walk also shares its
// read-ahead batches and the measuring pool's queue with their workers; each
// of those states what guards it.)
#pragma once

#include <atomic>
#include <memory>

namespace vardlune_lite {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag make_cancel_flag() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace vardlune_lite
