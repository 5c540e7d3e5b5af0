// The command open_full_disk_access_settings: runs `open` on the Full Disk
// Access pane's address and waits for it, holding the calling thread.
#pragma once

#include <expected>
#include <string>

namespace vardlune_lite {

inline constexpr const char* kFullDiskAccessUrl =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

std::expected<void, std::string> open_full_disk_access_settings();

}  // namespace vardlune_lite
