// Which pages the window may show, for the compiled policy.
#include "shell/navigation.h"

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "config/identity.h"
#include "shell/open_in_browser.h"

namespace vardlune_lite {
namespace {

using enum NavigationVerdict;

TEST(NavigationTest, WindowStaysOnTheGrantedSite) {
  auto context = build_app_context();
  ASSERT_TRUE(context.has_value());
  const Policy& policy = context->policy;
  const std::string www = "https://www." + vendor_host();
  const std::string bare = "https://" + vendor_host();
  struct Row {
    std::string url;
    bool user_gesture;
    NavigationVerdict request;   // any frame, before the request
    NavigationVerdict response;  // the main frame's response
  };
  const Row rows[] = {
      {scanner_page_url(), false, Proceed, Proceed},
      {www + "/pricing?x=1#top", true, Proceed, Proceed},
      {bare + "/free-mac-storage-scanner", false, Proceed, Proceed},
      // A script's navigation elsewhere is refused before its request leaves.
      {"https://evil.example/", false, Refuse, Refuse},
      {"http://evil.example/x", false, Refuse, Refuse},
      {"https://evil.example/", true, OpenInBrowser, Refuse},
      {"http://www." + vendor_host() + "/", true, OpenInBrowser, Refuse},
      {"https://www." + vendor_host() + ":8443/", true, OpenInBrowser, Refuse},
      // Never handed to the browser with a user name in it.
      {"https://user@www." + vendor_host() + "/", true, Refuse, Refuse},
      {"https://user@www." + vendor_host() + "/", false, Refuse, Refuse},
      {"file:///etc/passwd", false, Refuse, Refuse},
      {"FILE:///etc/passwd", true, Refuse, Refuse},
      {"mailto:someone@example.com", true, Proceed, Refuse},
      {"about:blank", false, Proceed, Refuse},
      {"data:text/html,hi", false, Proceed, Refuse},
      {"", false, Proceed, Refuse},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(judge_navigation_request(policy, "main", row.url, row.user_gesture), row.request)
        << row.url << (row.user_gesture ? " (user)" : "");
    EXPECT_EQ(judge_main_frame_response(policy, "main", row.url), row.response) << row.url;
  }
  // A test build that lets the window show other sites lets their frames load.
  EXPECT_EQ(judge_navigation_request(policy, "main", "https://evil.example/", false, true), Proceed);
  EXPECT_EQ(judge_navigation_request(policy, "main", "file:///etc/passwd", false, true), Refuse);
  EXPECT_EQ(judge_main_frame_response(policy, "second", scanner_page_url()), Refuse)
      << "no window but main is granted anything";
}

// One browser per user gesture, and none while one is being started: a page
// that clicks links in a loop after one real click gets one.
TEST(BrowserGateTest, AdmitsOneOpeningPerInputAndOneAtATime) {
  BrowserGate gate;
  EXPECT_FALSE(gate.admit()) << "no input yet";
  gate.note_input();
  EXPECT_TRUE(gate.admit());
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(gate.admit()) << "the same input, try " << i;
  gate.finished();
  EXPECT_FALSE(gate.admit()) << "finished, but no new input";
  gate.note_input();
  EXPECT_TRUE(gate.admit());
  gate.note_input();
  EXPECT_FALSE(gate.admit()) << "a new input while the last opening is outstanding";
  gate.finished();
  EXPECT_TRUE(gate.admit()) << "the input that came while it was outstanding";
}

}  // namespace
}  // namespace vardlune_lite
