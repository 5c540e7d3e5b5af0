/*
 * Covers options decoding, the JSON text of a report and saturating addition, all on values built
 * in memory. Options pass through decode_scan_options and then effective_limits; reports are
 * filled in by hand and written by to_json. The result is compared as text where key order or
 * large integers matter, and parsed again where validity or a single value is the point.
 */
#include "scan/scan_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vardlune_lite {
namespace {

// The numbers compared are those a scan would work with, after defaults and the lower bound:
// {"maxEntries":5,"extra":true} ends as 5 entries and depth 10, and two zeros end as 1 and 1.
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

TEST(ScanOptionsDecoding, RejectedForms) {
  const char* rows[] = {
      R"({"maxDepth":-1})", R"({"maxEntries":1.5})", R"({"maxEntries":1e3})", R"({"maxEntries":1.0})",
      R"({"maxEntries":"10"})", R"({"maxEntries":true})", R"({"maxEntries":[1]})", R"({"maxEntries":{}})",
      R"({"maxEntries":18446744073709551616})", "[5]", "[5,6,7]", "[]", R"("x")", "3", "true",
  };
  for (const char* row : rows) {
    EXPECT_FALSE(decode_scan_options(nlohmann::json::parse(row)).has_value()) << row;
  }
  // This is the JSON string "x" built directly, not a text to parse; the error must name the type
  // that was expected.
  const auto shape = decode_scan_options(nlohmann::json("x"));
  ASSERT_FALSE(shape.has_value());
  EXPECT_NE(shape.error().find("struct ScanOptions"), std::string::npos) << shape.error();
}

TEST(ScanReportEncoding, EmptyReportIsCompactAndOrdered) {
  EXPECT_EQ(to_json(ScanReport{}),
            R"({"scannedAtEpochMs":0,"durationMs":0,"cancelled":false,"totalBytes":0,"totalFiles":0,)"
            R"("totalDirs":0,"roots":[],"topFiles":[],"topDirs":[],"skipped":[],"errors":[]})");
}

TEST(ScanReportEncoding, RecordsKeepTheirKeyOrderAndFullIntegers) {
  ScanReport r;
  // The cast comes first so that the product is made in 128 bits; in 64 bits it would wrap to
  // 18446744073709551612.
  r.scanned_at_epoch_ms = static_cast<u128>(UINT64_MAX) * 4;
  r.total_bytes = UINT64_MAX;
  r.roots.push_back({"Home folder", "/h", 1, 2, 3, true});
  r.top_files.push_back({"a\"b", "/h/a\"b", 9, 1});
  r.skipped.push_back({"/h/x", "skipped by safe scan scope"});
  const std::string text = to_json(r);
  EXPECT_NE(text.find(R"("scannedAtEpochMs":73786976294838206460,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("totalBytes":18446744073709551615,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("roots":[{"label":"Home folder","path":"/h","bytes":1,"files":2,"dirs":3,"accessible":true}])"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("topFiles":[{"label":"a\"b","path":"/h/a\"b","bytes":9,"files":1}])"), std::string::npos)
      << text;
  // The closing brace in the pattern pins errors as the last key when nothing optional is set.
  EXPECT_NE(text.find(R"("skipped":[{"path":"/h/x","reason":"skipped by safe scan scope"}],"errors":[]})"),
            std::string::npos)
      << text;
  EXPECT_TRUE(nlohmann::json::accept(text));
}

// Each bad byte becomes one U+FFFD and its neighbours survive: the s after \xe8 is kept, a lone
// \xc3 at the end gives one mark, and \xff\xfe gives two.
TEST(ScanReportEncoding, BytesThatAreNotUtf8AreReplacedNotThrownOn) {
  // A reason can carry an OS error text from a Latin-1 locale.
  const struct {
    const char* reason;
    const char* want;
  } rows[] = {
      {"Acc\xe8s refus\xe9 (os error 13)", "Acc\xEF\xBF\xBDs refus\xEF\xBF\xBD (os error 13)"},
      {"cut \xc3", "cut \xEF\xBF\xBD"},
      {"\xff\xfe", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& row : rows) {
    ScanReport r;
    r.errors.push_back({"/h/x", row.reason});
    std::string text;
    ASSERT_NO_THROW(text = to_json(r)) << row.reason;
    ASSERT_TRUE(nlohmann::json::accept(text)) << row.reason;
    EXPECT_EQ(nlohmann::json::parse(text)["errors"][0]["reason"], row.want) << row.reason;
  }
}

TEST(Saturation, StopsAtTheTop) {
  // Plain 64-bit addition would wrap round to 3 here.
  EXPECT_EQ(saturating_add(UINT64_MAX - 1, 5), UINT64_MAX);
  EXPECT_EQ(saturating_add(1, 2), 3u);
}

}  // namespace
}  // namespace vardlune_lite
