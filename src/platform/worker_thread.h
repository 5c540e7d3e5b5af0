// A joinable thread with a small stack, for the scan's helper threads.
//
// A thread made the default way reserves the stack the process limit names
// (8 MiB on most systems) in address space, and the C library keeps a
// finished thread's stack for the next one; under an address-space limit a
// handful of them take what the walk itself needs, also after they ended.
// The scan's helpers (the measuring workers, the read-ahead worker, the
// readers of a cold tree) run flat loops and system calls with their
// buffers on the heap, so a small stack serves them, and it is given back
// to the system when the thread is joined.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace vardlune_lite {

inline constexpr std::size_t kWorkerStackBytes = 128 * 1024;

class WorkerThread {
 public:
  WorkerThread() = default;
  // Starts `work` on a new thread.  Throws std::system_error when the
  // system refuses the thread, as std::thread does.
  explicit WorkerThread(std::function<void()> work);
  ~WorkerThread();  // joins a thread not joined yet
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  bool joinable() const { return started_; }
  void join();

 private:
  pthread_t handle_{};     // where started_
  void* stack_ = nullptr;  // the mapping that holds the stack, its lowest page a guard
  std::size_t stack_size_ = 0;
  bool started_ = false;
};

}  // namespace vardlune_lite
