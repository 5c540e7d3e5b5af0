#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace vardlune_lite {
namespace {

// The texts records carry; they read the same with either strerror_r form.
TEST(OsErrorText, DescriptionThenNumber) {
  const struct {
    int number;
    const char* want;
  } rows[] = {
      {ENOENT, "No such file or directory (os error 2)"},
      {EACCES, "Permission denied (os error 13)"},
      {ENOTDIR, "Not a directory (os error 20)"},
  };
  for (const auto& row : rows) EXPECT_EQ(os_error_text(row.number), row.want) << row.number;
}

TEST(OsErrorText, UnknownNumbersStillNameThemselves) {
  const std::string text = os_error_text(99999);
  EXPECT_TRUE(text.starts_with("Unknown error")) << text;
  EXPECT_TRUE(text.ends_with(" (os error 99999)")) << text;
}

}  // namespace
}  // namespace vardlune_lite
