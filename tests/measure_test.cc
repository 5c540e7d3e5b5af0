#include "scan/measure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::StubPath;
using testing::TempTree;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A stand-in `du` that prints `output` byte for byte and exits with `code`.
void stub_du(const StubPath& stubs, const TempTree& tree, std::string_view output, int code) {
  tree.write("du-output", output);
  stubs.stub("du", "/bin/cat '" + tree.path("du-output") + "'\nexit " + std::to_string(code));
}

TEST(Measure, ReadsTheToolsOutputOnlyOnCleanExit) {
  const struct {
    std::string output;
    int code;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"1234\t/Users/ann/node_modules\n", 0, 1263616},
      {"  \n\t 7\t/x\n", 0, 7168},
      {"0\t/x\n", 0, 0},
      {"+12\t/x\n", 0, 12288},
      {"", 0, std::nullopt},
      {" \n\t", 0, std::nullopt},
      {"500\t/x\n", 1, std::nullopt},
      {"-5\t/x\n", 0, std::nullopt},
      {"12K\t/x\n", 0, std::nullopt},
      {"1.5\t/x\n", 0, std::nullopt},
      {"+\t/x\n", 0, std::nullopt},
      {"du: cannot read\n", 0, std::nullopt},
      {"18014398509481983\t/x\n", 0, 18446744073709550592u},
      {"18014398509481984\t/x\n", 0, kMax},
      {"18446744073709551615\t/x\n", 0, kMax},
      {"18446744073709551616\t/x\n", 0, std::nullopt},
  };
  StubPath stubs;
  TempTree tree;
  for (const auto& c : cases) {
    stub_du(stubs, tree, c.output, c.code);
    EXPECT_EQ(measure_directory("/x"), c.bytes) << "output " << c.output << " exit " << c.code;
  }
}

TEST(Measure, SplitsOnUnicodeWhiteSpace) {
  const struct {
    std::string output;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"\u00A03\u2003/x", 3072},    // no-break space before, em space after
      {"\u30004\u0085", 4096},      // ideographic space, next line
      {"5\u2028/x", 5120},          // line separator
      {"6\u202F\u205F", 6144},      // narrow no-break and medium mathematical space
      {"\u16808\v", 8192},          // ogham space mark, vertical tab
      {"9\u200B/x", std::nullopt},  // zero-width space is not white space
      {"\uFF11", std::nullopt},     // full-width digit one
      {"2\xFF\t/x", std::nullopt},  // an invalid byte stays part of the token
  };
  for (const auto& c : cases) EXPECT_EQ(parse_du_output(c.output), c.bytes) << c.output;
}

TEST(Measure, FailsWhenTheToolIsMissingOrKilled) {
  StubPath stubs;
  stubs.isolate();
  EXPECT_EQ(measure_directory("/x"), std::nullopt);

  stubs.stub("du", "echo 42; kill -9 $$");
  EXPECT_EQ(measure_directory("/x"), std::nullopt);
}

TEST(Measure, MeasuresARealFolderWithTheSystemTool) {
  TempTree tree({{"a/one", 5000}, {"a/two", 0}});
  tree.write("a/three", std::string(10000, 'x'));
  const auto bytes = measure_directory(tree.path("a"));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes % 1024, 0u);
  EXPECT_GE(*bytes, 10000u);
}

TEST(Measure, PassesExactlySkAndThePath) {
  StubPath stubs;
  TempTree tree;
  const std::string record = tree.path("args");
  stubs.stub("du", "printf '%s\\0' \"$@\" > '" + record + "'\necho 'noise' >&2\nprintf '4\\t%s\\n' \"$2\"");
  for (const std::string& path :
       {tree.path("plain"), tree.path("two words/and\nnewline"), tree.path("caf\xC3\xA9 \xFF raw")}) {
    EXPECT_EQ(measure_directory(path), 4096u) << path;
    std::ifstream in(record, std::ios::binary);
    std::ostringstream args;
    args << in.rdbuf();
    EXPECT_EQ(args.str(), std::string("-sk") + '\0' + path + '\0') << path;
  }
}

}  // namespace
}  // namespace vardlune_lite
