/*
 * Checks how raw path bytes are turned into valid UTF-8 and how such text is counted and cut by
 * character.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace vardlune_lite {
namespace {

TEST(PathText, LossyReplacesEachMaximalInvalidSubpart) {
  // The "b" after \xFF is a literal of its own because a hex escape would swallow it as another
  // digit.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated 3-byte sequence: one U+FFFD
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte replaced
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_text(c.in), c.out) << c.in;
    EXPECT_TRUE(is_valid_utf8(lossy_text(c.in))) << c.in;
  }
}

TEST(PathText, PrefixCountsScalarValues) {
  // The accented letter takes two bytes, so a prefix of 2 is three bytes long, and the six-byte
  // word has length 5.
  EXPECT_EQ(utf8_prefix("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(utf8_length("h\xC3\xA9llo"), 5u);
  EXPECT_EQ(utf8_prefix("ab", 5), "ab");
}

}  // namespace
}  // namespace vardlune_lite
