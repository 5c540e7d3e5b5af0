#include "scan/scan_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace vardlune_lite {
namespace {

TEST(ScanReportEncoding, EmptyReportIsCompactAndOrdered) {
  EXPECT_EQ(to_json(ScanReport{}),
            R"({"scannedAtEpochMs":0,"durationMs":0,"cancelled":false,"totalBytes":0,"totalFiles":0,)"
            R"("totalDirs":0,"roots":[],"topFiles":[],"topDirs":[],"skipped":[],"errors":[]})");
}

TEST(ScanReportEncoding, RecordsKeepTheirKeyOrderAndFullIntegers) {
  ScanReport r;
  r.scanned_at_epoch_ms = static_cast<u128>(UINT64_MAX) * 4;
  r.total_bytes = UINT64_MAX;
  r.roots.push_back({"Home folder", "/h", 1, 2, 3, true});
  r.top_files.push_back({"a\"b", "/h/a\"b", 9, 1});
  r.skipped.push_back({"/h/x", "skipped by safe scan scope"});
  const std::string text = to_json(r);
  EXPECT_NE(text.find(R"("scannedAtEpochMs":73786976294838206460,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("totalBytes":18446744073709551615,)"), std::string::npos) << text;
  EXPECT_NE(
      text.find(
          R"("roots":[{"label":"Home folder","path":"/h","bytes":1,"files":2,"dirs":3,"accessible":true}])"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("topFiles":[{"label":"a\"b","path":"/h/a\"b","bytes":9,"files":1}])"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("skipped":[{"path":"/h/x","reason":"skipped by safe scan scope"}],"errors":[]})"),
            std::string::npos)
      << text;
  EXPECT_TRUE(nlohmann::json::accept(text));
}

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

// The page reads the report by the keys of tests/fixtures/scan_report.json,
// which its own tests hold types.ts to.  Every list here has one element and
// the size tree a child, so every key the writer knows appears: the report
// must name exactly the fixture's keys, in its order, with its value types.
nlohmann::ordered_json shape_of(const nlohmann::ordered_json& value) {
  if (value.is_object()) {
    nlohmann::ordered_json shape = nlohmann::ordered_json::object();
    for (const auto& [key, field] : value.items()) shape[key] = shape_of(field);
    return shape;
  }
  if (value.is_array()) {
    nlohmann::ordered_json shape = nlohmann::ordered_json::array();
    if (!value.empty()) shape.push_back(shape_of(value.front()));
    return shape;
  }
  return value.is_number() ? "number" : value.type_name();
}

TEST(ScanReportEncoding, NamesExactlyTheKeysOfThePagesFixture) {
  std::ifstream in(std::string(VARDLUNE_SOURCE_DIR) + "/tests/fixtures/scan_report.json");
  ASSERT_TRUE(in) << "tests/fixtures/scan_report.json";
  std::stringstream fixture;
  fixture << in.rdbuf();

  ScanReport r;
  r.roots.push_back({"Home folder", "/h", 4, 3, 2, true});
  r.top_files.push_back({"a", "/h/a", 3, 1});
  r.top_dirs.push_back({"d", "/h/d", 1, 2});
  r.skipped.push_back({"/h/.cache", "skipped by safe scan scope"});
  r.errors.push_back({"/h/p", "Permission denied (os error 13)"});
  SizeTreeNode file;
  file.name = "a";
  file.path = "/h/a";
  file.kind = SizeTreeKind::File;
  r.size_tree.emplace();
  r.size_tree->name = "h";
  r.size_tree->path = "/h";
  r.size_tree->children.push_back(file);

  EXPECT_EQ(shape_of(nlohmann::ordered_json::parse(to_json(r))).dump(2),
            shape_of(nlohmann::ordered_json::parse(fixture.str())).dump(2));
}

}  // namespace
}  // namespace vardlune_lite
