/*
 * Enforces the navigation policy on a web view and its context. Navigations are judged twice, on
 * the request and again on the main frame's response, with the verdicts coming from the shared
 * navigation code. Input handlers only observe presses and feed the browser gate, while downloads
 * and new views are refused outright. It also clears stored service worker data asynchronously.
 */
#include "shell/gtk/web_guards_gtk.h"

#include <memory>

#include "shell/gtk/network_hooks.h"
#include "shell/navigation.h"
#include "shell/open_in_browser.h"

namespace vardlune_lite {
namespace {

// Holds references and not copies: the policy and the label must outlive the signal connection
// that owns this object.
struct Guard {
  const Policy& policy;
  const std::string& label;
};

// The signal arrives once a download has begun, so refusing it means cancelling.
void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

// Returns TRUE when the decision was made here. FALSE leaves it open for later handlers and
// finally WebKit's default, which is why Proceed does not call "use" itself.
gboolean judge_request(WebKitPolicyDecision* decision, const Guard& guard) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // A missing address is judged as an empty string, so the policy code never receives null.
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto verdict =
      judge_navigation_request(guard.policy, guard.label, uri ? uri : "",
                               webkit_navigation_action_is_user_gesture(action), other_sites_allowed());
  if (verdict == NavigationVerdict::Proceed) return FALSE;
  // Handing the address to the browser does not let the view load it too: the decision is still
  // ignored below.
  if (verdict == NavigationVerdict::OpenInBrowser) open_in_browser(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean judge_response(WebKitPolicyDecision* decision, const Guard& guard) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  // Subresources and the documents of inner frames are not judged here; only the main document of
  // the top frame is.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (judge_main_frame_response(guard.policy, guard.label, uri ? uri : "") == NavigationVerdict::Proceed ||
      other_sites_allowed()) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
  const auto& guard = *static_cast<const Guard*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // A new window is never made ("create" below), but a link the user
      // clicked towards another site still reaches the browser.
      return judge_request(decision, guard);
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return judge_response(decision, guard);
  }
  return FALSE;
}

// What the gate counts as one user gesture: a press that reached the view.
// A double click's extra event is not another press.
gboolean note_button(GtkWidget*, GdkEventButton* event, gpointer) {
  // Returning FALSE lets the press travel on to the page; the handler only takes note of it.
  if (event->type == GDK_BUTTON_PRESS) browser_gate().note_button_press();
  return FALSE;
}

gboolean note_key(GtkWidget*, GdkEventKey* event, gpointer) {
  if (event->type == GDK_KEY_PRESS) {
    // The hardware keycode names the physical key, so a release matches its press even when Shift
    // changed the symbol in between.
    browser_gate().note_key_press(event->hardware_keycode);
  } else {
    browser_gate().note_key_release(event->hardware_keycode);
  }
  return FALSE;
}

// Once focus is lost, the release of a held key goes to another window and never arrives here, so
// the held keys are dropped.
gboolean forget_keys(GtkWidget*, GdkEvent*, gpointer) {
  browser_gate().forget_held_keys();
  return FALSE;
}

// Pages may not open windows of their own.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void cleared(GObject* manager, GAsyncResult* result, gpointer data) {
  // Takes back the callback allocated in clear_service_workers, so it is freed on both the success
  // and the failure path.
  std::unique_ptr<std::function<void(std::string)>> done(
      static_cast<std::function<void(std::string)>*>(data));
  GError* error = nullptr;
  std::string text;
  if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error)) {
    // An empty text means success to the callback, so a failure without details still needs some
    // words.
    text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
  }
  (*done)(std::move(text));
}

}  // namespace

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(cancel_download), nullptr);
}

void guard_navigation(WebKitWebView* view, const Policy& policy, const std::string& window_label) {
  // The guard belongs to the connection: the notifier deletes it when the handler is disconnected
  // or the view is finalized.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(decide_policy), new Guard{policy, window_label},
      [](gpointer data, GClosure*) { delete static_cast<Guard*>(data); }, GConnectFlags{});
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(note_button), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(note_key), nullptr);
  // Presses and releases share one handler, which tells them apart by event type.
  g_signal_connect(view, "key-release-event", G_CALLBACK(note_key), nullptr);
  g_signal_connect(view, "focus-out-event", G_CALLBACK(forget_keys), nullptr);
}

// Returns before the data is gone; `done` runs later from the main loop, with an empty string on
// success, and must be callable. Work that relies on the cleared state belongs in it.
void clear_service_workers(WebKitWebContext* context, std::function<void(std::string error)> done) {
  // Cache storage is where workers keep the responses they serve offline.
  constexpr auto kWorkerData = static_cast<WebKitWebsiteDataTypes>(
      WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS | WEBKIT_WEBSITE_DATA_DOM_CACHE);
  // A time span of 0 clears entries of every age. The callback moves to the heap because it has to
  // survive until `cleared` runs.
  webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(context), kWorkerData, 0,
                                    nullptr, cleared, new std::function<void(std::string)>(std::move(done)));
}

}  // namespace vardlune_lite
