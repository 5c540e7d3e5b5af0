#include "scan/measure.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <thread>

#include "base/unique_fd.h"
#include "support/file_facts.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::ScopedEnv;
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
  tree.dir("x");
  for (const auto& c : cases) {
    stub_du(stubs, tree, c.output, c.code);
    EXPECT_EQ(measure_directory(tree.path("x")), c.bytes) << "output " << c.output << " exit " << c.code;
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
  TempTree tree;
  tree.dir("x");
  stubs.isolate();
  EXPECT_EQ(measure_directory(tree.path("x")), std::nullopt);

  stubs.stub("du", "echo 42; kill -9 $$");
  EXPECT_EQ(measure_directory(tree.path("x")), std::nullopt);
}

TEST(Measure, NeverStartsTheToolOnAnythingButADirectory) {
  StubPath stubs;
  TempTree tree;
  const std::string ran = tree.path("ran");
  stubs.stub("du", "touch '" + ran + "'; echo 4");
  tree.file("file", 10);
  for (const char* name : {"file", "missing"}) {
    EXPECT_EQ(measure_directory(tree.path(name)), std::nullopt) << name;
  }
  EXPECT_EQ(::access(ran.c_str(), F_OK), -1);
}

TEST(Measure, MeasuresARealFolderWithTheSystemTool) {
  TempTree tree({{"a/one", 5000}, {"a/two", 0}});
  tree.write("a/three", std::string(10000, 'x'));
  const auto bytes = measure_directory(tree.path("a"));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes % 1024, 0u);
  EXPECT_GE(*bytes, 10000u);
}

// The tool runs inside the folder and measures ".", so a path that names
// something else by now, or is too long for the system, never reaches it.
// The tool also gets the plain "C" locale (its number is parsed, never
// shown) and the rest of our environment as it is.
TEST(Measure, PassesExactlySkAndDotInsideTheFolder) {
  StubPath stubs;
  TempTree tree;
  const ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
  const ScopedEnv marker("VARDLUNE_MARK", "kept");
  const std::string record = tree.path("args");
  stubs.stub("du", "printf '%s\\0' \"$@\" \"$(pwd -P)\" \"$LC_ALL\" \"$VARDLUNE_MARK\" > '" + record +
                       "'\necho 'noise' >&2\nprintf '4\\t%s\\n' \"$2\"");
  for (const std::string& name :
       {std::string("plain"), std::string("two words/and\nnewline"), std::string("caf\xC3\xA9 \xFF raw")}) {
    tree.dir(name);
    const std::string path = tree.path(name);
    EXPECT_EQ(measure_directory(path), 4096u) << path;
    char real[PATH_MAX];
    ASSERT_NE(::realpath(path.c_str(), real), nullptr);
    EXPECT_EQ(testing::read_file(record),
              std::string("-sk") + '\0' + "." + '\0' + real + '\0' + "C" + '\0' + "kept" + '\0')
        << path;
  }
}

TEST(Measure, MeasuresAFolderDeeperThanPathMax) {
  TempTree tree;
  std::string relative;
  while (relative.size() <= PATH_MAX) relative.append(200, 'd').push_back('/');
  // Made and opened one step at a time, as the walk does.
  UniqueFd dir(::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY));
  for (std::size_t begin = 0; begin < relative.size();) {
    const std::size_t end = relative.find('/', begin);
    const std::string name = relative.substr(begin, end - begin);
    ASSERT_EQ(::mkdirat(dir.get(), name.c_str(), 0755), 0);
    dir = UniqueFd(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    ASSERT_TRUE(dir);
    begin = end + 1;
  }
  const UniqueFd data(::openat(dir.get(), "data", O_WRONLY | O_CREAT, 0644));
  ASSERT_EQ(::write(data.get(), std::string(5000, 'x').data(), 5000), 5000);
  const auto bytes = measure_directory_at(dir.get());
  ASSERT_TRUE(bytes.has_value());
  EXPECT_GE(*bytes, 4096u);
}

// A tool that never ends, or writes without end, or leaves a process
// holding its output: the measure returns once the tool is gone, reaped.
TEST(Measure, StopsWaitingForAToolThatHangsOrFloods) {
  StubPath stubs;
  TempTree tree;
  tree.dir("x");
  std::atomic<bool> stop{false};
  const struct {
    const char* name;
    std::string script;
    bool stop_it;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"sleeps", "sleep 30", true, std::nullopt},
      {"ignores SIGTERM", "trap '' TERM; while :; do sleep 1; done", true, std::nullopt},
      {"floods", "yes 1", false, std::nullopt},
      {"leaves a holder of its output", "(sleep 30 &); echo 7", false, 7168},
  };
  for (const auto& c : cases) {
    stubs.stub("du", c.script);
    stop = false;
    std::thread stopper;
    if (c.stop_it) {
      stopper = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
      });
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(measure_directory(tree.path("x"), &stop), c.bytes) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.name;
    if (stopper.joinable()) stopper.join();
    // Reaped: no child of ours is left, zombie or not.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << c.name;
    EXPECT_EQ(errno, ECHILD) << c.name;
  }
}

}  // namespace
}  // namespace vardlune_lite
