#include "shell/gtk/main_window_gtk.h"

#include <utility>

#include "shell/gtk/menu_bar_gtk.h"
#include "shell/gtk/script_bridge_gtk.h"
#include "shell/gtk/web_guards_gtk.h"
#include "shell/navigation.h"
#include "shell/shell_core.h"

namespace vardlune_lite {
namespace {

// The menu bar sits inside the window unless the desktop shows it itself;
// the window grows by its height so the page keeps the configured size.
GtkWidget* in_window_menu_bar(GtkApplication* app) {
  gboolean shell_shows_menubar = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-shell-shows-menubar", &shell_shows_menubar, nullptr);
  GMenuModel* model = gtk_application_get_menubar(app);
  if (shell_shows_menubar || !model) return nullptr;
  // The bar asks for the width of all its menus.  Without a window manager
  // nothing holds the window to its minimum size, and a narrower window
  // would hand the bar's items a negative share of the width, which GTK
  // reports on standard error.  A scrolled window without scroll bars lets
  // the bar be clipped instead, at its own size whenever there is room.
  GtkWidget* clip = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(clip), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(clip), TRUE);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(clip), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(clip), gtk_menu_bar_new_from_model(model));
  return clip;
}

// Failures that leave the window as it is: a load that another replaced or
// the user stopped, and every refusal of the navigation guard (the page it
// would have left stays).
bool leaves_page_as_is(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) || error->domain == WEBKIT_POLICY_ERROR ||
         error->domain == WEBKIT_PLUGIN_ERROR;
}

PageProblem problem_for(const GError* error) {
  if (!g_network_monitor_get_network_available(g_network_monitor_get_default())) {
    return PageProblem::NoConnection;
  }
  // An offline machine fails at the name lookup, so a lookup failure reads
  // as no connection rather than as a wrong name.
  if (error->domain == G_RESOLVER_ERROR ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE)) {
    return PageProblem::NoConnection;
  }
  if (g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE))
    return PageProblem::CertificateRefused;
  return PageProblem::NoAnswer;
}

}  // namespace

GtkShellWindow::GtkShellWindow(ShellCore& core, WindowConfig config)
    : core_(core), config_(std::move(config)) {}

GtkShellWindow::~GtkShellWindow() {
  stop_answer_timer();
  g_signal_handlers_disconnect_by_data(g_network_monitor_get_default(), this);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_) {
      g_signal_handlers_disconnect_by_data(view_, this);
      g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    }
    core_.remove_window(config_.label);
    gtk_widget_destroy(window_);
  }
}

std::expected<std::unique_ptr<GtkShellWindow>, std::string> GtkShellWindow::create(GtkApplication* app,
                                                                                   ShellCore& core,
                                                                                   const WindowConfig& config,
                                                                                   GdkPixbuf* icon) {
  std::unique_ptr<GtkShellWindow> window(new GtkShellWindow(core, config));
  if (auto built = window->build(app, icon); !built) return std::unexpected(built.error());
  core.add_window(*window);
  return window;
}

std::expected<void, std::string> GtkShellWindow::build(GtkApplication* app, GdkPixbuf* icon) {
  WebKitWebContext* web_context = webkit_web_context_get_default();
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received", G_CALLBACK(on_script_message), this);
  for (const PageScript& script : core_.context().page_scripts) {
    if (auto installed = install_script_interface(manager, script); !installed) {
      g_object_unref(manager);
      return std::unexpected(installed.error());
    }
  }
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config_.devtools.value_or(false));
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                       "user-content-manager", manager, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_refused), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), this);
  guard_navigation(view_, core_.context().policy, config_.label);
  // After the guard: only responses it lets through get here.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_response), this);
  g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), this);

  window_ = gtk_application_window_new(app);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, config_.title.c_str());
  if (icon) gtk_window_set_icon(window, icon);
  gtk_window_set_resizable(window, config_.resizable);
  gtk_window_set_decorated(window, config_.decorations);
  gtk_window_set_deletable(window, config_.closable);
  gtk_window_set_keep_above(window, config_.always_on_top);
  gtk_window_set_keep_below(window, config_.always_on_bottom);
  gtk_window_set_accept_focus(window, config_.focus);
  if (config_.all_workspaces) gtk_window_stick(window);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  int menu_height = 0;
  if (GtkWidget* bar = in_window_menu_bar(app)) {
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
    gtk_widget_get_preferred_height(bar, nullptr, &menu_height);
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  // The content area never shrinks below the minimum; GTK turns the request
  // into the window's minimum-size hint.  There is no maximum.
  gtk_widget_set_size_request(GTK_WIDGET(view_), config_.min_size.width, config_.min_size.height);
  gtk_window_set_default_size(window, config_.size.width, config_.size.height + menu_height);
  if (config_.centre) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  add_window_menu_actions(GTK_APPLICATION_WINDOW(window_), GTK_WIDGET(view_));

  if (config_.maximized) gtk_window_maximize(window);
  if (config_.fullscreen) gtk_window_fullscreen(window);
  if (config_.visible) gtk_widget_show_all(window_);
  // The page takes the keyboard: its first key press must not go nowhere.
  if (config_.focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
  if (config_.visible && config_.focus) gtk_window_present(window);
  return {};
}

void GtkShellWindow::load_page() {
  if (view_) webkit_web_view_load_uri(view_, config_.url.c_str());
}

void GtkShellWindow::present() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  window->stop_answer_timer();
  g_signal_handlers_disconnect_by_data(g_network_monitor_get_default(), window);
  window->core_.remove_window(window->config_.label);
  window->window_ = nullptr;
  window->view_ = nullptr;
}

void GtkShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      window->pending_problem_.reset();
      // A site that accepts the connection and never answers would leave
      // the window loading for good.
      window->stop_answer_timer();
      if (!window->loading_problem_) {
        window->answer_timer_ =
            g_timeout_add_seconds(static_cast<guint>(kPageAnswerTimeout.count()), on_answer_overdue, window);
      }
      break;
    case WEBKIT_LOAD_COMMITTED:
      // A new document replaces the page: its listeners go with the old one.
      window->core_.events().forget_window(window->config_.label);
      window->stop_answer_timer();
      window->pending_problem_.reset();
      window->shown_problem_ = window->loading_problem_;
      window->loading_problem_.reset();
      break;
    case WEBKIT_LOAD_FINISHED:
      window->stop_answer_timer();
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

gboolean GtkShellWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* error,
                                        gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  window->stop_answer_timer();
  const std::string address = failing_uri ? failing_uri : "";
  if (auto problem = std::exchange(window->pending_problem_, std::nullopt)) {
    window->show_local_page(*problem, address);
  } else if (!leaves_page_as_is(error)) {
    window->show_local_page(problem_for(error), address);
  }
  // Never WebKit's own error text in place of the page.
  return TRUE;
}

gboolean GtkShellWindow::on_tls_refused(WebKitWebView*, char* failing_uri, GTlsCertificate*,
                                        GTlsCertificateFlags, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  window->stop_answer_timer();
  window->show_local_page(PageProblem::CertificateRefused, failing_uri ? failing_uri : "");
  return TRUE;
}

gboolean GtkShellWindow::on_response(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const guint status =
      webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(response));
  if (status < 500 || status > 599) return FALSE;
  // The site failed on its side: say so in the application's words.  The
  // load then fails, and the failure shows the local page.
  static_cast<GtkShellWindow*>(self)->pending_problem_ = PageProblem::NoAnswer;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkShellWindow::on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                      gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !window->view_) return;
  window->stop_answer_timer();
  const char* uri = webkit_web_view_get_uri(window->view_);
  const std::string address = uri && *uri ? uri : window->config_.url;
  // A blank window for good is worse than a reload; a page that crashes on
  // every load ends on the local page instead of looping.
  if (window->crashes_.reload_after_crash(PageCrashes::Clock::now())) {
    window->loading_problem_.reset();
    webkit_web_view_load_uri(window->view_, address.c_str());
  } else {
    window->show_local_page(PageProblem::PageStopped, address);
  }
}

void GtkShellWindow::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  if (!available || !window->view_ || !window->shown_problem_ ||
      !retries_when_online(*window->shown_problem_) || webkit_web_view_is_loading(window->view_)) {
    return;
  }
  webkit_web_view_load_uri(window->view_, window->problem_address_.c_str());
}

gboolean GtkShellWindow::on_answer_overdue(gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  window->answer_timer_ = 0;
  if (window->view_) {
    window->pending_problem_ = PageProblem::NoAnswer;
    webkit_web_view_stop_loading(window->view_);
  }
  return G_SOURCE_REMOVE;
}

void GtkShellWindow::stop_answer_timer() {
  if (answer_timer_) g_source_remove(answer_timer_);
  answer_timer_ = 0;
}

void GtkShellWindow::show_local_page(PageProblem problem, const std::string& address) {
  if (!view_) return;
  // "Try again" goes back to the failed page when it is one the window may
  // show, else to the configured page.
  const bool showable =
      judge_main_frame_response(core_.context().policy, config_.label, address) == NavigationVerdict::Proceed;
  problem_address_ = showable ? address : config_.url;
  loading_problem_ = problem;
  const std::string html = local_page_html(problem, problem_address_, core_.context().identity.product_name);
  const std::string base(kLocalPageAddress);
  webkit_web_view_load_alternate_html(view_, html.c_str(), problem_address_.c_str(), base.c_str());
}

gboolean GtkShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  Reply answer = script_reply(reply, value);
  auto call = read_script_message(value);
  if (!call) {
    answer.fail(call.error());
    return TRUE;
  }
  if (!window->view_) {
    answer.fail(command_not_allowed(call->command));
    return TRUE;
  }
  const char* uri = webkit_web_view_get_uri(window->view_);
  call->view_uri = uri ? uri : "";
  window->core_.handle_call(*window, std::move(*call), std::move(answer));
  return TRUE;
}

void GtkShellWindow::deliver_event(const std::string& page_token, const std::string& message_json) {
  if (!view_) return;
  const std::string script = event_delivery_script(page_token, message_json);
  const std::string world(kBridgeWorldName);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, world.c_str(), nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace vardlune_lite
