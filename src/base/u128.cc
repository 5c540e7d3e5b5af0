/*
 * Gathers digits lowest first, so 120 collects "021" before the reversal; zero, which the loop
 * would skip, returns early.
 */
#include "base/u128.h"

#include <algorithm>

namespace vardlune_lite {

std::string to_decimal(u128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits += static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace vardlune_lite
