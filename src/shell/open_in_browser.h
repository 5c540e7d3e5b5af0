// Hands a web address to the user's browser: `open URL` on macOS, the
// desktop's default handler (`xdg-open URL`) elsewhere; the program is
// picked by the build (browser_program_*.cc).  No shell, the exact argument
// list, and the child is waited for on a thread of its own, so that a
// browser that stays in the foreground never holds the window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vardlune_lite {

// The program that opens addresses in the user's browser.
std::string_view browser_program();

// How many browsers one person's input may start: one per user gesture (a
// press of a mouse button or a key that reached the window), and none while
// the last one is still being started.  A page script that clicks links in
// a loop, or a frame that navigates on every event, gets one at most.
// note_input() and admit() are called on the window's thread; finished()
// from the thread that waited for the program.
class BrowserGate {
 public:
  void note_input() { ++inputs_; }
  // True when an opening may start now; it is then outstanding until
  // finished().
  bool admit();
  void finished() { outstanding_.store(false); }

 private:
  std::uint64_t inputs_ = 0;  // window's thread only
  std::uint64_t used_ = 0;    // the input the last opening spent; window's thread only
  std::atomic<bool> outstanding_{false};
};

// The process's one gate: every window's input counts towards it.
BrowserGate& browser_gate();

// Starts the browser on `url` when `gate` admits it; false when it did not.
// Returns at once; the gate is told when the program has ended.  What the
// program prints is captured and dropped: the application prints nothing.
bool open_in_browser(std::string url, BrowserGate& gate = browser_gate());

}  // namespace vardlune_lite
