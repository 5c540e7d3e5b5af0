/*
 * Finds a command by name in a constant table and runs it in the way its entry holds: std::visit
 * picks the run overload for RunsInline or RunsAsJob. A finished command of either kind ends in
 * answer, which turns its CommandAnswer into a succeed or a fail on the reply. For a job, the
 * start step still runs on the caller's thread and can fail there; only the work it returns goes
 * to run_job.
 */
#include "bridge/dispatch.h"

#include <fmt/format.h>

#include <algorithm>

#include "bridge/job_threads.h"
#include "commands/move_paths_command.h"
#include "commands/scan_commands.h"
#include "commands/scan_environment.h"
#include "commands/system_settings.h"

namespace vardlune_lite {
namespace {

constexpr CommandEntry kCommands[] = {
    {"cancel_scan", RunsInline{cancel_scan_command}},
    {"scan_environment", RunsInline{scan_environment_command}},
    {"open_full_disk_access_settings", RunsInline{open_full_disk_access_settings_command}},
    {"scan_default_locations", RunsAsJob{scan_default_locations_command, "scan task failed: "}},
    {"move_paths_to_trash", RunsAsJob{move_paths_to_trash_command, "trash task failed: "}},
};

void answer(const Reply& reply, CommandAnswer answer) {
  if (answer) {
    reply.succeed(std::move(*answer));
  } else {
    reply.fail(answer.error());
  }
}

void run(const RunsInline& how, const CommandCall& call, const Reply& reply) { answer(reply, how.run(call)); }

void run(const RunsAsJob& how, const CommandCall& call, const Reply& reply) {
  auto job = how.start(call);
  if (!job) return reply.fail(job.error());
  run_job<CommandAnswer>(std::move(*job), [reply, prefix = how.failure_prefix](
                                              std::expected<CommandAnswer, std::string> outcome) {
    // An outcome without a value means the job did not complete, and only that gets the prefix, as
    // in "scan task failed: task 3 panicked". An error the command itself returned goes out
    // unprefixed through answer.
    if (!outcome) return reply.fail(fmt::format("{}{}", prefix, outcome.error()));
    answer(reply, std::move(*outcome));
  });
}

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

bool dispatch_command(std::string_view name, const CallArgs& args, Reply reply, const StateRegistry& states) {
  const auto* entry = std::ranges::find(kCommands, name, &CommandEntry::name);
  if (entry == std::end(kCommands)) return false;
  const CommandCall call{entry->name, args, states.get<AppState>(), states.get<ProgressEvents>()};
  std::visit([&](const auto& how) { run(how, call, reply); }, entry->runs);
  return true;
}

}  // namespace vardlune_lite
