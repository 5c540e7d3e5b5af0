// The pieces of child-process launching that differ between systems; each
// system's version lives in its own file (process_spawn_linux.cc,
// process_spawn_macos.cc), picked by CMake.  Not for use outside src/platform.
#pragma once

#include <expected>
#include <string>

#include "base/unique_fd.h"
#include "platform/process.h"

namespace vardlune_lite {

struct PipeEnds {
  UniqueFd read_end;
  UniqueFd write_end;
};

// A pipe whose two ends close at exec, so a child spawned by another thread
// never inherits them.
std::expected<PipeEnds, LaunchError> open_cloexec_pipe();

// Flags added to every spawn: where the system can close every descriptor
// but the ones the file actions set up, it does.
short platform_spawn_flags();

// A signal's name without the "SIG" prefix, empty for a number without one.
std::string signal_abbrev(int number);

}  // namespace vardlune_lite
