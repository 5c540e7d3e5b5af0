// Measuring a directory whole with the system's disk-usage tool (`du -sk`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardlune_lite {

// Size in bytes, or nothing on any irregular outcome (tool missing, non-zero
// exit, signal, unparsable output).  Blocks until the tool has exited.
std::optional<std::uint64_t> measure_directory(const std::string& path);

// The parsing rule alone: first whitespace-separated token as an unsigned
// decimal (optional "+"), times 1024, saturating from 2^54 units up.
std::optional<std::uint64_t> parse_du_output(std::string_view out);

}  // namespace vardlune_lite
