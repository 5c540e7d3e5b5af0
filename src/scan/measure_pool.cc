/*
 * Worker threads take folders from a bounded queue, measure each outside the lock and append a
 * result for the caller to collect. One mutex guards the queue, the results and the in-flight
 * count, which rises in submit() and falls only as the result is stored, so a folder between the
 * two still counts as busy. Submitting needs at least one started worker, since nothing else
 * empties the queue.
 */
#include "scan/measure_pool.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "scan/measure.h"

namespace vardlune_lite {

MeasurePool::MeasurePool(std::size_t workers, std::size_t queue_limit, const std::atomic<bool>* stop)
    : stop_(stop), queue_limit_(std::max<std::size_t>(queue_limit, 1)) {
  // A thread the system refuses (a process limit, no memory for its stack)
  // leaves the pool with those that started; the caller measures by itself
  // when none did.
  try {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::exception&) {
  }
}

MeasurePool::~MeasurePool() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void MeasurePool::submit(std::size_t id, UniqueFd dir) {
  {
    std::unique_lock lock(mutex_);
    room_or_done_.wait(lock, [&] { return queue_.size() < queue_limit_; });
    // With 2 results waiting and 3 folders in flight this makes room for 6. It precedes the
    // queueing, so a failed allocation leaves the counts unchanged.
    results_.reserve(results_.size() + in_flight_ + 1);
    queue_.emplace_back(id, std::move(dir));
    ++in_flight_;
  }
  work_ready_.notify_one();
}

bool MeasurePool::busy() {
  const std::lock_guard lock(mutex_);
  return in_flight_ != 0;
}

std::vector<MeasurePool::Result> MeasurePool::take_results() {
  const std::lock_guard lock(mutex_);
  return take_locked();
}

// The results so far, leaving results_ its room for those still to come.
std::vector<MeasurePool::Result> MeasurePool::take_locked() {
  std::vector<Result> taken;
  taken.reserve(results_.size());
  // Moved one by one, because moving the whole vector would take its capacity along.
  for (Result& result : results_) taken.push_back(std::move(result));
  results_.clear();
  ready_.store(0, std::memory_order_relaxed);
  return taken;
}

std::vector<MeasurePool::Result> MeasurePool::wait_any() {
  std::unique_lock lock(mutex_);
  room_or_done_.wait(lock, [&] { return !results_.empty() || in_flight_ == 0; });
  return take_locked();
}

std::vector<MeasurePool::Result> MeasurePool::wait_all() {
  std::unique_lock lock(mutex_);
  room_or_done_.wait(lock, [&] { return in_flight_ == 0; });
  return take_locked();
}

void MeasurePool::work() {
  for (;;) {
    std::pair<std::size_t, UniqueFd> job;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      // Woken with an empty queue means closing, as the destructor clears it.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Submitters and result waiters share this condition, so waking just one could pick a thread
    // that cannot proceed.
    room_or_done_.notify_all();
    measure(job.first, std::move(job.second));
  }
}

void MeasurePool::measure(std::size_t id, UniqueFd dir) {
  Result result{id, std::nullopt, UniqueFd(), 0};
  if (stop_ == nullptr || !stop_->load(std::memory_order_relaxed)) {
    try {
      const auto measured = measure_directory_or_launch_error(dir.get(), stop_);
      if (measured) {
        result.bytes = *measured;
      } else if (is_resource_shortage(measured.error())) {
        result.shortage = measured.error();
      }
    } catch (const std::exception&) {
      result.shortage = ENOMEM;
    }
  }
  if (result.shortage != 0) {
    result.handed_back = std::move(dir);
  } else {
    // Closed before the result is published, so the descriptor is already free when the caller
    // sees it.
    dir.reset();
  }
  {
    const std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
    --in_flight_;
    // Pairs with the acquire load in has_results().
    ready_.fetch_add(1, std::memory_order_release);
  }
  room_or_done_.notify_all();
}

}  // namespace vardlune_lite
