// The operating system's error text as records carry it.
#pragma once

#include <string>

namespace vardlune_lite {

// "{description} (os error {number})", e.g. "Permission denied (os error 13)".
std::string os_error_text(int error_number);

}  // namespace vardlune_lite
