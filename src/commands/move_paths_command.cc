/*
 * Splits the request into checks that finish before a job exists and a job that makes its own
 * mover and does the moves.
 */
#include "commands/move_paths_command.h"

#include "cleanup/move_to_trash.h"

namespace vardlune_lite {

std::expected<CommandJob, std::string> move_paths_to_trash_command(const CommandCall& call) {
  const ArgReader args(call.name, call.args);
  auto paths = args.string_list("paths");
  if (!paths) return std::unexpected(paths.error());
  const auto confirmation = args.string("confirmation");
  if (!confirmation) return std::unexpected(confirmation.error());
  if (auto refusal = check_trash_request(*confirmation, paths->size())) return std::unexpected(*refusal);
  // The closure owns the paths because the call's arguments are only borrowed and the job runs
  // after this function has returned.
  return [paths = std::move(*paths)]() -> CommandAnswer {
    auto mover = make_platform_trash_mover();
    auto results = move_paths_job(paths, *mover);
    if (!results) return std::unexpected(results.error());
    return to_json(*results);
  };
}

}  // namespace vardlune_lite
