// The shell core behind a fake window: the policy gate in front of every
// call, the built-ins it answers itself, and event delivery to the
// subscribing document only.
#include "shell/shell_core.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/identity.h"
#include "fake_shell.h"
#include "shell/local_page.h"

namespace vardlune_lite {
namespace {

using nlohmann::json;
using testing::Answer;
using testing::FakeHost;
using testing::FakeWindow;

// Runs the core with the compiled policy and a small recording handler, so a test can see both the
// reply and whether the call got past the core to the application.
class ShellCoreTest : public ::testing::Test {
 protected:
  // Only main_ is registered with the core, which is how events and the window list find it. A
  // window merely passed to call() is used for that call and is not added.
  ShellCoreTest() : core_(context(), std::make_shared<StateRegistry>(), handler(), host_) {
    core_.add_window(main_);
  }

  static AppContext context() {
    auto built = build_app_context();
    EXPECT_TRUE(built.has_value());
    return std::move(*built);
  }

  // The application's handler knows one command and records what reached it.
  CommandHandler handler() {
    // The name is recorded before the decision, so a test can tell a command that was declined
    // from one that never arrived. Returning false leaves the reply unused, and the core then
    // answers that the command was not found.
    return [this](std::string_view name, const CallArgs&, Reply reply, const StateRegistry&) {
      handled_.emplace_back(name);
      if (name != "cancel_scan") return false;
      reply.succeed("null");
      return true;
    };
  }

  // An empty view_uri stands for a view showing the same address as the page, and a null window
  // stands for main_. A test names them only when they should disagree with the defaults.
  Answer call(std::string command, json args = json::object(), std::string page_url = scanner_page_url(),
              std::string view_uri = "", std::string page_token = "page-a", ShellWindow* window = nullptr) {
    auto answer = std::make_shared<Answer>();
    // The page address is copied, not moved, because the next initialiser may read it again and
    // braced initialisers run from left to right.
    IncomingCall incoming{std::move(command), std::move(args), page_url,
                          view_uri.empty() ? page_url : std::move(view_uri), std::move(page_token)};
    core_.handle_call(window ? *window : main_, std::move(incoming), testing::recording(answer));
    return *answer;
  }

  // Gives the refusal as encoded JSON, quotes included, because the tests compare it with the raw
  // reply text.
  static std::string refused(std::string_view name) { return json(command_not_allowed(name)).dump(); }

