#include "commands/system_settings.h"

#include "platform/process.h"

namespace vardlune_lite {

std::expected<void, std::string> open_full_disk_access_settings() {
  // Inherited streams: whatever `open` complains about goes to our standard
  // error, never into the reply.
  const auto status = run_inherited("open", {kFullDiskAccessUrl});
  if (!status) return std::unexpected("failed to open System Settings: " + status.error().text());
  if (!status->success()) {
    return std::unexpected("System Settings exited with status " + describe_wait_status(*status));
  }
  return {};
}

CommandAnswer open_full_disk_access_settings_command(const CommandCall&) {
  if (auto opened = open_full_disk_access_settings(); !opened) return std::unexpected(opened.error());
  return "null";
}

}  // namespace vardlune_lite
