// Vardlune Lite: start-up.  The order matters in one way: the shared state
// and the command handler are registered before the shell runs, so the
// page's first call already finds both.  Nothing is printed unless start-up
// fails, and then the process exits with status 101.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/os_error.h"
#include "bridge/dispatch.h"
#include "commands/app_state.h"
#include "config/app_context.h"
#include "main/stack_thread.h"
#include "shell/app_builder.h"

namespace vardlune_lite {
namespace {

constexpr int kStartupFailure = 101;
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kStartupFailure);
}

int run() {
  AppBuilder builder;
  if (auto managed = builder.manage(std::make_shared<AppState>()); !managed) fail(managed.error());
  builder.invoke_handler(dispatch_command);

  std::expected<AppContext, std::string> context = std::unexpected("the context was not built");
  const auto built = run_on_thread_with_stack(kContextStack, [&context] { context = build_app_context(); });
  if (!built) fail("unable to create thread with 8MiB stack: " + os_error_text(built.error()));
  if (!context) fail("the generated application context failed during creation: " + context.error());

  if (auto ran = builder.run(std::move(*context)); !ran)
    fail("error while running Vardlune Lite: " + ran.error());
  return 0;
}

}  // namespace
}  // namespace vardlune_lite

// Command-line arguments are ignored.
int main() { return vardlune_lite::run(); }
