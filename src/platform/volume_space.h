// How large the volume holding a folder is and how much of it the user can
// still fill.  CMake picks volume_space_statvfs.cc on Linux and
// volume_space_macos.cc on macOS, where the figures are the ones the system's
// storage settings show (docs/macos.md, "Disk capacity").
//
// A failure is the errno value, as everywhere on this floor.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace vardlune_lite {

struct VolumeSpace {
  std::uint64_t capacity_bytes = 0;
  // What an ordinary user may still write: blocks kept for the superuser do
  // not count.
  std::uint64_t available_bytes = 0;
};

// Reads the figures of the volume `path` lies on; opens nothing.
std::expected<VolumeSpace, int> read_volume_space(const std::string& path);

}  // namespace vardlune_lite
