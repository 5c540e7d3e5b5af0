// Which pages the window may show, for the compiled policy.
#include "shell/navigation.h"

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "config/identity.h"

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
      {"https://evil.example/", false, Proceed, Refuse},  // a frame may show it; the window may not
      {"https://evil.example/", true, OpenInBrowser, Refuse},
      {"http://www." + vendor_host() + "/", true, OpenInBrowser, Refuse},
      {"https://www." + vendor_host() + ":8443/", true, OpenInBrowser, Refuse},
      {"https://user@www." + vendor_host() + "/", true, Proceed, Refuse},
      {"file:///etc/passwd", false, Refuse, Refuse},
      {"FILE:///etc/passwd", true, Refuse, Refuse},
      {"mailto:someone@example.com", true, Proceed, Refuse},
      {"about:blank", false, Proceed, Refuse},
      {"", false, Proceed, Refuse},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(judge_navigation_request(policy, "main", row.url, row.user_gesture), row.request)
        << row.url << (row.user_gesture ? " (user)" : "");
    EXPECT_EQ(judge_main_frame_response(policy, "main", row.url), row.response) << row.url;
  }
  EXPECT_EQ(judge_main_frame_response(policy, "second", scanner_page_url()), Refuse)
      << "no window but main is granted anything";
}

}  // namespace
}  // namespace vardlune_lite
