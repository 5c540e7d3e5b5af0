/*
 * Answers the built-in commands a page can call: application facts, events, and queries of
 * windows, web views and monitors. A command goes through find_builtin_target, which searches a
 * map built once from the catalogue and the function tables, and the target found is then given to
 * run_builtin. The functions share one signature: they take the call, read arguments through
 * BuiltinArgs, ask the core, its host or the calling window, and return JSON or an error text.
 * Commands with nothing to report answer null.
 */
#include "shell/builtins.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "bridge/dispatch.h"
#include "policy/builtin_catalogue.h"
#include "shell/builtin_args.h"
#include "shell/shell_core.h"

namespace vardlune_lite {
namespace {

using nlohmann::json;

json point_json(Point p) { return {{"x", p.x}, {"y", p.y}}; }
json extent_json(Extent e) { return {{"width", e.width}, {"height", e.height}}; }

// Having no monitor is an ordinary answer, sent as null and not as an error.
json monitor_json(const std::optional<MonitorInfo>& m) {
  if (!m) return nullptr;
  return {{"name", m->name},
          {"position", point_json(m->position)},
          {"size", extent_json(m->size)},
          {"scaleFactor", m->scale_factor}};
}

const AppIdentity& identity(const BuiltinCall& c) { return c.core.context().identity; }

// application
BuiltinResult app_version(const BuiltinCall& c) { return identity(c).version_text; }
BuiltinResult app_name(const BuiltinCall& c) { return identity(c).product_name; }
BuiltinResult app_identifier(const BuiltinCall& c) { return identity(c).identifier; }
// The shell is built and versioned with the application.
BuiltinResult shell_version(const BuiltinCall& c) { return identity(c).version_text; }
// A plain executable, not an installer package.
BuiltinResult bundle_type(const BuiltinCall&) { return nullptr; }
// Agrees with get_all_windows, which lists the calling window alone.
BuiltinResult supports_multiple_windows(const BuiltinCall&) { return false; }

// events
BuiltinResult event_listen(const BuiltinCall& c) {
  const BuiltinArgs args(c.command, c.args);
  auto event = args.string("event");
  if (!event) return std::unexpected(event.error());
  // The name is checked before the handler is read, so a call with both wrong reports the name.
  if (!EventHub::valid_event_name(*event)) {
    return std::unexpected(fmt::format(
        "invalid args `event` for command `{}`: Event name must include only alphanumeric characters, "
        "`-`, `/`, `:` and `_`.",
        c.command));
  }
  auto handler = args.unsigned_integer("handler");
  if (!handler) return std::unexpected(handler.error());
  // The window label and page token come from the call itself, not from its arguments; the handler
  // is passed on as a plain number. What the hub returns is the answer to the page.
  return c.core.events().listen(c.window.label(), std::string(c.page_token), *event, *handler);
}

BuiltinResult event_unlisten(const BuiltinCall& c) {
  const BuiltinArgs args(c.command, c.args);
  auto event = args.string("event");
  if (!event) return std::unexpected(event.error());
  auto event_id = args.unsigned_integer("eventId");
  if (!event_id) return std::unexpected(event_id.error());
  // The calling window's label goes along with the event and id, and the answer is null whatever
  // the hub finds.
  c.core.events().unlisten(c.window.label(), *event, *event_id);
  return nullptr;
}

// Emits to every listener, or, for emit_to, to the window a target names:
// a label, or {"kind": "Any"} / {"kind": ..., "label": label}.
BuiltinResult emit_event(const BuiltinCall& c, std::optional<std::string> target) {
  const BuiltinArgs args(c.command, c.args);
  auto event = args.string("event");
  if (!event) return std::unexpected(event.error());
  if (!EventHub::valid_event_name(*event)) {
    return std::unexpected(
        fmt::format("invalid args `event` for command `{}`: invalid event name", c.command));
  }
  auto payload = args.optional_value("payload");
  if (!payload) return std::unexpected(payload.error());
  // An absent payload is sent as the text null. The dump is compact and keeps non-ASCII characters
  // as they are; the replace handler swaps invalid UTF-8 for the replacement character, where the
  // default handler would throw.
  const std::string payload_text =
      payload->value_or(json(nullptr)).dump(-1, ' ', false, json::error_handler_t::replace);
  // The hub is told of a target only when there is one; the shorter call has no label to narrow
  // it.
  if (target) {
    c.core.events().emit(*event, payload_text, *target);
  } else {
    c.core.events().emit(*event, payload_text);
  }
  return nullptr;
}

BuiltinResult event_emit(const BuiltinCall& c) { return emit_event(c, std::nullopt); }

BuiltinResult event_emit_to(const BuiltinCall& c) {
  // The target is required, so leaving it out or sending null fails here instead of turning into
  // an emit to everyone.
  auto target = BuiltinArgs(c.command, c.args).value("target");
  if (!target) return std::unexpected(target.error());
  if (target->is_string()) return emit_event(c, target->get<std::string>());
  // Tested before the label, so {"kind": "Any", "label": "main"} still reaches every listener. For
  // another kind only the label counts: {"kind": "Window", "label": "main"} acts like the plain
  // string "main".
  if (target->is_object() && target->value("kind", "") == "Any") return emit_event(c, std::nullopt);
  if (target->is_object() && target->contains("label") && (*target)["label"].is_string()) {
    return emit_event(c, (*target)["label"].get<std::string>());
  }
  return std::unexpected(fmt::format(
      "invalid args `target` for command `{}`: expected a label or {{\"kind\", \"label\"}}", c.command));
}

// windows: read-only queries of the calling window
BuiltinResult all_windows(const BuiltinCall& c) { return json::array({c.window.label()}); }
BuiltinResult scale_factor(const BuiltinCall& c) { return c.window.scale_factor(); }
BuiltinResult inner_position(const BuiltinCall& c) { return point_json(c.window.inner_position()); }
BuiltinResult outer_position(const BuiltinCall& c) { return point_json(c.window.outer_position()); }
BuiltinResult inner_size(const BuiltinCall& c) { return extent_json(c.window.inner_size()); }
BuiltinResult outer_size(const BuiltinCall& c) { return extent_json(c.window.outer_size()); }
BuiltinResult title(const BuiltinCall& c) { return c.window.title(); }
BuiltinResult current_monitor(const BuiltinCall& c) { return monitor_json(c.window.current_monitor()); }
BuiltinResult primary(const BuiltinCall& c) { return monitor_json(c.core.host().primary_monitor()); }
BuiltinResult theme(const BuiltinCall& c) {
  const auto t = c.window.theme();
  // Both branches are spelled as json because the conditional needs one common type; no known
  // theme gives null.
  return t ? json(*t) : json(nullptr);
}

BuiltinResult all_monitors(const BuiltinCall& c) {
  json out = json::array();
  // Each monitor is wrapped in an optional on the way into monitor_json, so the list has the same
  // object form as the single-monitor queries.
  for (const auto& m : c.core.host().available_monitors()) out.push_back(monitor_json(m));
  return out;
}

// Points and monitors are both in physical pixels.
std::optional<MonitorInfo> monitor_at(const ShellHost& host, Point point) {
  for (auto& m : host.available_monitors()) {
    // The left and top edges belong to a monitor, the right and bottom ones do not. With one
    // monitor at x 0, 1920 wide, and the next starting at 1920, x 1919 is on the first and 1920 on
    // the second. Where monitors overlap, the first listed wins.
    if (point.x >= m.position.x && point.y >= m.position.y && point.x < m.position.x + m.size.width &&
        point.y < m.position.y + m.size.height) {
      return std::move(m);
    }
  }
  return std::nullopt;
}

BuiltinResult monitor_from_point(const BuiltinCall& c) {
  const BuiltinArgs args(c.command, c.args);
  // Coordinates must be JSON integers, and negative ones are accepted, since a monitor may lie
  // left of or above the origin. A fraction such as 10.5 fails.
  auto x = args.integer("x");
  if (!x) return std::unexpected(x.error());
  auto y = args.integer("y");
  if (!y) return std::unexpected(y.error());
  return monitor_json(monitor_at(c.core.host(), {static_cast<int>(*x), static_cast<int>(*y)}));
}

BuiltinResult cursor(const BuiltinCall& c) {
  const auto p = c.core.host().cursor_position();
  // Unlike a missing monitor, an unknown cursor position is an error and not null.
  if (!p) return std::unexpected("the cursor position is not available");
  return point_json(*p);
}

BuiltinResult toggle_maximize(const BuiltinCall& c) {
  c.window.toggle_maximize();
  return nullptr;
}

// The member pointer is a template argument, not a parameter, so each instantiation is a plain
// function that fits the table. The flags are fetched from the window at every call.
template <bool WindowFlags::*Flag>
BuiltinResult flag(const BuiltinCall& c) {
  return c.window.flags().*Flag;
}

// web views: the window's one web view carries the window's label
BuiltinResult all_webviews(const BuiltinCall& c) {
  // The two pairs in braces become one JSON object, which is then wrapped in a list of one.
  const json webview{{"label", c.window.label()}, {"windowLabel", c.window.label()}};
  return json::array({webview});
}
BuiltinResult webview_position(const BuiltinCall& c) { return point_json(c.window.webview_position()); }
BuiltinResult webview_size(const BuiltinCall& c) { return extent_json(c.window.webview_size()); }

// A row takes effect only if the catalogue lists the same command text; build_targets passes over
// the others. A new window flag needs just a WindowFlags member and a row here.
constexpr BuiltinEntry kBuiltins[] = {
    {"plugin:app|version", app_version},
    {"plugin:app|name", app_name},
    {"plugin:app|shell_version", shell_version},
    {"plugin:app|identifier", app_identifier},
    {"plugin:app|bundle_type", bundle_type},
    {"plugin:app|supports_multiple_windows", supports_multiple_windows},
    {"plugin:event|listen", event_listen},
    {"plugin:event|unlisten", event_unlisten},
    {"plugin:event|emit", event_emit},
    {"plugin:event|emit_to", event_emit_to},
    {"plugin:webview|get_all_webviews", all_webviews},
    {"plugin:webview|webview_position", webview_position},
    {"plugin:webview|webview_size", webview_size},
    {"plugin:window|get_all_windows", all_windows},
    {"plugin:window|scale_factor", scale_factor},
    {"plugin:window|inner_position", inner_position},
    {"plugin:window|outer_position", outer_position},
    {"plugin:window|inner_size", inner_size},
    {"plugin:window|outer_size", outer_size},
    {"plugin:window|is_fullscreen", flag<&WindowFlags::fullscreen>},
    {"plugin:window|is_minimized", flag<&WindowFlags::minimized>},
    {"plugin:window|is_maximized", flag<&WindowFlags::maximized>},
    {"plugin:window|is_focused", flag<&WindowFlags::focused>},
    {"plugin:window|is_decorated", flag<&WindowFlags::decorated>},
    {"plugin:window|is_resizable", flag<&WindowFlags::resizable>},
    {"plugin:window|is_maximizable", flag<&WindowFlags::maximizable>},
    {"plugin:window|is_minimizable", flag<&WindowFlags::minimizable>},
    {"plugin:window|is_closable", flag<&WindowFlags::closable>},
    {"plugin:window|is_visible", flag<&WindowFlags::visible>},
    {"plugin:window|is_enabled", flag<&WindowFlags::enabled>},
    {"plugin:window|is_always_on_top", flag<&WindowFlags::always_on_top>},
    {"plugin:window|title", title},
    {"plugin:window|current_monitor", current_monitor},
    {"plugin:window|primary_monitor", primary},
    {"plugin:window|monitor_from_point", monitor_from_point},
    {"plugin:window|available_monitors", all_monitors},
    {"plugin:window|cursor_position", cursor},
    {"plugin:window|theme", theme},
    {"plugin:window|internal_toggle_maximize", toggle_maximize},
};

using TargetTable = std::map<std::string_view, BuiltinTarget, std::less<>>;

// Every catalogue operation, with the function of those this shell provides.
TargetTable build_targets() {
  TargetTable targets;
  // Operations start without a function, which later tells a known but unsupported command from an
  // unknown one. The keys are views, so the catalogue's texts must outlive the map, which is kept
  // until the program ends.
  for (const auto& op : builtin_operations()) targets[op.command] = {op.group, nullptr};
  for (const auto table : {window_builtins(), path_builtins()}) {
    for (const auto& entry : table) {
      // Only commands already in the map are filled in, so a table cannot add one that the
      // catalogue lacks. If both tables named the same command, the path table would win, as it
      // comes second.
      if (auto it = targets.find(entry.command); it != targets.end()) it->second.run = entry.run;
    }
  }
  return targets;
}

}  // namespace

// The span points at a constant table with static storage, so it stays valid for the whole run.
std::span<const BuiltinEntry> window_builtins() { return kBuiltins; }

const BuiltinTarget* find_builtin_target(std::string_view command) {
  // Built on the first lookup, and the language makes that initialization happen once even with
  // several threads. The map is constant afterwards, so the pointers handed out stay valid.
  static const TargetTable kTargets = build_targets();
  const auto it = kTargets.find(command);
  // Null means the catalogue has no such command; a target whose run is null means this shell does
  // not provide it.
  return it == kTargets.end() ? nullptr : &it->second;
}

BuiltinResult run_builtin(const BuiltinTarget& target, const BuiltinCall& call) {
  // There is no tray: its operations are unknown here.
  if (target.group == "tray") return std::unexpected(command_not_found(call.command));
  // Reached by catalogue operations that neither table filled in; calling an empty target must be
  // avoided, so they get a message of their own.
  if (!target.run)
    return std::unexpected(fmt::format("Command {} is not supported by this shell", call.command));
  return target.run(call);
}

}  // namespace vardlune_lite
