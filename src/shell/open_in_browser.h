// Hands a web address to the user's browser: `open URL` on macOS, the
// desktop's default handler (`xdg-open URL`) elsewhere; the program is
// picked by the build (browser_program_*.cc).  No shell, the exact argument
// list, and the child is waited for on a thread of its own, so that a
// browser that stays in the foreground never holds the window's thread.
#pragma once

#include <string>
#include <string_view>

namespace vardlune_lite {

// The program that opens addresses in the user's browser.
std::string_view browser_program();

// Returns at once; callable from any thread.  What the program prints is
// captured and dropped: the application prints nothing.
void open_in_browser(std::string url);

}  // namespace vardlune_lite
