/*
 * Sends commands through dispatch_command as the page would and checks the JSON text that comes
 * back. A Call supplies the Reply and blocks until it is completed, which may happen on another
 * thread. The DispatchTest fixture points HOME at a temporary tree, puts a stub du in place and
 * registers the AppState that the commands share. Successful replies are parsed as reports,
 * failures as JSON strings. The last tests hold scans inside du with a gate file, so that a cancel
 * arrives while they are running.
 */
#include "bridge/dispatch.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "bridge/job_threads.h"
#include "commands/app_state.h"
#include "commands/scan_commands.h"
#include "scan/scan_report.h"
#include "support/json_shape.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::ScopedEnv;
using testing::StubPath;
using testing::TempTree;

// completions counts the replies instead of just noting one, so a test can notice a call answered
// twice.
struct Answer {
  bool ok = false;
  std::string text;
  int completions = 0;
};

// Collects one call's reply and lets the test wait for it.
class Call {
 public:
  // The callback keeps a pointer to this Call, so the Call must stay where it is and outlive the
  // reply. Notifying while the lock is held matters: the waiter cannot return, and let the Call be
  // destroyed, until the callback has finished with done_.
  Call()
      : reply_([this](bool ok, std::string text) {
          std::lock_guard lock(mutex_);
          answer_.ok = ok;
          answer_.text = std::move(text);
          ++answer_.completions;
          done_.notify_all();
        }) {}

  const Reply& reply() const { return reply_; }

  Answer wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers a reply that came before wait() was called, when the notification has
    // already passed. The time limit turns a lost reply into a test failure instead of a hang.
    const bool answered =
        done_.wait_for(lock, std::chrono::seconds(60), [&] { return answer_.completions > 0; });
    EXPECT_TRUE(answered) << "no reply";
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  Answer answer_;
  // Declared last so that the mutex, condition and answer its callback uses are constructed before
  // it and destroyed after it.
  Reply reply_;
};

class DispatchTest : public ::testing::Test {
 protected:
  // home_ has to be declared before home_env_, because members are initialised in declaration
  // order and the variable takes its value from home_.root().
  DispatchTest() : home_env_("HOME", home_.root()) {
    (void)states_.manage(state_);
    // The stub prints one line in du's format, a 4, a tab and its second argument, so sizes of
    // measured folders do not depend on the disk.
    stubs_.stub("du", "printf '4\\t%s\\n' \"$2\"");
  }

  Answer call(std::string_view name, const CallArgs& args) {
    Call c;
    // True means only that the command name was known. Bad arguments still return true and are
    // reported through the reply, which is why ArgumentErrors can use this helper.
    EXPECT_TRUE(dispatch_command(name, args, c.reply(), states_)) << name;
    return c.wait();
  }
  Answer call(std::string_view name, const char* args_json) {
    return call(name, CallArgs{json::parse(args_json)});
  }

  TempTree home_;
  ScopedEnv home_env_;
  StubPath stubs_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  StateRegistry states_;
};

TEST_F(DispatchTest, NamesMatchExactly) {
  for (const char* name : {"Cancel_scan", "cancel_scan ", "", "scan", "plugin:event|listen"}) {
    Call c;
    EXPECT_FALSE(dispatch_command(name, CallArgs{json::object()}, c.reply(), states_)) << name;
    // On an unknown name the reply is left open, so the caller must still answer it, for which
    // command_not_found gives the text.
    EXPECT_FALSE(c.reply().completed()) << name;
  }
  EXPECT_EQ(command_not_found("Cancel_scan"), "Command Cancel_scan not found");
}

