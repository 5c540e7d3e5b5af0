/*
 * Checks the readable text made for sizes, counts and durations. Size and count rows come from a
 * JSON fixture under VARDLUNE_SOURCE_DIR, so new cases need no code here; durations are listed in
 * the test itself.
 */
#include "cli/readable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace vardlune_lite::cli {
namespace {

nlohmann::json shared_table() {
  std::ifstream in(std::string(VARDLUNE_SOURCE_DIR) + "/tests/fixtures/sizes.json");
  return nlohmann::json::parse(in);
}

// The page is held to the same rows (web/tests/unit/sizes_fixture.test.ts).
TEST(Readable, SizesAndCountsReadAsOnThePage) {
  const nlohmann::json table = shared_table();
  // With no rows the loop below would pass without comparing anything.
  ASSERT_FALSE(table["sizes"].empty());
  for (const auto& row : table["sizes"]) {
    EXPECT_EQ(human_size(row[0].get<std::uint64_t>()), row[1].get<std::string>()) << row[0];
  }
  for (const auto& row : table["counts"]) {
    EXPECT_EQ(count_of(row[0].get<std::uint64_t>(), row[1].get<std::string>()), row[2].get<std::string>())
        << row[0];
  }
}

TEST(Readable, PluralsAndDurations) {
  EXPECT_EQ(count_of(1, "entry", "entries"), "1 entry");
  EXPECT_EQ(count_of(2000, "entry", "entries"), "2,000 entries");
  EXPECT_EQ(count_text(18446744073709551615u), "18,446,744,073,709,551,615");
  // A zero decimal is dropped: 59960 ms rounds to 60.0 and reads 60 s, still short of the minute
  // form. 185000 ms is 3 min plus 5000 ms.
  const struct {
    std::uint64_t ms;
    const char* want;
  } rows[] = {
      {0, "0 ms"},     {850, "850 ms"},   {4200, "4.2 s"},       {48213, "48.2 s"},
      {59960, "60 s"}, {120000, "2 min"}, {185000, "3 min 5 s"},
  };
  for (const auto& row : rows) EXPECT_EQ(duration_text(row.ms), row.want) << row.ms;
}

}  // namespace
}  // namespace vardlune_lite::cli
