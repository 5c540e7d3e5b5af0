/*
 * Checks how a path is split into components below the home folder, how components are joined back
 * or matched against a prefix, and how the home folder itself is found.
 */
#include "base/locations.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

// An empty list means the home folder itself as well as a path outside it. /Users/anna/x shares
// letters with /Users/ann but not a whole component, so it gives {}. Dots are dropped, not
// resolved: a/../b gives a and b.
TEST(Locations, RelativeParts) {
  const struct {
    const char* home;
    const char* path;
    Components want;
  } rows[] = {
      {"/Users/ann", "/Users/ann/Library/Caches/x", {"Library", "Caches", "x"}},
      {"/Users/ann", "/Users/anna/x", {}},
      {"/Users/ann", "/tmp/x", {}},
      {"/Users/ann", "/Users/ann", {}},
      {"/Users/ann/", "/Users/ann//a///b/", {"a", "b"}},
      {"/Users/ann", "/Users/ann/./a/../b", {"a", "b"}},
      {"/Users/ann", "Users/ann/x", {}},
      {"/Users/ann", "/Users/ann/a/\xFF/c", {"a", "\xEF\xBF\xBD", "c"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(relative_parts(row.home, row.path), row.want) << row.home << " | " << row.path;
  }
}

TEST(Locations, JoinAndPrefix) {
  const Components parts = {".cache", "go-build", "x"};
  EXPECT_EQ(home_join_parts("/Users/ann", parts, 2), "/Users/ann/.cache/go-build");
  // A count of 0 adds nothing, not even a slash, and leaves the home text as it was.
  EXPECT_EQ(home_join_parts("/Users/ann/", parts, 0), "/Users/ann/");
  const std::string_view bun_cache[] = {".bun", "install", "cache"};
  EXPECT_FALSE(starts_with_parts(Components{".bun", "install"}, bun_cache));
  EXPECT_TRUE(starts_with_parts(Components{".bun", "install", "cache", "x"}, bun_cache));
  const std::string_view library[] = {"library"};
  EXPECT_FALSE(starts_with_parts(Components{"Library"}, library));
  EXPECT_TRUE(starts_with_parts(Components{"a"}, std::span<const std::string_view>{}));
}

TEST(Locations, HomeComesFromEnvironmentThenAccountDatabase) {
  {
    testing::ScopedEnv home("HOME", "/some/where");
    EXPECT_EQ(find_home(), "/some/where");
  }
  // An empty HOME counts as unset, so the account database must answer.
  testing::ScopedEnv empty("HOME", "");
  const auto fallback = find_home();
  ASSERT_TRUE(fallback.has_value());
  EXPECT_FALSE(fallback->empty());
}

}  // namespace
}  // namespace vardlune_lite