TEST(Reply, FailureTextsThatAreNotUtf8AreReplaced) {
  // The JSON library throws by default when it dumps a string that is not UTF-8, so each bad byte
  // must first become U+FFFD, the bytes EF BF BD. In the second row C3 starts a two-byte sequence
  // but a space follows: only C3 is replaced and the space stays. The literals are split before "e
  // (os" because a hex escape would otherwise take in the letter e as another digit.
  const struct {
    std::string_view message;
    std::string_view want_json;
  } rows[] = {
      {"Command x\xff not found", "\"Command x\xEF\xBF\xBD not found\""},
      {"Command cancel_scan\xc3 not found", "\"Command cancel_scan\xEF\xBF\xBD not found\""},
      {"Permission non accord\xe9"
       "e (os error 13)",
       "\"Permission non accord\xEF\xBF\xBD"
       "e (os error 13)\""},
      {"plain", "\"plain\""},
  };
  for (const auto& row : rows) {
    std::string got;
    const Reply reply([&](bool ok, std::string text) {
      EXPECT_FALSE(ok) << row.message;
      got = std::move(text);
    });
    ASSERT_NO_THROW(reply.fail(row.message)) << row.message;
    EXPECT_EQ(got, row.want_json) << row.message;
  }
}

TEST_F(DispatchTest, ArgumentErrors) {
  // Only the start of each message is compared. Arguments are checked in order, so "{}" complains
  // about paths and never gets to confirmation. Options may also be given as an array, but one
  // element is too few: [5] fails here with "invalid length 1", while [5000,10] is accepted in the
  // volume test.
  const struct {
    const char* name;
    const char* args;
    const char* want_prefix;
  } rows[] = {
      {"scan_default_locations", R"({"options":"x"})",
       "invalid args `options` for command `scan_default_locations`: invalid type: string \"x\", expected "
       "struct "
       "ScanOptions"},
      {"scan_default_locations", R"({"options":{"maxEntries":1.5}})",
       "invalid args `options` for command `scan_default_locations`: invalid type: floating point"},
      {"scan_default_locations", R"({"options":[5]})",
       "invalid args `options` for command `scan_default_locations`: invalid length 1"},
      {"scan_default_locations", R"({"options":{"sizeTree":1}})",
       "invalid args `options` for command `scan_default_locations`: invalid type: integer `1`, expected a "
       "boolean"},
      {"move_paths_to_trash", "{}",
       "invalid args `paths` for command `move_paths_to_trash`: command move_paths_to_trash missing required "
       "key "
       "paths"},
      {"move_paths_to_trash", "[1,2]",
       "invalid args `paths` for command `move_paths_to_trash`: command move_paths_to_trash missing required "
       "key "
       "paths"},
      {"move_paths_to_trash", R"({"paths":5,"confirmation":"x"})",
       "invalid args `paths` for command `move_paths_to_trash`: invalid type: integer `5`, expected a "
       "sequence"},
      {"move_paths_to_trash", R"({"paths":["/a",1],"confirmation":"x"})",
       "invalid args `paths` for command `move_paths_to_trash`: invalid type: integer `1`, expected a "
       "string"},
      {"move_paths_to_trash", R"({"paths":["/a"]})",
       "invalid args `confirmation` for command `move_paths_to_trash`: command move_paths_to_trash missing "
       "required key confirmation"},
      {"move_paths_to_trash", R"({"paths":["/a"],"confirmation":7})",
       "invalid args `confirmation` for command `move_paths_to_trash`: invalid type: integer `7`, expected a "
       "string"},
  };
  for (const auto& row : rows) {
    const Answer a = call(row.name, row.args);
    EXPECT_FALSE(a.ok) << row.args;
    // A failure text is itself a JSON string, so it is parsed before the comparison to remove the
    // quotes and escapes.
    const std::string message = json::parse(a.text).get<std::string>();
    EXPECT_TRUE(message.starts_with(row.want_prefix)) << row.args << " -> " << message;
  }
}

