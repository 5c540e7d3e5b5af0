// The safe scan scope: for every directory the walk reaches below the home
// folder, walk into it, leave it out, or measure it whole.  Pure functions of
// the directory's own name and its components below the home folder; they
// read nothing from disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vardlune_lite {

enum class DirectoryAction : std::uint8_t { Descend, Skip, Measure };

// `name` is the directory's last component as lossy text; `parts` its
// component list below the home folder (relative_parts).
DirectoryAction directory_action(std::string_view name, std::span<const std::string> parts);

}  // namespace vardlune_lite
