#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/worker_thread.h"

namespace vardlune_lite {
namespace {

void* run_work(void* arg) {
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
  (*work)();
  return nullptr;
}

// The thread sanitizer does not take a stack of the caller's making (its
// threads then fail to start), and its instrumented frames are larger: in
// that build the library makes the stack, of a size that fits them.
#if defined(__SANITIZE_THREAD__)
constexpr bool kOwnStacks = false;
#else
constexpr bool kOwnStacks = true;
#endif
constexpr std::size_t kLibraryStackBytes = 1024 * 1024;

}  // namespace

WorkerThread::WorkerThread(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  if constexpr (!kOwnStacks) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) {
      rc = pthread_attr_setstacksize(&attr, kLibraryStackBytes);
      if (rc == 0) rc = pthread_create(&handle_, &attr, run_work, owned.get());
      pthread_attr_destroy(&attr);
    }
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "pthread_create");
    owned.release();
    started_ = true;
    return;
  }
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = kWorkerStackBytes + page;
  void* stack = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
  pthread_attr_t attr;
  int rc = ::mprotect(stack, page, PROT_NONE) == 0 ? 0 : errno;  // the guard: an overflow faults
  if (rc == 0) rc = pthread_attr_init(&attr);
  if (rc == 0) {
    rc = pthread_attr_setstack(&attr, static_cast<char*>(stack) + page, kWorkerStackBytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, run_work, owned.get());
    pthread_attr_destroy(&attr);
    handle_ = thread;
  }
  if (rc != 0) {
    ::munmap(stack, size);
    throw std::system_error(rc, std::generic_category(), "pthread_create");
  }
  owned.release();  // the thread's now
  stack_ = stack;
  stack_size_ = size;
  started_ = true;
}

WorkerThread::~WorkerThread() { join(); }

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : handle_(other.handle_),
      stack_(std::exchange(other.stack_, nullptr)),
      stack_size_(std::exchange(other.stack_size_, 0)),
      started_(std::exchange(other.started_, false)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    join();
    handle_ = other.handle_;
    stack_ = std::exchange(other.stack_, nullptr);
    stack_size_ = std::exchange(other.stack_size_, 0);
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

// The stack is the caller's to give back: the library does not keep one it
// did not make.
void WorkerThread::join() {
  if (!started_) return;
  pthread_join(handle_, nullptr);
  if (stack_ != nullptr) ::munmap(stack_, stack_size_);
  stack_ = nullptr;
  started_ = false;
}

}  // namespace vardlune_lite
