// Measuring folders while the walk goes on: a few worker threads, each
// running one `du` at a time in a folder the walk handed over as an open
// descriptor.  The walk queues a folder and moves on; results come back
// tagged with the caller's id, in whatever order the tools finish, so the
// caller decides where each one counts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/unique_fd.h"

namespace vardlune_lite {

class MeasurePool {
 public:
  struct Result {
    std::size_t id = 0;
    std::optional<std::uint64_t> bytes;  // nothing: could not measure
  };

  // At most `workers` tools run at once.  When `stop` becomes true, running
  // tools are ended (and reaped) and queued folders fail without a tool.
  MeasurePool(std::size_t workers, const std::atomic<bool>* stop);
  ~MeasurePool();  // waits for the workers; results not taken are dropped
  MeasurePool(const MeasurePool&) = delete;
  MeasurePool& operator=(const MeasurePool&) = delete;

  // Queues `dir` for measuring.  Waits while a few folders per worker are
  // already queued, so descriptors held here stay few.
  void submit(std::size_t id, UniqueFd dir);

  // True when a result is waiting; one atomic load.
  bool has_results() const { return ready_.load(std::memory_order_acquire) != 0; }

  // The results finished so far, without waiting.
  std::vector<Result> take_results();

  // Waits until every queued folder has a result and returns those not yet taken.
  std::vector<Result> wait_all();

 private:
  void work();

  const std::atomic<bool>* const stop_;
  std::mutex mutex_;
  std::condition_variable work_ready_;  // queue not empty, or closing
  std::condition_variable room_or_done_;  // queue has room, or a result came
  std::deque<std::pair<std::size_t, UniqueFd>> queue_;
  std::vector<Result> results_;
  std::size_t in_flight_ = 0;  // queued or running
  std::size_t queue_limit_;
  bool closing_ = false;
  std::atomic<std::size_t> ready_{0};
  std::vector<std::thread> threads_;
};

}  // namespace vardlune_lite
