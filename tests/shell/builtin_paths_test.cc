// The path built-ins through the shell core: text operations on POSIX
// paths and the base folders the host reports, with the bridge's argument
// errors.  Nothing touches the file system.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/identity.h"
#include "fake_shell.h"

namespace vardlune_lite {
namespace {

using nlohmann::json;

// Gtest builds this fixture anew for each test, so no core, window or folder map carries over.
// Calls enter through ShellCore::handle_call, which means the rows cover argument reading and
// reply encoding as well as the path text itself.
class BuiltinPathsTest : public ::testing::Test {
 protected:
  // The answer is copied as soon as handle_call returns, so a reply that came later would show up
  // as done still false. The callback shares ownership of the record and can outlive this call.
  testing::Answer call(const char* command, CallArgs args) {
    auto answer = std::make_shared<testing::Answer>();
    core_.handle_call(window_, {command, std::move(args), scanner_page_url(), scanner_page_url(), "page"},
                      testing::recording(answer));
    return *answer;
  }

  // Must stay above core_: members are initialised in declaration order, and core_ is constructed
  // with this host.
  testing::FakeHost host_;
  testing::FakeWindow window_{"main"};
  // The null argument is where an application handler would go, so the replies here come from the
  // core alone.
  ShellCore core_{*build_app_context(), std::make_shared<StateRegistry>(), nullptr, host_};
};

TEST_F(BuiltinPathsTest, AnswersLikeThePageExpects) {
  // Expected is JSON rather than a string so that one column can hold a path, a boolean or a
  // failure text.
  struct Row {
    const char* command;
    json args;
    bool ok;
    json expected;  // the value, or the failure text
  };
  // Joining skips empty parts and then normalises: a, b and ../c make a/b/../c, which gives a/c.
  // Resolving starts again at a later absolute part, so /ignored is lost once /x follows. Going up
  // from the root stays at the root, while a relative path keeps a leading "..". The download row
  // fails because FakeHost has no folder for it.
  const Row rows[] = {
      {"plugin:path|join", {{"paths", {"a", "b", "../c"}}}, true, "a/c"},
      {"plugin:path|join", {{"paths", {"", "/x", "", "y"}}}, true, "/x/y"},
      {"plugin:path|normalize", {{"path", "/a/./b/../c/"}}, true, "/a/c"},
      {"plugin:path|normalize", {{"path", "/../.."}}, true, "/"},
      {"plugin:path|normalize", {{"path", "../a/.."}}, true, ".."},
      {"plugin:path|normalize", {{"path", ""}}, true, "."},
      {"plugin:path|resolve", {{"paths", {"/x", "y", "../z"}}}, true, "/x/z"},
      {"plugin:path|resolve", {{"paths", {"/ignored", "/x", "y"}}}, true, "/x/y"},
      {"plugin:path|dirname", {{"path", "/a/b/c.txt"}}, true, "/a/b"},
      {"plugin:path|dirname", {{"path", "/a"}}, true, "/"},
      {"plugin:path|dirname", {{"path", "name"}}, true, "."},
      {"plugin:path|extname", {{"path", "/a/b/c.tar.gz"}}, true, ".gz"},
      {"plugin:path|extname", {{"path", "/a/.hidden"}}, true, ""},
      {"plugin:path|basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, true, "c"},
      {"plugin:path|basename", {{"path", "/a/b/"}}, true, "b"},
      {"plugin:path|basename", {{"path", "/"}}, true, ""},
      {"plugin:path|is_absolute", {{"path", "relative/path"}}, true, false},
      {"plugin:path|is_absolute", {{"path", "/etc"}}, true, true},
      {"plugin:path|resolve_directory", {{"directory", "home"}}, true, "/home/ann"},
      {"plugin:path|resolve_directory",
       {{"directory", "appData"}, {"path", "x/../y"}},
       true,
       "/home/ann/.local/share/com.vardlune.lite/y"},
      {"plugin:path|resolve_directory",
       {{"directory", "appLog"}},
       true,
       "/home/ann/.local/share/com.vardlune.lite/logs"},
      {"plugin:path|resolve_directory",
       {{"directory", "download"}},
       false,
       "base directory `download` is not available"},
      {"plugin:path|resolve_directory",
       {{"directory", "nowhere"}},
       false,
       "unknown base directory `nowhere`"},
      {"plugin:path|normalize", json::object(), false,
       "invalid args `path` for command `plugin:path|normalize`: command plugin:path|normalize missing "
       "required key path"},
      {"plugin:path|join",
       {{"paths", {"a", 1}}},
       false,
       "invalid args `paths` for command `plugin:path|join`: invalid type: expected a sequence of strings"},
  };
  for (const Row& row : rows) {
    const testing::Answer answer = call(row.command, row.args);
    // Stops here when nothing replied, since parsing the empty text below would throw.
    ASSERT_TRUE(answer.done) << row.command << " " << row.args;
    EXPECT_EQ(answer.ok, row.ok) << row.command << " " << row.args << ": " << answer.json;
    // Failures are JSON strings too, so both outcomes are parsed and compared the same way.
    EXPECT_EQ(json::parse(answer.json), row.expected) << row.command << " " << row.args;
  }
}

TEST_F(BuiltinPathsTest, BytesBodyIsRefusedByKey) {
  // A bytes body has no keys to look up, so the failure must differ from the one for a missing
  // key.
  const testing::Answer answer = call("plugin:path|normalize", RawBody{"abc"});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(json::parse(answer.json),
            "invalid args `path` for command `plugin:path|normalize`: command plugin:path|normalize expected "
            "a value "
            "for key path but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace vardlune_lite
