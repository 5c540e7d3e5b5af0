#include "bridge/job_threads.h"

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace vardlune_lite {
namespace {

std::atomic<std::uint64_t> next_job_id{1};

// The jobs that have not ended, for wait_for_jobs.
struct RunningJobs {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t count = 0;  // guarded by mutex
};

RunningJobs& running_jobs() {
  // Never destroyed: a job may end after main has returned.
  static auto* jobs = new RunningJobs;
  return *jobs;
}

// Counts one job from before its thread starts until it has answered.
class JobCount {
 public:
  JobCount() {
    const std::lock_guard lock(running_jobs().mutex);
    ++running_jobs().count;
  }
  ~JobCount() {
    RunningJobs& jobs = running_jobs();
    const std::lock_guard lock(jobs.mutex);
    if (--jobs.count == 0) jobs.ended.notify_all();
  }
  JobCount(const JobCount&) = delete;
  JobCount& operator=(const JobCount&) = delete;
};

std::string quoted(std::string_view message) {
  // The message may carry any bytes; the JSON string form escapes quotes,
  // backslashes and control characters and keeps the text on one line.
  return nlohmann::json(std::string(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Tells `failed` how the job ended.  Short of memory even for the message,
// the job's own text is left out; the call is answered either way.
void report_failure(const std::function<void(std::string)>& failed, std::uint64_t id,
                    std::optional<std::string_view> message) {
  try {
    failed(message ? fmt::format("task {} panicked with message {}", id, quoted(*message))
                   : fmt::format("task {} panicked", id));
    return;
  } catch (const std::exception&) {
  }
  try {
    failed(fmt::format("task {} panicked", id));
  } catch (const std::exception&) {
  }
}

}  // namespace

void submit_job(std::function<void()> job, std::function<void(std::string failure)> failed) {
  const std::uint64_t id = next_job_id.fetch_add(1, std::memory_order_relaxed);
  try {
    auto counted = std::make_shared<JobCount>();
    std::thread([id, job = std::move(job), failed, counted = std::move(counted)]() mutable {
      try {
        job();
      } catch (const std::exception& e) {
        report_failure(failed, id, e.what());
      } catch (...) {
        report_failure(failed, id, std::nullopt);
      }
      // The job's captures (its reply among them) go before it counts as ended.
      job = nullptr;
      failed = nullptr;
      counted.reset();
    }).detach();
  } catch (const std::exception&) {
    // No thread (or no memory) for the job: it never ran.
    try {
      failed(fmt::format("task {} was cancelled", id));
    } catch (const std::exception&) {
    }
  }
}

bool wait_for_jobs(std::chrono::milliseconds limit) {
  RunningJobs& jobs = running_jobs();
  std::unique_lock lock(jobs.mutex);
  return jobs.ended.wait_for(lock, limit, [&] { return jobs.count == 0; });
}

}  // namespace vardlune_lite
