// What the racer tests share: a thread that races a move, the swap it
// makes, and how many attempts a run makes.
#pragma once

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace vardlune_lite::testing {

// The environment variable `name` when it holds a positive number, else
// `fallback`: longer runs by hand, short ones in CI.
int attempts_from_env(const char* name, int fallback);

// Exchanges the two paths at once (renameat2 RENAME_EXCHANGE), typically a
// folder and a link to elsewhere; false when the system refused.
bool exchange_paths(const std::string& a, const std::string& b);

// Spins up to `max_us` microseconds, a random share of it: yielding instead
// would hand the core away for a whole time slice.
void busy_pause(std::minstd_rand& random, int max_us);

// Waits until `path` exists or `done` is set; whether it exists.
bool wait_for_file(const std::string& path, const std::atomic<bool>& done);

// One racer thread for one attempt: `body` runs until it sees `done`.  The
// constructor returns once the thread runs; stop() (or the destructor) sets
// `done` and joins.
class Racer {
 public:
  explicit Racer(std::function<void(const std::atomic<bool>& done)> body);
  ~Racer();
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;
  void stop();

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace vardlune_lite::testing
