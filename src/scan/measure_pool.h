// Measuring folders while the walk goes on: a few worker threads, each
// running one `du` at a time in a folder the walk handed over as an open
// descriptor.  The walk queues a folder and moves on; results come back
// tagged with the caller's id, in whatever order the tools finish, so the
// caller decides where each one counts.  A worker that cannot measure for
// want of a resource the process shares (descriptors, processes, memory)
// hands the folder back instead of failing it, for the walk to measure once
// it has some to spare.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "base/unique_fd.h"
#include "platform/worker_thread.h"

namespace vardlune_lite {

class MeasurePool {
 public:
  struct Result {
    std::size_t id = 0;
    std::optional<std::uint64_t> bytes;  // nothing: could not measure
    // Not measured here: the folder, handed back, and why (an errno value).
    UniqueFd handed_back;
    int shortage = 0;
  };

  // Starts up to `workers` threads, each running one tool at a time; a
  // thread that cannot be started is done without (workers() tells how many
  // run).  At most `queue_limit` folders wait for a worker.  When `stop`
  // becomes true, running tools are ended (and reaped) and queued folders
  // fail without a tool.
  MeasurePool(std::size_t workers, std::size_t queue_limit, const std::atomic<bool>* stop);
  ~MeasurePool();  // waits for the running tools; queued folders and results not taken are dropped
  MeasurePool(const MeasurePool&) = delete;
  MeasurePool& operator=(const MeasurePool&) = delete;

  std::size_t workers() const { return threads_.size(); }

  // Queues `dir` for measuring.  Waits while the queue is full, so
  // descriptors held here stay few.
  void submit(std::size_t id, UniqueFd dir);

  // True when a result is waiting; one atomic load.
  bool has_results() const { return ready_.load(std::memory_order_acquire) != 0; }

  // Whether a folder is queued or being measured.
  bool busy();

  // The results finished so far, without waiting.
  std::vector<Result> take_results();

  // Waits for at least one result unless nothing is queued or running, and
  // returns those not yet taken.
  std::vector<Result> wait_any();

  // Waits until every queued folder has a result and returns those not yet taken.
  std::vector<Result> wait_all();

 private:
  void work();
  void measure(std::size_t id, UniqueFd dir);
  std::vector<Result> take_locked();

  // Constant after construction.
  const std::atomic<bool>* const stop_;
  const std::size_t queue_limit_;

  std::mutex mutex_;
  std::condition_variable work_ready_;                  // queue not empty, or closing
  std::condition_variable room_or_done_;                // queue has room, or a result came
  std::deque<std::pair<std::size_t, UniqueFd>> queue_;  // Guarded by mutex_
  // Room for every folder in flight is reserved when it is queued, so a
  // worker never allocates to give its result back.
  std::vector<Result> results_;  // Guarded by mutex_
  std::size_t in_flight_ = 0;    // Guarded by mutex_: queued or running
  bool closing_ = false;         // Guarded by mutex_
  // results_.size(), written under mutex_, read without it.
  std::atomic<std::size_t> ready_{0};
  // Started in the constructor, joined in the destructor; the caller's
  // thread alone touches the vector.
  std::vector<WorkerThread> threads_;
};

}  // namespace vardlune_lite
