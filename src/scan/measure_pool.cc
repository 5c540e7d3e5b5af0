#include "scan/measure_pool.h"

#include "scan/measure.h"

namespace vardlune_lite {

namespace {

// Folders queued beyond the running ones, each holding a descriptor: enough
// that a project's node_modules, .git and build folders met in a row do not
// stop the walk, few enough to stay far below any descriptor limit.
constexpr std::size_t kQueuedPerWorker = 8;

}  // namespace

MeasurePool::MeasurePool(std::size_t workers, const std::atomic<bool>* stop)
    : stop_(stop), queue_limit_(std::max<std::size_t>(workers, 1) * kQueuedPerWorker) {
  const std::size_t count = std::max<std::size_t>(workers, 1);
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

MeasurePool::~MeasurePool() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void MeasurePool::submit(std::size_t id, UniqueFd dir) {
  {
    std::unique_lock lock(mutex_);
    room_or_done_.wait(lock, [&] { return queue_.size() < queue_limit_; });
    queue_.emplace_back(id, std::move(dir));
    ++in_flight_;
  }
  work_ready_.notify_one();
}

std::vector<MeasurePool::Result> MeasurePool::take_results() {
  const std::lock_guard lock(mutex_);
  ready_.store(0, std::memory_order_relaxed);
  return std::exchange(results_, {});
}

std::vector<MeasurePool::Result> MeasurePool::wait_all() {
  std::unique_lock lock(mutex_);
  room_or_done_.wait(lock, [&] { return in_flight_ == 0; });
  ready_.store(0, std::memory_order_relaxed);
  return std::exchange(results_, {});
}

void MeasurePool::work() {
  for (;;) {
    std::pair<std::size_t, UniqueFd> job;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    room_or_done_.notify_all();
    Result result{job.first, std::nullopt};
    if (stop_ == nullptr || !stop_->load(std::memory_order_relaxed)) {
      result.bytes = measure_directory_at(job.second.get(), stop_);
    }
    job.second.reset();
    {
      const std::lock_guard lock(mutex_);
      results_.push_back(result);
      --in_flight_;
      ready_.fetch_add(1, std::memory_order_release);
    }
    room_or_done_.notify_all();
  }
}

}  // namespace vardlune_lite
