// The 128-bit unsigned integer that holds millisecond times, and its
// decimal text (the JSON writers print it whole, never as a double).
#pragma once

#include <string>

namespace vardlune_lite {

__extension__ using u128 = unsigned __int128;

// Decimal text of an unsigned 128-bit integer.
std::string to_decimal(u128 value);

}  // namespace vardlune_lite
