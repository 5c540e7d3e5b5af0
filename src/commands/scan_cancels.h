// The cancel flags of the running scans.  Each scan has a flag of its own,
// listed here from the moment the scan command starts it: a cancel reaches
// every scan started before it, and a scan started a moment after a cancel
// neither withdraws it from the others nor sees it itself.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "scan/cancel_flag.h"

namespace vardlune_lite {

// Callable from any thread.
class ScanCancels {
 public:
  // A clear flag for a new scan; it stays listed while anyone holds it.
  CancelFlag start();

  // Sets the flag of every scan listed.  Scans that end before they see it
  // simply end; nothing is kept for scans started later.
  void cancel_all();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<std::atomic<bool>>> flags_;  // guarded by mutex_
};

}  // namespace vardlune_lite
