#include "commands/scan_commands.h"

#include <nlohmann/json.hpp>

#include "bridge/job_pool.h"
#include "scan/scan.h"

namespace vardlune_lite {
namespace {

// Sends progress to the page as events; called on the scan's worker thread.
class EventProgress final : public ScanObserver {
 public:
  explicit EventProgress(std::shared_ptr<ProgressEvents> events) : events_(std::move(events)) {}

  void on_progress(const ScanProgress& p) override {
    nlohmann::ordered_json payload;
    payload["entries"] = p.entries;
    payload["bytes"] = p.bytes;
    payload["files"] = p.files;
    payload["currentDir"] = std::string(p.current_dir);
    payload["elapsedMs"] = p.elapsed_ms;
    payload["final"] = p.final;
    events_->emit(ProgressEvents::kScanProgressEvent,
                  payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }

 private:
  std::shared_ptr<ProgressEvents> events_;
};

}  // namespace

void cancel_scan(AppState& state) { state.scan_cancel->store(true); }

void start_scan(const std::optional<ScanOptions>& options, AppState& state,
                std::shared_ptr<ProgressEvents> progress, Reply reply) {
  CancelFlag flag = state.scan_cancel;
  flag->store(false);
  const ScanOptions effective = options.value_or(ScanOptions{kDefaultMaxEntries, kDefaultMaxDepth});
  run_job<std::expected<ScanReport, std::string>>(
      [effective, flag = std::move(flag), progress = std::move(progress)]() mutable {
        if (progress && progress->emit) {
          EventProgress observer(std::move(progress));
          return build_scan_report(effective, std::move(flag), &observer);
        }
        return build_scan_report(effective, std::move(flag));
      },
      [reply](std::expected<std::expected<ScanReport, std::string>, std::string> outcome) {
        if (!outcome) return reply.fail("scan task failed: " + outcome.error());
        if (!*outcome) return reply.fail(outcome->error());
        reply.succeed(to_json(**outcome));
      });
}

}  // namespace vardlune_lite
