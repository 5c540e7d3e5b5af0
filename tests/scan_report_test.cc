#include "scan/scan_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/json_shape.h"

namespace vardlune_lite {
namespace {

using testing::json_shape;
using testing::read_fixture;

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

// The volume comes after every key the report always had and before the
// size tree, which stays last; unread figures are null, not left out.
TEST(ScanReportEncoding, VolumeSitsJustBeforeTheSizeTree) {
  const std::string stem = to_json(ScanReport{}).substr(0, to_json(ScanReport{}).size() - 1);
  const struct {
    std::optional<VolumeSpace> volume;
    bool tree;
    const char* tail;
  } rows[] = {
      {VolumeSpace{UINT64_MAX, 7}, false,
       R"(,"volume":{"capacityBytes":18446744073709551615,"availableBytes":7}})"},
      {std::nullopt, false, R"(,"volume":null})"},
      {std::nullopt, true, R"(,"volume":null,"sizeTree":{"name":"")"},
      {VolumeSpace{9, 0}, true, R"(,"volume":{"capacityBytes":9,"availableBytes":0},"sizeTree":{"name":"")"},
  };
  for (const auto& row : rows) {
    ScanReport r;
    r.volume = row.volume;
    if (row.tree) r.size_tree.emplace();
    const std::string text = to_json(r);
    EXPECT_EQ(text.substr(0, stem.size() + std::string_view(row.tail).size()), stem + row.tail);
    EXPECT_TRUE(nlohmann::json::accept(text)) << text;
  }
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

// The page reads the report by the keys of tests/fixtures/scan_report.json.
// Every list here has one element and the size tree a child, as in the
// fixture, so every key the writer knows appears: the report must name
// exactly the fixture's keys, in its order, with its value types.
TEST(ScanReportEncoding, NamesExactlyTheKeysOfThePagesFixture) {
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
  r.volume = VolumeSpace{8192, 4096};

  EXPECT_EQ(json_shape(nlohmann::ordered_json::parse(to_json(r))).dump(2),
            json_shape(read_fixture("scan_report.json")).dump(2));
}

}  // namespace
}  // namespace vardlune_lite
