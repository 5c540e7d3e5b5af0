#include "commands/scan_commands.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/locations.h"
#include "platform/volume_space.h"
#include "scan/scan.h"

namespace vardlune_lite {

std::string scan_progress_json(const ScanProgress& p) {
  nlohmann::ordered_json payload;
  payload["entries"] = p.entries;
  payload["bytes"] = p.bytes;
  payload["files"] = p.files;
  payload["currentDir"] = std::string(p.current_dir);
  payload["elapsedMs"] = p.elapsed_ms;
  payload["final"] = p.final;
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Sends progress to the page as events; called on the scan's worker thread.
class EventProgress final : public ScanObserver {
 public:
  explicit EventProgress(std::shared_ptr<ProgressEvents> events) : events_(std::move(events)) {}

  void on_progress(const ScanProgress& p) override {
    events_->emit(ProgressEvents::kScanProgressEvent, scan_progress_json(p));
  }

 private:
  std::shared_ptr<ProgressEvents> events_;
};

// `options` absent or null: none, and the scan applies its defaults.
std::expected<ScanOptions, std::string> decode_options(const ArgReader& args) {
  const auto value = args.lookup("options", false);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr || (*value)->is_null()) return ScanOptions{};
  auto options = decode_scan_options(**value);
  if (!options) return args.fail("options", options.error());
  return *options;
}

// The home folder's volume, or none when its figures cannot be read.
std::optional<VolumeSpace> home_volume() {
  const auto home = find_home();
  if (!home) return std::nullopt;
  const auto space = read_volume_space(*home);
  if (!space) return std::nullopt;
  return *space;
}

// The caller wires AppState in before any call; a missing one is answered
// with "state not managed for field `appState` on command `{name}`".
std::expected<std::shared_ptr<AppState>, std::string> require_app_state(const CommandCall& call) {
  if (!call.app_state) {
    return std::unexpected(fmt::format("state not managed for field `appState` on command `{}`", call.name));
  }
  return call.app_state;
}

}  // namespace

CommandAnswer cancel_scan_command(const CommandCall& call) {
  const auto state = require_app_state(call);
  if (!state) return std::unexpected(state.error());
  (*state)->scan_cancel.cancel_all();
  return "null";
}

std::expected<CommandJob, std::string> scan_default_locations_command(const CommandCall& call) {
  // No options and empty options are the same scan: effective_limits()
  // is the one place that fills in the defaults.
  auto options = decode_options(ArgReader(call.name, call.args));
  if (!options) return std::unexpected(options.error());
  const auto state = require_app_state(call);
  if (!state) return std::unexpected(state.error());
  // Taken here, on the thread that delivered the call, so that calls keep
  // their order: a cancel delivered before this call never stops this scan,
  // and one delivered after it always does.
  CancelFlag flag = (*state)->scan_cancel.start();
  // The job's reference to the flag goes to the scan, which drops it when
  // it returns.
  return [options = *options, flag = std::move(flag), progress = call.progress]() mutable -> CommandAnswer {
    std::expected<ScanReport, std::string> report;
    if (progress && progress->emit) {
      EventProgress observer(progress);
      report = build_scan_report(options, std::move(flag), &observer);
    } else {
      report = build_scan_report(options, std::move(flag));
    }
    if (!report) return std::unexpected(report.error());
    // Read after the walk, so the space left is the one beside the totals.
    if (options.volume) report->volume = home_volume();
    return to_json(*report);
  };
}

}  // namespace vardlune_lite
