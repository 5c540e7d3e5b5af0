// The command move_paths_to_trash as the table runs it: its arguments and
// checks on the calling thread, the moves in the job (cleanup/move_to_trash).
#pragma once

#include <expected>
#include <string>

#include "commands/command.h"

namespace vardlune_lite {

// Decodes `paths`, then `confirmation`, then runs the request's checks (the
// token, then the count); the first failure ends the call before any path
// is looked at.  The job answers with the array of TrashResult records.
std::expected<CommandJob, std::string> move_paths_to_trash_command(const CommandCall& call);

}  // namespace vardlune_lite
