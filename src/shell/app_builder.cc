#include "shell/app_builder.h"

#include "commands/app_state.h"
#include "shell/platform.h"

namespace vardlune_lite {
namespace {

// Progress from worker threads reaches the page through the main loop; the
// core outlives every posted task because the loop runs inside run().
std::shared_ptr<ProgressEvents> progress_events(ShellCore& core) {
  auto events = std::make_shared<ProgressEvents>();
  events->emit = [&core](std::string_view event, std::string payload_json) {
    post_to_main_thread([&core, event = std::string(event), payload = std::move(payload_json)] {
      core.events().emit(event, payload);
    });
  };
  return events;
}

}  // namespace

AppBuilder::AppBuilder() : states_(std::make_shared<StateRegistry>()) {}

void AppBuilder::invoke_handler(CommandHandler handler) { handler_ = std::move(handler); }

std::expected<void, std::string> AppBuilder::run(AppContext context) {
  const std::unique_ptr<ShellHost> host = make_platform_host();
  ShellCore core(std::move(context), states_, handler_, *host);
  if (auto managed = states_->manage(progress_events(core)); !managed) {
    return std::unexpected(managed.error());
  }
  return run_platform_app(core);
}

}  // namespace vardlune_lite
