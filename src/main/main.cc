// Vardlune Lite: start-up and the end.  The order matters in one way: the
// shared state and the command handler are registered before the shell
// runs, so the page's first call already finds both.  Nothing is printed
// unless start-up fails, and then the process exits with status 101.
// However the application ends (its window closed, Quit, a signal), the
// shell comes back here, and what the page started ends before we do.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/os_error.h"
#include "bridge/dispatch.h"
#include "bridge/job_threads.h"
#include "commands/app_state.h"
#include "config/app_context.h"
#include "main/stack_thread.h"
#include "platform/process.h"
#include "shell/app_builder.h"

namespace vardlune_lite {
namespace {

constexpr int kStartupFailure = 101;
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// How long the jobs get to answer once their scans are cancelled and their
// children are gone; a move in progress finishes well within it.
constexpr std::chrono::seconds kJobsToEnd{2};

// Scans stop at their next entry; their du children (in process groups of
// their own, which no signal to ours reaches) are killed now, and no child
// starts after this.  The jobs are then given a moment to end, so that none
// is cut off in the middle of a move.
void end_running_work(AppState& state) {
  state.scan_cancel.cancel_all();
  kill_running_children();
  (void)wait_for_jobs(kJobsToEnd);
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kStartupFailure);
}

int run() {
  AppBuilder builder;
  const auto state = std::make_shared<AppState>();
  if (auto managed = builder.manage(state); !managed) fail(managed.error());
  builder.invoke_handler(dispatch_command);

  std::expected<AppContext, std::string> context = std::unexpected("the context was not built");
  const auto built = run_on_thread_with_stack(kContextStack, [&context] { context = build_app_context(); });
  if (!built) fail("unable to create thread with 8MiB stack: " + os_error_text(built.error()));
  if (!context) fail("the generated application context failed during creation: " + context.error());

  const auto ran = builder.run(std::move(*context));
  end_running_work(*state);
  if (!ran) fail("error while running Vardlune Lite: " + ran.error());
  return 0;
}

}  // namespace
}  // namespace vardlune_lite

// Command-line arguments are ignored.
int main() { return vardlune_lite::run(); }
