/*
 * Passes the caller's function to a pthread through a void pointer and blocks until it has
 * finished.
 */
#include <pthread.h>

#include "main/stack_thread.h"

namespace vardlune_lite {
namespace {

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

std::expected<void, int> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(rc);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  // The thread receives the address of a parameter, which stays alive because the join below
  // precedes the return.
  if (rc == 0) rc = pthread_create(&thread, &attr, run_work, &work);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(rc);
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace vardlune_lite