  FakeHost host_;
  FakeWindow main_{"main"};
  std::vector<std::string> handled_;
  // Declared last so that the host and the handler's record exist before the core is built and
  // outlive it.
  ShellCore core_;
};

TEST_F(ShellCoreTest, PolicyGateDecidesBeforeAnythingRuns) {
  const std::string www = "https://www." + vendor_host();
  const std::string bare = "https://" + vendor_host();
  // Page and view address are separate columns because either one alone can cause a refusal.
  struct Row {
    const char* what;
    std::string command, page_url, view_uri, window;
    bool ok;
    std::string reply;
  };
  // The failure text shows where a call ended: refused by the policy, found by nobody, or a
  // built-in this shell does not support. Cancel_scan with a capital is refused, so names are
  // matched exactly.
  const Row rows[] = {
      {"the scanner page", "cancel_scan", scanner_page_url(), "", "main", true, "null"},
      {"another page of the site", "cancel_scan", www + "/help?q=1#top", "", "main", true, "null"},
      {"the host without www.", "cancel_scan", bare + "/x", "", "main", true, "null"},
      {"another host", "cancel_scan", "https://evil.example/", "", "main", false, refused("cancel_scan")},
      {"plain http", "cancel_scan", "http://www." + vendor_host() + "/", "", "main", false,
       refused("cancel_scan")},
      {"the view shows another site", "cancel_scan", scanner_page_url(), "https://evil.example/", "main",
       false, refused("cancel_scan")},
      {"another window", "cancel_scan", scanner_page_url(), "", "second", false, refused("cancel_scan")},
      {"letter case", "Cancel_scan", scanner_page_url(), "", "main", false, refused("Cancel_scan")},
      {"a built-in outside the default sets", "plugin:window|close", scanner_page_url(), "", "main", false,
       refused("plugin:window|close")},
      {"a name nobody grants", "no_such_command", scanner_page_url(), "", "main", false,
       refused("no_such_command")},
      {"a granted command the handler declines", "scan_environment", scanner_page_url(), "", "main", false,
       json("Command scan_environment not found").dump()},
      {"the tray group", "plugin:tray|new", scanner_page_url(), "", "main", false,
       json("Command plugin:tray|new not found").dump()},
      {"a built-in this shell lacks", "plugin:menu|new", scanner_page_url(), "", "main", false,
       json("Command plugin:menu|new is not supported by this shell").dump()},
      {"a built-in", "plugin:app|name", scanner_page_url(), "", "main", true, R"("Vardlune Lite")"},
  };
  for (const Row& row : rows) {
    // The policy judges the label of the window handed in, so "second" is refused with the same
    // command and address that "main" is granted.
    FakeWindow window(row.window);
    // Without this, a command that reached the handler in an earlier row would count for this one.
    handled_.clear();
    const Answer answer = call(row.command, json::object(), row.page_url, row.view_uri, "page-a", &window);
    EXPECT_TRUE(answer.done) << row.what;
    EXPECT_EQ(answer.ok, row.ok) << row.what;
    EXPECT_EQ(answer.json, row.reply) << row.what;
    // Only these two commands can reach the handler, and only when they are not refused. For
    // "another host" the command is cancel_scan but the reply is a refusal, so the record must be
    // empty. For scan_environment the reply is "not found", so the record must hold it.
    const bool reaches_handler = row.command == "cancel_scan" || row.command == "scan_environment";
    EXPECT_EQ(!handled_.empty(), reaches_handler && answer.json != refused(row.command)) << row.what;
  }
}

// The application's own page for a failed load: whatever its script sends,
// no command and no built-in runs.  The web view names the failed address
// as its own while that page is shown, so the relay's address must decide.
TEST_F(ShellCoreTest, LocalPageCallsNothing) {
  const std::string local(kLocalPageAddress);
  const auto names = core_.context().policy.command_names();
  // An empty list would let the loops below pass without testing anything.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    // Tries the view at the local page and at the scanner page. The second would be granted if the
    // view's address decided alone.
    for (const std::string& view_uri : {local, scanner_page_url()}) {
      const Answer answer = call(name, json::object(), local, view_uri);
      EXPECT_TRUE(answer.done && !answer.ok) << name << " from the local page (view at " << view_uri << ")";
      EXPECT_EQ(answer.json, refused(name)) << name;
    }
  }
  // The message is evaluated only on failure, when the record has an entry, so front() is valid
  // there.
  EXPECT_TRUE(handled_.empty()) << handled_.front() << " reached the handler";
}

TEST_F(ShellCoreTest, WindowQueriesAnswerFromTheWindowAndTheHost) {
  // The point (2000, 10) falls on the right screen, which starts at x 1920. The point (-5, 10) is
  // on no screen, and that is a successful null rather than a failure. The window list is written
  // with json::array because a single value in braces can be read as the value itself.
  const struct {
    const char* command;
    json args;
    json expected;
  } rows[] = {
      {"plugin:window|inner_size", json::object(), {{"width", 2320}, {"height", 1640}}},
      {"plugin:window|scale_factor", json::object(), 2.0},
      {"plugin:window|theme", json::object(), "dark"},
      {"plugin:window|get_all_windows", json::object(), json::array({"main"})},
      {"plugin:window|cursor_position", json::object(), {{"x", 12}, {"y", 34}}},
      {"plugin:window|monitor_from_point",
       {{"x", 2000}, {"y", 10}},
       {{"name", "right"},
        {"position", {{"x", 1920}, {"y", 0}}},
        {"size", {{"width", 2560}, {"height", 1440}}},
        {"scaleFactor", 2.0}}},
      {"plugin:window|monitor_from_point", {{"x", -5}, {"y", 10}}, nullptr},
      {"plugin:window|is_maximized", json::object(), false},
  };
  for (const auto& row : rows) {
    const Answer answer = call(row.command, row.args);
    ASSERT_TRUE(answer.ok) << row.command << " " << answer.json;
    EXPECT_EQ(json::parse(answer.json), row.expected) << row.command << " " << row.args;
  }
  // Comes after the rows because one of them expects the window not to be maximized yet.
  call("plugin:window|internal_toggle_maximize");
  EXPECT_TRUE(main_.maximized);
}

TEST_F(ShellCoreTest, EventsReachOnlyTheDocumentThatListens) {
  // The subscription belongs to this window and to the token page-a. The handler number is the
  // page's own and comes back in each delivered message so the page knows what to run.
  const Answer listened = call("plugin:event|listen", {{"event", "scan-progress"}, {"handler", 7u}},
                               scanner_page_url(), "", "page-a");
  ASSERT_TRUE(listened.ok) << listened.json;
  // Another document of the same window emits; only page-a hears it.
  ASSERT_TRUE(call("plugin:event|emit", {{"event", "scan-progress"}, {"payload", {{"n", 1}}}},
                   scanner_page_url(), "", "page-b")
                  .ok);
  // Exactly one delivery shows that the emitting document, page-b, did not get its own event back.
  ASSERT_EQ(main_.delivered.size(), 1u);
  EXPECT_EQ(main_.delivered[0].first, "page-a");
  // Compared as parsed JSON, so the order of keys in the message does not matter.
  EXPECT_EQ(json::parse(main_.delivered[0].second),
            json({{"handlers", {7u}}, {"event", "scan-progress"}, {"payload", {{"n", 1}}}}));

  // Progress from the application takes the same road.
  core_.events().emit("scan-progress", R"({"final":true})");
  ASSERT_EQ(main_.delivered.size(), 2u);
  EXPECT_EQ(main_.delivered[1].first, "page-a");

  // Events of other names, or for another window, reach nobody.
  call("plugin:event|emit", {{"event", "other"}});
  // The event name matches the listener, so only the target keeps this one from being delivered.
  call("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "scan-progress"}});
  EXPECT_EQ(main_.delivered.size(), 2u);
  // The same call aimed at main is delivered, which shows that the silence before came from the
  // target and not from the missing payload.
  call("plugin:event|emit_to", {{"target", "main"}, {"event", "scan-progress"}});
  EXPECT_EQ(main_.delivered.size(), 3u);

  // A new document in the window drops the old one's listeners.
  core_.events().forget_window("main");
  // The window is still registered here; only its listeners are gone, so the count stays at three.
  core_.events().emit("scan-progress", "{}");
  EXPECT_EQ(main_.delivered.size(), 3u);
}

TEST_F(ShellCoreTest, UnlistenStopsDelivery) {
  const Answer listened = call("plugin:event|listen", {{"event", "e2e-ping"}, {"handler", 1u}});
  ASSERT_TRUE(listened.ok);
  // The reply to listen is the subscription's id as JSON text. It is parsed and handed back as
  // eventId, because unlisten takes that id and not the handler number.
  const Answer stopped =
      call("plugin:event|unlisten", {{"event", "e2e-ping"}, {"eventId", json::parse(listened.json)}});
  ASSERT_TRUE(stopped.ok) << stopped.json;
  call("plugin:event|emit", {{"event", "e2e-ping"}});
  EXPECT_TRUE(main_.delivered.empty());
  // An event name is checked when the page subscribes, and a bad one fails the call as an invalid
  // argument.
  const Answer bad = call("plugin:event|listen", {{"event", "bad name!"}, {"handler", 2u}});
  EXPECT_FALSE(bad.ok);
  // Only the start is compared, which leaves the wording of the reason free to change.
  EXPECT_TRUE(json::parse(bad.json).get<std::string>().starts_with(
      "invalid args `event` for command `plugin:event|listen`"))
      << bad.json;
}

}  // namespace
}  // namespace vardlune_lite
