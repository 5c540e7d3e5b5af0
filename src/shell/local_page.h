// The application's own page, shown in the window when the site's page
// cannot be: no network, a site that does not answer, a certificate the web
// view refused, or a page whose process keeps ending.  It says what happened
// in plain words, names the address and offers "Try again".
//
// The page lives at an address of the application's own scheme, never at the
// site's origin: the policy grants it no command and no built-in, and the
// script interface is not injected into it.  No page can navigate there
// (shell/navigation.h refuses schemes the web view cannot show); only the
// backend shows it, as the failed load's replacement.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vardlune_lite {

enum class PageProblem {
  NoConnection,        // offline, or the site's name could not be looked up
  NoAnswer,            // refused, timed out, or answered with a server error
  CertificateRefused,  // the site's certificate was not trusted
  PageStopped,         // the page's process ended, again and again
};

// The document address of the local page, and the pattern (in WebKit's user
// script terms) that keeps the script interface out of it.
inline constexpr std::string_view kLocalPageAddress = "vardlune-lite://local/problem";
inline constexpr std::string_view kLocalPagePattern = "vardlune-lite://local/*";

// How long a page may take to start arriving before the site counts as not
// answering.
inline constexpr std::chrono::seconds kPageAnswerTimeout{30};

// The whole page for `problem` at `address` (the page that failed; also
// where "Try again" goes).  Everything taken from `address` is escaped.
std::string local_page_html(PageProblem problem, std::string_view address, std::string_view product_name);

// Whether the page should try again by itself when the network comes back.
bool retries_when_online(PageProblem problem);

// After the page's process ended: reload it, at most kMaxReloads times in a
// row, then give up and show the local page.  A crash more than kQuiet after
// the previous one starts a new row.  Main thread only.
class PageCrashes {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxReloads = 3;
  static constexpr std::chrono::minutes kQuiet{2};

  // True: reload the page; false: show the local page (PageStopped).
  bool reload_after_crash(Clock::time_point now);

 private:
  int in_a_row_ = 0;
  Clock::time_point last_{};
};

}  // namespace vardlune_lite
