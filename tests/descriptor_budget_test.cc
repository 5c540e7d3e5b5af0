#include "scan/descriptor_budget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

namespace vardlune_lite {
namespace {

TEST(DescriptorBudget, SharesTheAllowanceOutWalkFirst) {
  const struct {
    std::size_t allowance, workers, read_ahead;
    DescriptorPlan want;
  } rows[] = {
      // Plenty: every worker with a full queue.
      {1000, 3, 2, {10, 2, 3, 24, 32}},
      {100000, 65, 2, {10, 2, 65, 520, 32}},
      // Readers of a cold tree get what is left, when it is enough for them.
      {59, 3, 2, {10, 2, 3, 24, 12}},
      {58, 3, 2, {10, 2, 3, 24, 0}},
      // The walk (10 and 2 spare), read-ahead 2, one worker (3) and one queued folder.
      {18, 3, 2, {10, 2, 1, 1}},
      {17, 3, 2, {10, 0, 0, 0}},
      {26, 3, 2, {10, 2, 3, 3}},
      {24, 3, 2, {10, 2, 2, 4}},
      // Nothing threaded asked for, or nothing at all to share.
      {1000, 0, 2, {10, 0, 0, 0}},
      {0, 3, 2, {10, 0, 0, 0}},
      // A read-ahead that wants more leaves less to measuring.
      {40, 3, 20, {10, 20, 2, 2}},
  };
  for (const auto& row : rows) {
    const std::string name = std::to_string(row.allowance) + "/" + std::to_string(row.workers) + "/" +
                             std::to_string(row.read_ahead);
    const DescriptorPlan plan = plan_descriptors(row.allowance, row.workers, row.read_ahead);
    EXPECT_EQ(plan.walk, row.want.walk) << name;
    EXPECT_EQ(plan.read_ahead, row.want.read_ahead) << name;
    EXPECT_EQ(plan.measure_workers, row.want.measure_workers) << name;
    EXPECT_EQ(plan.measure_queue, row.want.measure_queue) << name;
    EXPECT_EQ(plan.prefetch, row.want.prefetch) << name;
    if (plan.measure_workers > 0) {
      EXPECT_LE(kWalkDescriptors + kWalkSpareDescriptors + plan.read_ahead +
                    plan.measure_workers * kDescriptorsPerMeasure + plan.measure_queue + plan.prefetch,
                row.allowance)
          << name;
    }
  }
}

// The soft limit less what is open, less a reserve: lowered for the test,
// then put back.
TEST(DescriptorBudget, AllowanceFollowsTheSoftLimitAndWhatIsOpen) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::size_t open_now = 0;
  for (int fd = 0; fd < 4096; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) ++open_now;
  }
  std::size_t allowances[2] = {};
  const rlim_t softs[2] = {open_now + 40, open_now + 140};
  for (int i = 0; i < 2; ++i) {
    const rlimit lowered{softs[i], saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    allowances[i] = scan_descriptor_allowance();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  }
  EXPECT_EQ(allowances[1] - allowances[0], 100u);
  EXPECT_GT(allowances[0], 20u);
  EXPECT_LT(allowances[0], 40u);
  const rlimit tiny{open_now, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tiny), 0);
  const std::size_t none = scan_descriptor_allowance();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(none, 0u);
}

// A share never lends more than its size, and a descriptor given back may be
// claimed again; a share of none lends nothing.
TEST(DescriptorBudget, ShareLendsItsSizeAtMost) {
  for (const std::size_t size : {0u, 1u, 3u}) {
    DescriptorShare share(size);
    for (std::size_t i = 0; i < size; ++i) EXPECT_TRUE(share.claim()) << size;
    EXPECT_FALSE(share.claim()) << size;
    if (size == 0) continue;
    share.give_back();
    EXPECT_TRUE(share.claim()) << size;
    EXPECT_FALSE(share.claim()) << size;
  }
}

}  // namespace
}  // namespace vardlune_lite
