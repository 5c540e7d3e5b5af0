/*
 * Helpers for tests that race a second thread against the code under test. Racer owns that thread
 * and its stop flag; its body receives the flag and has to watch it, since stop() joins and would
 * otherwise block.
 */
#include "support/racer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace vardlune_lite::testing {

int attempts_from_env(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

bool exchange_paths(const std::string& a, const std::string& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

void busy_pause(std::minstd_rand& random, int max_us) {
  // max_us is a divisor here, so it must be above zero; 50 gives a pause of 0 to 49 microseconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % max_us);
  while (std::chrono::steady_clock::now() < until) {
  }
}

bool wait_for_file(const std::string& path, const std::atomic<bool>& done) {
  while (::access(path.c_str(), F_OK) != 0 && !done.load())
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  // Looks once more, so a file that appeared just as done was set still counts.
  return ::access(path.c_str(), F_OK) == 0;
}

Racer::Racer(std::function<void(const std::atomic<bool>& done)> body) {
  std::atomic<bool> ready{false};
  thread_ = std::thread([this, &ready, body = std::move(body)] {
    ready.store(true);
    body(done_);
  });
  while (!ready.load()) std::this_thread::yield();
}

Racer::~Racer() { stop(); }

void Racer::stop() {
  done_.store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace vardlune_lite::testing
