// A configured window with its web view, on GTK 3 + WebKitGTK.  Created on
// the main thread when the loop is ready; registers itself with the core
// and unregisters when GTK destroys the window.  All members are used on
// the main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "config/app_context.h"
#include "shell/local_page.h"
#include "shell/platform.h"

namespace vardlune_lite {

class ShellCore;

class GtkShellWindow final : public ShellWindow {
 public:
  static std::expected<std::unique_ptr<GtkShellWindow>, std::string> create(GtkApplication* app,
                                                                            ShellCore& core,
                                                                            const WindowConfig& config,
                                                                            GdkPixbuf* icon);
  ~GtkShellWindow() override;
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;

  // Loads the configured page; the window is created without it (see the
  // start-up order in app_gtk.cc).
  void load_page();
  void present();

  const std::string& label() const override { return config_.label; }
  std::string title() const override;
  double scale_factor() const override;
  Point inner_position() const override;
  Point outer_position() const override;
  Extent inner_size() const override;
  Extent outer_size() const override;
  WindowFlags flags() const override;
  std::optional<MonitorInfo> current_monitor() const override;
  std::optional<std::string> theme() const override;
  void toggle_maximize() override;
  Point webview_position() const override;
  Extent webview_size() const override;
  void deliver_event(const std::string& page_token, const std::string& message_json) override;

 private:
  GtkShellWindow(ShellCore& core, WindowConfig config);
  std::expected<void, std::string> build(GtkApplication* app, GdkPixbuf* icon);

  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* failing_uri, GError* error,
                                 gpointer self);
  static gboolean on_tls_refused(WebKitWebView* view, char* failing_uri, GTlsCertificate* certificate,
                                 GTlsCertificateFlags errors, gpointer self);
  static gboolean on_response(WebKitWebView* view, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type, gpointer self);
  static void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean on_answer_overdue(gpointer self);

  // Replaces the failed page at `address` with the application's own page.
  void show_local_page(PageProblem problem, const std::string& address);
  void stop_answer_timer();
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);

  ShellCore& core_;
  WindowConfig config_;
  GtkWidget* window_ = nullptr;  // owned by GTK; null once destroyed
  WebKitWebView* view_ = nullptr;

  // The local page: what the one being loaded says, what the one shown says
  // (none while a page of the site is shown), and the address it retries.
  std::optional<PageProblem> loading_problem_;
  std::optional<PageProblem> shown_problem_;
  std::string problem_address_;
  // A failure the shell itself caused (a server error refused, a load
  // stopped for taking too long), reported when the load then fails.
  std::optional<PageProblem> pending_problem_;
  guint answer_timer_ = 0;
  PageCrashes crashes_;
};

}  // namespace vardlune_lite
