#include "bridge/job_threads.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vardlune_lite {
namespace {

std::atomic<std::uint64_t> next_job_id{1};

std::string quoted(std::string_view message) {
  // The message may carry any bytes; the JSON string form escapes quotes,
  // backslashes and control characters and keeps the text on one line.
  return nlohmann::json(std::string(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void submit_job(std::function<void()> job, std::function<void(std::string failure)> failed) {
  const std::uint64_t id = next_job_id.fetch_add(1, std::memory_order_relaxed);
  try {
    std::thread([id, job = std::move(job), failed]() mutable {
      try {
        job();
      } catch (const std::exception& e) {
        failed(fmt::format("task {} panicked with message {}", id, quoted(e.what())));
      } catch (...) {
        failed(fmt::format("task {} panicked", id));
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread for the job: it never ran.
    failed(fmt::format("task {} was cancelled", id));
  }
}

}  // namespace vardlune_lite
