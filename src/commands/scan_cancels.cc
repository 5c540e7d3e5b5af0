#include "commands/scan_cancels.h"

#include <algorithm>

namespace vardlune_lite {

CancelFlag ScanCancels::start() {
  CancelFlag flag = make_cancel_flag();
  const std::lock_guard lock(mutex_);
  // Ended scans leave expired entries; dropping them here keeps the list as
  // short as the number of scans running.
  std::erase_if(flags_, [](const auto& entry) { return entry.expired(); });
  flags_.push_back(flag);
  return flag;
}

void ScanCancels::cancel_all() {
  const std::lock_guard lock(mutex_);
  for (const auto& entry : flags_) {
    if (const CancelFlag flag = entry.lock()) flag->store(true);
  }
}

}  // namespace vardlune_lite