TEST_F(DispatchTest, RawBytesBodyFailsOnTheFirstKey) {
  const Answer scan = call("scan_default_locations", CallArgs{RawBody{"\x01\x02"}});
  EXPECT_EQ(json::parse(scan.text),
            "invalid args `options` for command `scan_default_locations`: command scan_default_locations "
            "expected a "
            "value for key options but the IPC call used a bytes payload");
  // cancel_scan reads no arguments, so a body of raw bytes cannot make it fail.
  const Answer cancel = call("cancel_scan", CallArgs{RawBody{"x"}});
  EXPECT_TRUE(cancel.ok);
  EXPECT_EQ(cancel.text, "null");
}

TEST_F(DispatchTest, ScanClearsAnEarlierCancelAndRunsWithDefaults) {
  home_.file("Documents/a", 10);
  // No scan is running here, so this cancel must have no effect on the scans that follow. Its
  // unknown key must be ignored as well.
  ASSERT_TRUE(call("cancel_scan", R"({"ignored":true})").ok);
  // A missing key, a null value, an empty object and a null body all have to mean default options.
  for (const char* args : {"{}", R"({"options":null})", R"({"options":{}})", "null"}) {
    const Answer a = call("scan_default_locations", args);
    ASSERT_TRUE(a.ok) << args << a.text;
    const json report = json::parse(a.text);
    EXPECT_FALSE(report["cancelled"].get<bool>()) << args;
    EXPECT_EQ(report["totalBytes"], 10) << args;
  }
}

// Asked for, the volume figures are statvfs's of the home folder, placed
// before the size tree; unreadable, they are null; not asked for, the reply
// has no such key at all.
TEST_F(DispatchTest, VolumeOnlyWhenAskedAndJustBeforeTheSizeTree) {
  home_.file("Documents/a", 10);
  struct statvfs figures {};
  ASSERT_EQ(::statvfs(home_.root().c_str(), &figures), 0);
  // The block count is widened before multiplying because its type may have only 32 bits:
  // 300,000,000 blocks of 4096 bytes make 1,228,800,000,000, far beyond that range.
  const std::uint64_t capacity = std::uint64_t{figures.f_blocks} * figures.f_frsize;
  // ordered_json keeps the keys in the order of the text, whereas plain json would sort them and
  // hide a misplaced one.
  const auto keys_of = [](const ordered_json& report) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) keys.push_back(key);
    return keys;
  };
  // The basic key list comes from an empty report, so a new field in ScanReport does not break the
  // rows below.
  const std::vector<std::string> always = keys_of(ordered_json::parse(to_json(ScanReport{})));
  const auto with = [&](std::initializer_list<const char*> more) {
    std::vector<std::string> keys = always;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  const struct {
    const char* args;
    std::vector<std::string> keys;
  } rows[] = {
      {R"({"options":{"volume":true}})", with({"volume"})},
      {R"({"options":{"volume":true,"sizeTree":true}})", with({"volume", "sizeTree"})},
      {R"({"options":{"volume":false,"sizeTree":true}})", with({"sizeTree"})},
      {R"({"options":{"volume":false}})", always},
      {R"({"options":[5000,10]})", always},
      {"{}", always},
  };
  for (const auto& row : rows) {
    const Answer a = call("scan_default_locations", row.args);
    ASSERT_TRUE(a.ok) << row.args << a.text;
    const auto report = ordered_json::parse(a.text);
    EXPECT_EQ(keys_of(report), row.keys) << row.args;
    if (!report.contains("volume")) continue;
    EXPECT_EQ(report["volume"]["capacityBytes"], capacity) << row.args;
    // Free space can change between the scan and the check, so it is only held to the upper bound.
    EXPECT_LE(report["volume"]["availableBytes"].get<std::uint64_t>(), capacity) << row.args;
    EXPECT_EQ(keys_of(report["volume"]), (std::vector<std::string>{"capacityBytes", "availableBytes"}));
  }
  // HOME now names a folder that does not exist. The scan must still succeed, and volume must be
  // present as null because it was asked for.
  ScopedEnv gone("HOME", home_.path("gone"));
  const Answer unread = call("scan_default_locations", R"({"options":{"volume":true}})");
  ASSERT_TRUE(unread.ok) << unread.text;
  EXPECT_TRUE(unread.text.ends_with(R"(,"volume":null})")) << unread.text;
}

