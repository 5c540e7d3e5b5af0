// The command open_full_disk_access_settings: runs `open` on the Full Disk
// Access pane's address and waits for it, holding the calling thread.
#pragma once

#include <expected>
#include <string>

#include "commands/command.h"

namespace vardlune_lite {

inline constexpr const char* kFullDiskAccessUrl =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

std::expected<void, std::string> open_full_disk_access_settings();

// The command as the table runs it: null once `open` has exited with
// success; arguments are ignored.
CommandAnswer open_full_disk_access_settings_command(const CommandCall& call);

}  // namespace vardlune_lite
