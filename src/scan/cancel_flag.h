// The one mutable datum that threads share: a scan's cancel flag.  Written
// with plain atomic stores (cancel_scan sets it, a new scan clears it), read
// with plain atomic loads by running scans.  Each holder keeps its own
// reference, so the flag outlives whichever of them ends first.
#pragma once

#include <atomic>
#include <memory>

namespace vardlune_lite {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag make_cancel_flag() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace vardlune_lite
