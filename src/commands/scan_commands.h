// The commands scan_default_locations and cancel_scan, which share the
// running scans' cancel flags of AppState.
#pragma once

#include <expected>

#include "commands/command.h"
#include "scan/scan_observer.h"

namespace vardlune_lite {

// The payload of one progress event: the keys of tests/fixtures/progress.json.
std::string scan_progress_json(const ScanProgress& progress);

// Sets the flag of every scan started before it; answers null.  Arguments
// are ignored.
CommandAnswer cancel_scan_command(const CommandCall& call);

// Decodes `options`, then gives the scan job, with a cancel flag of its own,
// whose answer is the ScanReport or the scan's own message.  A decoding
// failure starts nothing.
std::expected<CommandJob, std::string> scan_default_locations_command(const CommandCall& call);

}  // namespace vardlune_lite
