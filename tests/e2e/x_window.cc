/*
 * Finds, closes and resizes top-level windows through Xlib. Each function opens its own connection
 * and closes it before returning, so callers keep only window ids and sizes between calls. Both
 * searches look only at direct children of the root window, which is where the application's
 * windows are while no window manager puts frames around them.
 */
#include "x_window.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace vardlune_lite::e2e {

std::optional<FoundWindow> find_window(const std::string& display, const std::string& title) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  std::optional<FoundWindow> found;
  if (XQueryTree(d, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      char* name = nullptr;
      if (XFetchName(d, children[i], &name) && name) {
        if (title == name) found = FoundWindow{children[i], attributes.width, attributes.height};
        XFree(name);
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return found;
}

std::expected<void, std::string> ask_window_to_close(const std::string& display, unsigned long id) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::unexpected("cannot open display " + display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // With format 32 Xlib takes the data as longs, even where a long has 64 bits.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  XSendEvent(d, id, False, NoEventMask, &event);
  XSync(d, False);
  XCloseDisplay(d);
  return {};
}

std::expected<std::string, std::string> resize_main_window(const std::string& display, WindowSize content_now,
                                                           WindowSize content) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::unexpected("cannot open display " + display);
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window best = 0;
  long best_area = 0;
  XWindowAttributes best_attributes{};
  if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      // InputOnly windows are passed over as they draw nothing.
      if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
        continue;
      const long area = static_cast<long>(a.width) * a.height;
      // Of two windows with equal area the first one listed is kept.
      if (area > best_area) {
        best = children[i];
        best_area = area;
        best_attributes = a;
      }
    }
    if (children) XFree(children);
  }
  if (!best) {
    XCloseDisplay(d);
    return std::unexpected("no mapped window on " + display);
  }
  // For example, a window 930 high with content 900 high has a menu bar of 30, so content of 600
  // needs a window of 630. A wrong content_now shifts the result by the same amount.
  const int menu = best_attributes.height - content_now.height;
  XResizeWindow(d, best, static_cast<unsigned>(content.width), static_cast<unsigned>(content.height + menu));
  XSync(d, False);
  XCloseDisplay(d);
  // The toolkit lays the window out again and the page reflows a moment later.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(best));
  return std::string(id);
}

}  // namespace vardlune_lite::e2e
