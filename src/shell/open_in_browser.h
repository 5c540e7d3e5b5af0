// Hands a web address to the user's browser: `open URL` on macOS, the
// desktop's default handler (`xdg-open URL`) elsewhere; the program is
// picked by the build (browser_program_*.cc).  No shell, the exact argument
// list, and the child is waited for on a thread of its own, so that a
// browser that stays in the foreground never holds the window's thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace vardlune_lite {

// The program that opens addresses in the user's browser.
std::string_view browser_program();

// How many browsers one person's input may start: one per user gesture (a
// press of a mouse button, or a key pressed down; a held key's autorepeat is
// the same gesture until the key is released).  A page script that clicks
// links in a loop, or a frame that navigates on every event, gets one at
// most.  An opener that is still running (xdg-open may last as long as the
// browser it started) does not hold back the next gesture's opening.
// Main thread only.
class BrowserGate {
 public:
  void note_button_press() { ++gestures_; }
  // `key` identifies the physical key (its hardware code).
  void note_key_press(unsigned key);
  void note_key_release(unsigned key) { held_.erase(key); }
  // The window lost the keyboard: the releases of held keys go elsewhere.
  void forget_held_keys() { held_.clear(); }
  // True when a gesture has come since the last opening; it is then spent.
  bool admit();

 private:
  std::uint64_t gestures_ = 0;
  std::uint64_t used_ = 0;  // the gesture the last opening spent
  std::set<unsigned> held_;
};

// The process's one gate: every window's input counts towards it.
BrowserGate& browser_gate();

// Starts the browser on `url` when `gate` admits it; false when it did not.
// Returns at once; a thread of its own reaps the program when it ends.  What the
// program prints is captured and dropped: the application prints nothing.
bool open_in_browser(std::string url, BrowserGate& gate = browser_gate());

}  // namespace vardlune_lite
