/*
 * Registers the "call" subcommand, which runs one bridge command from the terminal. Its callback
 * turns the argument text into JSON, warns about unread keys, installs the signal handlers and
 * then blocks in call_and_wait. There a mutex, a condition variable and an optional outcome carry
 * the reply from the callback to the waiting caller. The reply goes to standard output,
 * diagnostics to standard error.
 */
#include <fmt/ranges.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>

#include "cli/call_keys.h"
#include "cli/cli.h"
#include "commands/app_state.h"
#include "platform/process.h"

namespace vardlune_lite::cli {
namespace {

// A call ended from outside (Ctrl-C, kill, the terminal gone) ends the
// children it started too: a scan's du runs in a process group of its own,
// which no signal to ours reaches, and would otherwise outlive us.
extern "C" void on_call_ending(int signal) {
  // Must come before _exit, which ends the process at once without running destructors or flushing
  // streams. The status follows the shell convention: SIGINT, number 2, gives 130 and SIGTERM,
  // number 15, gives 143.
  kill_running_children();
  _exit(128 + signal);
}

void end_children_on_signals() {
  struct sigaction action {};
  action.sa_handler = on_call_ending;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

CallOutcome call_and_wait(std::string_view name, const CallArgs& args) {
  StateRegistry states;
  (void)states.manage(std::make_shared<AppState>());

  std::mutex mutex;
  std::condition_variable done;
  std::optional<CallOutcome> outcome;
  Reply reply([&](bool ok, std::string json_text) {
    std::lock_guard lock(mutex);
    outcome = CallOutcome{ok, std::move(json_text)};
    // Notified with the mutex still held, so the waiter cannot return and destroy these locals
    // while notify_one is still using them.
    done.notify_one();
  });
  if (!dispatch_command(name, args, reply, states)) reply.fail(command_not_found(name));
  // Locked only after dispatch, because a reply made on this thread takes the same mutex. If the
  // outcome is already set, wait returns at once.
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return outcome.has_value(); });
  return *outcome;
}

namespace {

// The commands from the bridge's own table, so the list cannot drift.
std::string call_help_footer() {
  std::string text = "Commands and the argument keys each reads:\n";
  for (const CommandEntry& entry : command_table()) {
    const auto keys = argument_keys(entry.name);
    text += fmt::format("  {:<32} {}\n", entry.name,
                        keys.empty() ? "(none)" : fmt::format("{}", fmt::join(keys, ", ")));
  }
  return text +
         "A key the command does not read is ignored, as the page's calls have it; vardlune call warns "
         "about\n"
         "it on standard error.\n"
         "Exit status: 0 success reply, 1 failure reply (printed as a JSON string) or the reply could not "
         "be\n"
         "written, 2 usage error.\n"
         "Example: vardlune call scan_default_locations '{\"options\":{\"maxEntries\":1000}}'";
}

}  // namespace

void add_call_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("call", "Run one command as the page would; print its JSON reply.");
  auto name = std::make_shared<std::string>();
  auto args = std::make_shared<std::string>();
  sub->add_option("NAME", *name, "Command name")->required();
  sub->add_option("ARGS_JSON", *args, "Arguments as a JSON value (default {})");
  sub->footer(call_help_footer());
  // Runs during parsing, after add_call_command has returned, so the strings are held by shared
  // pointers; exit_code is a reference and must outlive the parse.
  sub->callback([name, args, &exit_code] {
    nlohmann::json value = nlohmann::json::object();
    if (!args->empty()) {
      value = nlohmann::json::parse(*args, nullptr, false);
      if (value.is_discarded()) {
        std::cerr << "vardlune call: ARGS_JSON is not valid JSON\n";
        exit_code = 2;
        return;
      }
    }
    for (const std::string& warning : unread_argument_warnings(*name, value)) {
      std::cerr << "vardlune call: warning: " << warning << '\n';
    }
    end_children_on_signals();
    const CallOutcome outcome = call_and_wait(*name, CallArgs{value});
    std::cout << outcome.json_text << '\n';
    exit_code = outcome.ok ? 0 : 1;
  });
}

}  // namespace vardlune_lite::cli
