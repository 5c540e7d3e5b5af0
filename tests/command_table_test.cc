#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/dispatch.h"
#include "config/identity.h"
#include "policy/builtin_catalogue.h"
#include "policy/policy.h"
#include "policy/site_capability.h"

namespace vardlune_lite {
namespace {

std::vector<std::string> sorted(auto&& names) {
  std::vector<std::string> out(names.begin(), names.end());
  std::ranges::sort(out);
  return out;
}

std::vector<std::string> table_names() {
  std::vector<std::string> names;
  for (const CommandEntry& entry : command_table()) names.emplace_back(entry.name);
  return sorted(names);
}

// The page may call exactly the commands the bridge can run: a command
// without a grant could never be reached, a grant without a command would
// answer "not found".
TEST(CommandTable, NamesEqualThePermissionsCommands) {
  EXPECT_EQ(table_names(), sorted(scan_permission().allow));
}

TEST(CommandTable, EveryCommandIsGrantedByTheBuiltPolicyAndIsNoBuiltin) {
  const auto policy = build_site_policy(scanner_page_url(), vendor_host());
  ASSERT_TRUE(policy.has_value()) << policy.error();
  const auto granted = policy->command_names();
  for (const std::string& name : table_names()) {
    EXPECT_TRUE(std::ranges::binary_search(granted, name)) << name;
    EXPECT_FALSE(find_builtin(name).has_value()) << name;
  }
}

TEST(CommandTable, NamesAreUnique) {
  const auto names = table_names();
  EXPECT_EQ(std::ranges::adjacent_find(names), names.end());
}

}  // namespace
}  // namespace vardlune_lite
