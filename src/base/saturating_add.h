// Sizes and counts add up saturating: a total that would wrap stays at the
// largest value instead of starting again from zero.
#pragma once

#include <cstdint>

namespace vardlune_lite {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

}  // namespace vardlune_lite