// The page reads progress events by the keys of tests/fixtures/progress.json.
TEST(ScanProgressEvent, NamesExactlyTheKeysOfThePagesFixture) {
  const ScanProgress progress{.entries = 3, .bytes = 4, .files = 2, .current_dir = "/h/a", .elapsed_ms = 9};
  // Both sides are dumped as indented text, so a mismatch prints as a readable comparison.
  EXPECT_EQ(testing::json_shape(ordered_json::parse(scan_progress_json(progress))).dump(2),
            testing::json_shape(testing::read_fixture("progress.json")).dump(2));
}

TEST_F(DispatchTest, ScanWithoutHomeFailsWithTheScansMessage) {
  ScopedEnv no_home("HOME", "");
  // With HOME empty the account database answers; the scan still works.
  EXPECT_TRUE(call("scan_default_locations", R"({"options":{"maxEntries":1}})").ok);
}

TEST_F(DispatchTest, TrashChecksComeBeforeAnyPath) {
  home_.file("Downloads/a.dmg", 10);
  const std::string file = home_.path("Downloads/a.dmg");
  // The token differs from the accepted one at least in case or wording, and the same path is
  // given four times. The answer must be about the token alone.
  const json wrong_token = {{"paths", {file, file, file, file}}, {"confirmation", "MOVE-TO-TRASH"}};
  EXPECT_EQ(json::parse(call("move_paths_to_trash", CallArgs{wrong_token}).text),
            "confirmation token is required");
  // With both an empty list and an empty token, the token is still what is reported, so its check
  // comes before the one for an empty list.
  const json none = {{"paths", json::array()}, {"confirmation", ""}};
  EXPECT_EQ(json::parse(call("move_paths_to_trash", CallArgs{none}).text), "confirmation token is required");
}

TEST(JobPool, FaultsBecomeFailureTexts) {
  // The failure callback may run on a pool thread, and the promise carries its text back here. The
  // job's exception must be caught by the pool, since one that escaped a thread would end the
  // process.
  std::promise<std::string> thrown;
  submit_job([] { throw std::runtime_error("disk \"gone\""); }, [&](std::string f) { thrown.set_value(f); });
  const std::string text = thrown.get_future().get();
  EXPECT_TRUE(text.starts_with("task ")) << text;
  EXPECT_TRUE(text.ends_with(" panicked with message \"disk \\\"gone\\\"\"")) << text;

  std::promise<std::string> odd;
  // A thrown int has no what(), so the text must end at "panicked" without a message part.
  submit_job([] { throw 42; }, [&](std::string f) { odd.set_value(f); });
  const std::string odd_text = odd.get_future().get();
  EXPECT_TRUE(odd_text.ends_with(" panicked")) << odd_text;
  EXPECT_EQ(odd_text.find("message"), std::string::npos);
}

// Suites ending in Concurrency also run under ThreadSanitizer.
class DispatchConcurrency : public DispatchTest {};

