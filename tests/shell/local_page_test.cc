// The application's own page for a site that cannot be shown: its words,
// what it takes from the failed address, and that it is granted nothing.
#include "shell/local_page.h"

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "config/identity.h"
#include "shell/builtins.h"
#include "shell/navigation.h"

namespace vardlune_lite {
namespace {

using namespace std::chrono_literals;

TEST(LocalPageTest, SaysWhatHappenedNamesTheAddressAndOffersTryAgain) {
  const std::string url = scanner_page_url();
  const std::string host = "www." + vendor_host();
  struct Row {
    PageProblem problem;
    const char* heading;
  };
  for (const auto& [problem, heading] :
       {Row{PageProblem::NoConnection, "No connection"},
        Row{PageProblem::NoAnswer, "The site did not answer"},
        Row{PageProblem::CertificateRefused, "The site's certificate was refused"},
        Row{PageProblem::PageStopped, "The page stopped working"}}) {
    const std::string html = local_page_html(problem, url, "Vardlune Lite");
    SCOPED_TRACE(heading);
    EXPECT_NE(html.find(std::string("<h1>") + heading + "</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<strong>" + host + "</strong>"), std::string::npos);
    EXPECT_NE(html.find(">" + url + "</span>"), std::string::npos) << "the full address is shown";
    EXPECT_NE(html.find("data-address=\"" + url + "\""), std::string::npos) << "Try again goes back there";
    EXPECT_NE(html.find(">Try again</button>"), std::string::npos);
    EXPECT_NE(html.find("prefers-color-scheme: dark"), std::string::npos);
  }
}

TEST(LocalPageTest, EscapesEverythingTakenFromTheAddress) {
  const std::string hostile = "https://www." + vendor_host() + "/\"><script>alert(1)</script>?a='b'&c";
  const std::string html = local_page_html(PageProblem::NoAnswer, hostile, "Vardlune <Lite>");
  EXPECT_EQ(html.find("<script>alert"), std::string::npos) << html;
  EXPECT_EQ(html.find("\"><script>"), std::string::npos);
  EXPECT_NE(html.find("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;?a=&#39;b&#39;&amp;c"),
            std::string::npos);
  EXPECT_NE(html.find("Vardlune &lt;Lite&gt;"), std::string::npos);
  // An address that is not a web address is named whole, escaped.
  const std::string odd = local_page_html(PageProblem::NoConnection, "<x>", "Vardlune Lite");
  EXPECT_NE(odd.find("<strong>&lt;x&gt;</strong>"), std::string::npos);
}

// No grant of the policy reaches the local page, whatever the web view
// reports as its own address (WebKit names the failed address there).
TEST(LocalPageTest, IsGrantedNoCommandAndNoBuiltin) {
  auto context = build_app_context();
  ASSERT_TRUE(context.has_value());
  const Policy& policy = context->policy;
  const auto names = policy.command_names();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_FALSE(policy.check({name, "main", "main", std::string(kLocalPageAddress)}).has_value()) << name;
  }
  // Nor can a page take the window there.
  for (const bool gesture : {false, true}) {
    EXPECT_EQ(judge_navigation_request(policy, "main", kLocalPageAddress, gesture),
              NavigationVerdict::Refuse);
  }
  EXPECT_EQ(judge_main_frame_response(policy, "main", kLocalPageAddress), NavigationVerdict::Refuse);
}

TEST(LocalPageTest, RetriesByItselfOnlyWhenTheNetworkCanHelp) {
  EXPECT_TRUE(retries_when_online(PageProblem::NoConnection));
  EXPECT_TRUE(retries_when_online(PageProblem::NoAnswer));
  EXPECT_FALSE(retries_when_online(PageProblem::CertificateRefused))
      << "the same certificate would be refused";
  EXPECT_FALSE(retries_when_online(PageProblem::PageStopped));
}

TEST(PageCrashesTest, ReloadsAFewTimesInARowThenGivesUp) {
  PageCrashes crashes;
  auto now = PageCrashes::Clock::time_point{} + 1h;
  for (int i = 0; i < PageCrashes::kMaxReloads; ++i) {
    EXPECT_TRUE(crashes.reload_after_crash(now)) << "crash " << i;
    now += 5s;
  }
  EXPECT_FALSE(crashes.reload_after_crash(now)) << "a crash loop ends on the local page";
  now += 30s;
  EXPECT_FALSE(crashes.reload_after_crash(now)) << "still the same row";
  // A page that then ran for a while starts a new row.
  now += PageCrashes::kQuiet + 1s;
  EXPECT_TRUE(crashes.reload_after_crash(now));
  // A page that crashes each time a little after it loads never loops for good.
  int reloads = 0;
  for (int i = 0; i < 100; ++i) {
    now += 20s;
    reloads += crashes.reload_after_crash(now) ? 1 : 0;
  }
  EXPECT_LT(reloads, PageCrashes::kMaxReloads);
}

}  // namespace
}  // namespace vardlune_lite
