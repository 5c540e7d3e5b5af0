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
      // Schemes the web view cannot show would replace the page with an error.
      {"mailto:someone@example.com", true, Refuse, Refuse},
      {"mailto:someone@example.com", false, Refuse, Refuse},
      {"vardlune-lite://error/", false, Refuse, Refuse},
      {"tel:+15550100", true, Refuse, Refuse},
      {"zoommtg://join?x=1", true, Refuse, Refuse},
      {"javascript:void(0)", true, Proceed, Refuse},
      {"blob:https://www." + vendor_host() + "/1234", false, Proceed, Refuse},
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

// One browser per user gesture: a page that clicks links in a loop after
// one real click gets one; a held key is one gesture however long it
// autorepeats; an opener still running never holds back the next gesture.
TEST(BrowserGateTest, AdmitsOneOpeningPerGesture) {
  BrowserGate gate;
  EXPECT_FALSE(gate.admit()) << "no input yet";
  gate.note_button_press();
  EXPECT_TRUE(gate.admit());
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(gate.admit()) << "the same click, try " << i;
  gate.note_button_press();
  EXPECT_TRUE(gate.admit()) << "a second click while the first opener may still run";

  constexpr unsigned kReturn = 36, kSpace = 65;
  gate.note_key_press(kReturn);
  EXPECT_TRUE(gate.admit());
  for (int repeat = 0; repeat < 50; ++repeat) {
    gate.note_key_press(kReturn);  // autorepeat: presses without releases
    ASSERT_FALSE(gate.admit()) << "autorepeat " << repeat;
  }
  gate.note_key_press(kSpace);
  EXPECT_TRUE(gate.admit()) << "another key pressed while the first is held";
  gate.note_key_release(kReturn);
  gate.note_key_press(kReturn);
  EXPECT_TRUE(gate.admit()) << "released and pressed again";

  // The release went to another window: the next press is a new gesture.
  gate.forget_held_keys();
  gate.note_key_press(kReturn);
  EXPECT_TRUE(gate.admit());
}

}  // namespace
}  // namespace vardlune_lite
