// The failure texts of a move to the Trash, shared by every TrashMover: a
// fixed prefix, then a rendering that names the failure's kind and carries
// its fields, e.g.
//   Error during a `trash` operation: Os { code: 1, description: "..." }
//   Error during a `trash` operation: Unknown { description: "..." }
// Descriptions are written as quoted strings with `"`, `\` and control
// characters escaped, so the text stays one line.
#pragma once

#include <string>
#include <string_view>

namespace vardlune_lite {

// A tool that ended with an exit status: the status is the code.
std::string trash_failure_os(int code, std::string_view description);
// A tool ended by a signal or not started, or any failure without a code.
std::string trash_failure_unknown(std::string_view description);
// A system call that failed with `error_number` while doing `what`.
std::string trash_failure_system(std::string_view what, int error_number);

}  // namespace vardlune_lite
