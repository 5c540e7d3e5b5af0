// Where the long commands' jobs run: not a pool but one new detached thread
// per job, with no bound on how many run at once.  That is deliberate: a
// scan may walk for minutes, and a move, a second scan or a cancel must
// never queue behind it.  Jobs are numbered from 1.  A job always runs to
// its end; nothing here stops it, but a program that is ending can wait
// for the jobs it has asked to stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace vardlune_lite {

// Runs `job` on a new thread.  When it does not complete, `failed` is called
// once (on that thread, or on the caller's when no thread could be started)
// with the description:
//   task {id} panicked with message "{message}"   (the job threw with a message)
//   task {id} panicked                            (it threw something else)
//   task {id} was cancelled                       (no thread could be started)
void submit_job(std::function<void()> job, std::function<void(std::string failure)> failed);

// Waits until no job runs (the failure calls included), `limit` at most;
// whether none does.  Callable from any thread but a job's.
bool wait_for_jobs(std::chrono::milliseconds limit);

// Calls `done` once with the job's value or the description above.
template <class R>
void run_job(std::function<R()> job, std::function<void(std::expected<R, std::string>)> done) {
  submit_job([job = std::move(job), done]() mutable { done(job()); },
             [done](std::string failure) { done(std::unexpected(std::move(failure))); });
}

}  // namespace vardlune_lite
