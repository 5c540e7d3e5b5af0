// The blocking worker pool of the long commands: one thread per job, jobs
// numbered from 1.  A job always runs to its end; nothing here stops it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace vardlune_lite {

// Runs `job` on a new thread and calls `done` once, on that thread, with the
// job's value or with the pool's description of why the job did not complete:
//   task {id} panicked with message "{message}"   (the job threw with a message)
//   task {id} panicked                            (it threw something else)
//   task {id} was cancelled                       (the pool could not run it)
void submit_job(std::function<void()> job, std::function<void(std::string failure)> failed);

template <class R>
void run_job(std::function<R()> job, std::function<void(std::expected<R, std::string>)> done) {
  submit_job([job = std::move(job), done]() mutable { done(job()); },
             [done](std::string failure) { done(std::unexpected(std::move(failure))); });
}

}  // namespace vardlune_lite
