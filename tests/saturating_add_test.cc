/*
 * Checks that saturating_add clamps at UINT64_MAX, where plain addition would wrap to 3.
 */
#include "base/saturating_add.h"

#include <gtest/gtest.h>

namespace vardlune_lite {
namespace {

TEST(Saturation, StopsAtTheTop) {
  EXPECT_EQ(saturating_add(UINT64_MAX - 1, 5), UINT64_MAX);
  EXPECT_EQ(saturating_add(1, 2), 3u);
}

}  // namespace
}  // namespace vardlune_lite
