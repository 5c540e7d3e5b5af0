/*
 * Feeds JSON texts to the options decoder and checks what comes out. Limits are compared after
 * effective_limits has put defaults in place of unset ones, while the two switches are read
 * straight from the decoded options. For a rejected text the decoder returns an error, whose
 * wording is checked in part for a wrong top-level shape and for a switch of the wrong type.
 */
#include "scan/scan_options.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vardlune_lite {
namespace {

// Missing and null limits fall back to 200000 entries and depth 10; a limit of 0 is raised to 1,
// and an unknown key is ignored. The array form goes by position, entries first, so [5,6] means 5
// entries and depth 6.
TEST(ScanOptionsDecoding, AcceptedForms) {
  const struct {
    const char* json;
    std::uint64_t entries;
    std::uint64_t depth;
  } rows[] = {
      {"{}", 200000, 10},
      {R"({"maxEntries":null})", 200000, 10},
      {"[null,null]", 200000, 10},
      {R"({"maxEntries":0,"maxDepth":0})", 1, 1},
      {R"({"maxEntries":5,"extra":true})", 5, 10},
      {"[5,6]", 5, 6},
      {R"({"maxEntries":18446744073709551615})", 18446744073709551615ull, 10},
  };
  for (const auto& row : rows) {
    const auto options = decode_scan_options(nlohmann::json::parse(row.json));
    ASSERT_TRUE(options.has_value()) << row.json << ": " << options.error();
    const ScanLimits limits = effective_limits(*options);
    EXPECT_EQ(limits.max_entries, row.entries) << row.json;
    EXPECT_EQ(limits.max_depth, row.depth) << row.json;
  }
}

// Limits must be unsigned 64-bit integers: 1e3 and 1.0 are whole but parse as floating point, and
// 18446744073709551616 is one past the top. Arrays of none, one or three elements are refused too.
TEST(ScanOptionsDecoding, RejectedForms) {
  const char* rows[] = {
      R"({"maxDepth":-1})",
      R"({"maxEntries":1.5})",
      R"({"maxEntries":1e3})",
      R"({"maxEntries":1.0})",
      R"({"maxEntries":"10"})",
      R"({"maxEntries":true})",
      R"({"maxEntries":[1]})",
      R"({"maxEntries":{}})",
      R"({"maxEntries":18446744073709551616})",
      "[5]",
      "[5,6,7]",
      "[]",
      R"("x")",
      "3",
      "true",
  };
  for (const char* row : rows) {
    EXPECT_FALSE(decode_scan_options(nlohmann::json::parse(row)).has_value()) << row;
  }
  const auto shape = decode_scan_options(nlohmann::json("x"));
  ASSERT_FALSE(shape.has_value());
  EXPECT_NE(shape.error().find("struct ScanOptions"), std::string::npos) << shape.error();
}

// The switches are read only from the object form; absent and null are off.
TEST(ScanOptionsDecoding, SizeTreeAndVolumeSwitches) {
  const struct {
    const char* json;
    bool size_tree;
    bool volume;
  } rows[] = {
      {"{}", false, false},
      {"[5,6]", false, false},
      {R"({"volume":true})", false, true},
      {R"({"volume":null,"sizeTree":true})", true, false},
      {R"({"volume":true,"sizeTree":true,"maxEntries":3})", true, true},
      {R"({"volume":false,"sizeTree":false})", false, false},
  };
  for (const auto& row : rows) {
    const auto options = decode_scan_options(nlohmann::json::parse(row.json));
    ASSERT_TRUE(options.has_value()) << row.json << ": " << options.error();
    EXPECT_EQ(options->size_tree, row.size_tree) << row.json;
    EXPECT_EQ(options->volume, row.volume) << row.json;
  }
  // Nothing is converted to a boolean: neither 1 nor the string "true" switches the volume on.
  for (const char* bad :
       {R"({"volume":1})", R"({"volume":"true"})", R"({"volume":{}})", R"({"sizeTree":[]})"}) {
    const auto options = decode_scan_options(nlohmann::json::parse(bad));
    ASSERT_FALSE(options.has_value()) << bad;
    EXPECT_NE(options.error().find("expected a boolean"), std::string::npos)
        << bad << ": " << options.error();
  }
}

}  // namespace
}  // namespace vardlune_lite
