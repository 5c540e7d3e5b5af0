// How many descriptors one scan may hold, and how it shares them.  The walk
// keeps at most kWalkDescriptors directories open, and briefly a spare or
// two; reading ahead holds what it is given; measuring gets the rest: each
// running `du` its folder and the two ends of its pipe, each queued folder
// one.  Threads that cannot have their share are not planned, so that under a
// low descriptor limit the scan measures on its own thread, as `--threads 1`
// does, instead of failing to open what the walk needs.
#pragma once

#include <atomic>
#include <cstddef>

namespace vardlune_lite {

// The walker's max_open during a scan.
inline constexpr std::size_t kWalkDescriptors = 10;
// Beside those: a reopen holds a parent and a child at once, and the walk
// holds the folder it is handing over to be measured.
inline constexpr std::size_t kWalkSpareDescriptors = 2;
// A running `du`: its folder and its output pipe (the write end closes once
// the tool runs).
inline constexpr std::size_t kDescriptorsPerMeasure = 3;
// Folders queued per measuring worker at most: enough that a project's
// node_modules, .git and build folders met in a row do not stop the walk.
inline constexpr std::size_t kQueuedPerWorker = 8;
// Readers of a cold tree share at most this many, and get none unless at
// least kMinPrefetchDescriptors are left over: a few readers with no room to
// keep folders open would read little ahead.
inline constexpr std::size_t kPrefetchDescriptors = 32;
inline constexpr std::size_t kMinPrefetchDescriptors = 12;

// Descriptors one scan may hold at once: the soft RLIMIT_NOFILE less the
// descriptors open when asked and a reserve for the rest of the process (its
// output, its other threads).  Asked once, when a scan starts.
std::size_t scan_descriptor_allowance();

struct DescriptorPlan {
  std::size_t walk = kWalkDescriptors;  // the walker's max_open
  std::size_t read_ahead = 0;           // 0: no reading ahead
  std::size_t measure_workers = 0;      // 0: measured on the walk's thread
  std::size_t measure_queue = 0;        // folders waiting for a worker
  std::size_t prefetch = 0;             // 0: a cold tree is read by the walk alone
};

// Shares `allowance` out: the walk's first, then `read_ahead` descriptors
// for reading ahead, then up to `workers` measuring threads, each with its
// running tool and at least one queued folder (kQueuedPerWorker at most).
// Either the read-ahead and at least one worker fit, or neither is planned.
// Readers of a cold tree get what is left, up to kPrefetchDescriptors.
DescriptorPlan plan_descriptors(std::size_t allowance, std::size_t workers, std::size_t read_ahead);

// A share of the plan drawn on by several threads at once (the readers of a
// cold tree): a descriptor is claimed before it is opened and given back
// once it is closed.  Past the share a claim fails, and what it was for is
// left to the walk.
class DescriptorShare {
 public:
  explicit DescriptorShare(std::size_t size) : size_(size) {}
  DescriptorShare(const DescriptorShare&) = delete;
  DescriptorShare& operator=(const DescriptorShare&) = delete;

  bool claim() {
    if (held_.fetch_add(1, std::memory_order_relaxed) < size_) return true;
    held_.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  void give_back() { held_.fetch_sub(1, std::memory_order_relaxed); }

 private:
  const std::size_t size_;
  std::atomic<std::size_t> held_{0};
};

}  // namespace vardlune_lite
