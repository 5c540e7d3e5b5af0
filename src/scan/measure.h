// Measuring a directory whole with the system's disk-usage tool (`du -sk`).
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vardlune_lite {

// Size in bytes, or nothing on any irregular outcome (tool missing, non-zero
// exit, signal, unparsable output, stopped).  The tool runs inside the
// directory that `dir_fd` holds open and is given "." to measure, so it
// measures exactly that directory, however long its path and whatever its
// path names by now.  Returns once the tool has exited and been reaped;
// when `stop` becomes true the tool is ended (SIGTERM, then SIGKILL after a
// short grace) and the result is nothing.
std::optional<std::uint64_t> measure_directory_at(int dir_fd, const std::atomic<bool>* stop = nullptr);

// The same, but a tool that could not be started is told apart from one
// that ran and gave no size: its start failed with this errno value.
std::expected<std::optional<std::uint64_t>, int> measure_directory_or_launch_error(
    int dir_fd, const std::atomic<bool>* stop = nullptr);

// Whether a failed start or open (an errno value) was for want of a resource
// the process shares among its threads (descriptors, processes, memory), so
// that it may succeed once other work of the process has given some back.
bool is_resource_shortage(int error_number);

// The same for a directory named by a path (a link at the path itself is
// followed; nothing that is not a directory is opened).
std::optional<std::uint64_t> measure_directory(const std::string& path,
                                               const std::atomic<bool>* stop = nullptr);

// The parsing rule alone: first whitespace-separated token as an unsigned
// decimal (optional "+"), times 1024, saturating from 2^54 units up.
std::optional<std::uint64_t> parse_du_output(std::string_view out);

}  // namespace vardlune_lite
