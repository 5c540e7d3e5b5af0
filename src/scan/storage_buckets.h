// Storage buckets: the folder a counted byte is reported under — a top-level
// folder of the home, one application's cache, one project's node_modules,
// one tool's package cache.  Pure; reads nothing from disk.
#pragma once

#include <string>
#include <string_view>

#include "scan/locations.h"

namespace vardlune_lite {

// The bucket path (lossy text) of a counted file or measured directory.
std::string storage_bucket_path(std::string_view home, std::string_view path);

// The same, for a caller that already holds the path's component list.
std::string storage_bucket_path(std::string_view home, std::string_view path, const Components& parts);

}  // namespace vardlune_lite
