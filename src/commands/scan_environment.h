// The command scan_environment: what the application is and permits.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/command.h"

namespace vardlune_lite {

// The ScanEnvironment record as compact JSON, or "could not find home directory".
std::expected<std::string, std::string> scan_environment_json();

// The command as the table runs it; arguments are ignored.
CommandAnswer scan_environment_command(const CommandCall& call);

// The same record for a given home folder (pure; used by the above and tests).
std::string scan_environment_json_for(std::string_view home);

}  // namespace vardlune_lite
