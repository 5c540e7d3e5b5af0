#include "bridge/job_threads.h"

#include <fmt/format.h>

#include <atomic>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace vardlune_lite {
namespace {

std::atomic<std::uint64_t> next_job_id{1};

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
    std::thread([id, job = std::move(job), failed]() mutable {
      try {
        job();
      } catch (const std::exception& e) {
        report_failure(failed, id, e.what());
      } catch (...) {
        report_failure(failed, id, std::nullopt);
      }
    }).detach();
  } catch (const std::exception&) {
    // No thread (or no memory) for the job: it never ran.
    try {
      failed(fmt::format("task {} was cancelled", id));
    } catch (const std::exception&) {
    }
  }
}

}  // namespace vardlune_lite
