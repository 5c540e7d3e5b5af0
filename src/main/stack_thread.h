// A short-lived thread with a chosen stack size, for work that needs more
// stack than the platform's default for new threads.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>

namespace vardlune_lite {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// to finish.  Fails with the OS error number when the thread cannot be made.
std::expected<void, int> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace vardlune_lite
