#include "shell/gtk/main_window_gtk.h"

#include "shell/gtk/menu_bar_gtk.h"
#include "shell/gtk/script_bridge_gtk.h"
#include "shell/gtk/web_guards_gtk.h"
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

}  // namespace

GtkShellWindow::GtkShellWindow(ShellCore& core, WindowConfig config)
    : core_(core), config_(std::move(config)) {}

GtkShellWindow::~GtkShellWindow() {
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
  guard_navigation(view_, core_.context().policy, config_.label);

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
  window->core_.remove_window(window->config_.label);
  window->window_ = nullptr;
  window->view_ = nullptr;
}

void GtkShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document replaces the page: its listeners go with the old one.
  if (event == WEBKIT_LOAD_COMMITTED) {
    auto* window = static_cast<GtkShellWindow*>(self);
    window->core_.events().forget_window(window->config_.label);
  }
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