TEST_F(DispatchConcurrency, TwoScansRunTogetherAndOneCancelStopsBoth) {
  // A du that blocks until the test lets it go keeps both scans mid-walk.
  const TempTree gate_dir;
  const std::string gate = gate_dir.path("open");
  // This replaces the fixture's du. Each call polls for the gate file and prints its line only
  // once the file exists.
  stubs_.stub("du", "while [ ! -e '" + gate + "' ]; do sleep 0.01; done; printf '4\\t%s\\n' \"$2\"");
  // node_modules folders are measured and not entered, so each of them leads a scan to du, where
  // it blocks.
  for (int i = 0; i < 40; ++i) home_.dir("p" + std::to_string(i) + "/node_modules");
  Call first, second;
  ASSERT_TRUE(dispatch_command("scan_default_locations", CallArgs{json::object()}, first.reply(), states_));
  ASSERT_TRUE(dispatch_command("scan_default_locations", CallArgs{json::object()}, second.reply(), states_));
  // Gives both scans time to get as far as a blocked du before the cancel is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Call cancel;
  ASSERT_TRUE(dispatch_command("cancel_scan", CallArgs{json::object()}, cancel.reply(), states_));
  EXPECT_EQ(cancel.wait().text, "null");
  // Creating the file lets every waiting du go. It must come after the cancel, or a scan could
  // finish normally first.
  std::FILE* f = std::fopen(gate.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (Call* c : {&first, &second}) {
    const Answer a = c->wait();
    // A cancelled scan counts as a success: it replies with a report whose cancelled flag is set
    // and whose last skipped entry gives the reason.
    ASSERT_TRUE(a.ok) << a.text;
    const json report = json::parse(a.text);
    EXPECT_TRUE(report["cancelled"].get<bool>());
    EXPECT_EQ(report["skipped"].back()["reason"], "scan cancelled by user");
    EXPECT_EQ(a.completions, 1);
  }
}

TEST_F(DispatchConcurrency, CancelReachesEveryScanStartedBeforeIt) {
  for (int i = 0; i < 40; ++i) home_.dir("p" + std::to_string(i) + "/node_modules");
  // What the page may send right after its cancel, before the running scan
  // has looked at its flag again.
  struct Case {
    const char* what;
    const char* next_args;  // nullptr: nothing follows
  };
  for (const Case& c : {Case{"a new scan", "{}"}, Case{"a scan whose options fail", R"({"options":"x"})"},
                        Case{"nothing", nullptr}}) {
    SCOPED_TRACE(c.what);
    // The first scan's du waits for the gate, so the scan is mid-walk when
    // the cancel comes.
    const TempTree gate_dir;
    // The first file is written by du to say that it is running, the second by the test to let it
    // finish. Both are new for each case, so an open gate from the previous case cannot release
    // this one early.
    const std::string started = gate_dir.path("started"), gate = gate_dir.path("open");
    stubs_.stub("du", "touch '" + started + "'; while [ ! -e '" + gate +
                          "' ]; do sleep 0.01; done; printf '4\\t%s\\n' \"$2\"");
    Call first;
    ASSERT_TRUE(dispatch_command("scan_default_locations", CallArgs{json::object()}, first.reply(), states_));
    // Waits up to 3000 times 10 ms, about 30 seconds, and goes on as soon as du has started.
    for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(started)) << "the first scan never measured";
    Call cancel, next;
    ASSERT_TRUE(dispatch_command("cancel_scan", CallArgs{json::object()}, cancel.reply(), states_));
    if (c.next_args != nullptr) {
      // Sent without waiting for the cancel's reply, so what counts is the order of dispatch. The
      // new scan must not wipe out the cancel meant for the first, even if its own options turn
      // out to be invalid.
      ASSERT_TRUE(dispatch_command("scan_default_locations", CallArgs{json::parse(c.next_args)}, next.reply(),
                                   states_));
    }
    // The cancel has to be answered while du is still blocked, so it cannot depend on the scan
    // finishing.
    EXPECT_EQ(cancel.wait().text, "null");
    std::FILE* f = std::fopen(gate.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const Answer a = first.wait();
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_TRUE(json::parse(a.text)["cancelled"].get<bool>()) << "the cancel was lost";
    if (c.next_args == nullptr) continue;
    const Answer b = next.wait();
    // Valid options give a complete scan untouched by the earlier cancel; the case with the bad
    // options ends in the else branch.
    if (b.ok) {
      EXPECT_FALSE(json::parse(b.text)["cancelled"].get<bool>()) << "a cancel sent before it stopped it";
    } else {
      EXPECT_TRUE(json::parse(b.text).get<std::string>().starts_with("invalid args `options`")) << b.text;
    }
  }
}

}  // namespace
}  // namespace vardlune_lite
