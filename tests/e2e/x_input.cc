/*
 * Types a chord of keys into an X display through XTest, on a connection opened for that one call.
 * Every key name is turned into a key code before the first event is sent, so an unknown name
 * moves nothing and leaves no key held down.
 */
#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vardlune_lite::e2e {

std::expected<void, std::string> press_chord(const std::string& display, int x, int y,
                                             const std::vector<std::string>& chord) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::unexpected("cannot open display " + display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(d);
    return std::unexpected("the display has no XTest extension");
  }
  std::vector<KeyCode> codes;
  for (const auto& name : chord) {
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) {
      XCloseDisplay(d);
      return std::unexpected("no key for " + name);
    }
    codes.push_back(code);
  }
  // Screen -1 stands for the screen the pointer is already on.
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  for (KeyCode code : codes) XTestFakeKeyEvent(d, code, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return {};
}

}  // namespace vardlune_lite::e2e
