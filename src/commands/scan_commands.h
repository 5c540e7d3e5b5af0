// The commands scan_default_locations and cancel_scan, which share the
// cancel flag of AppState.
#pragma once

#include <memory>

#include "bridge/app_state.h"
#include "bridge/reply.h"
#include "scan/scan_records.h"

namespace vardlune_lite {

// Stores true into the flag.  Cannot fail; the reply is null.
void cancel_scan(AppState& state);

// Clears the flag, then runs the scan as a job on the pool and answers
// `reply` from the worker: the report, the scan's message, or
// "scan task failed: {failure}".  `progress` may be null.
void start_scan(const std::optional<ScanOptions>& options, AppState& state,
                std::shared_ptr<ProgressEvents> progress, Reply reply);

}  // namespace vardlune_lite
