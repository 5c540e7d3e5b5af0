/*
 * Asks the command policy whether a page at a given address may call a command in a given window,
 * and reports the verdict as text and as the exit status.
 */
#include <iostream>

#include "cli/cli.h"
#include "config/app_context.h"

namespace vardlune_lite::cli {

void add_policy_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("policy", "Tell whether a page may call a command in a window.");
  struct Args {
    std::string command, window, url;
  };
  // One shared block holds all three strings; the callback's copy of the pointer keeps them alive
  // until parsing has filled them and runs it.
  auto args = std::make_shared<Args>();
  sub->add_option("COMMAND", args->command, "Command name, e.g. scan_default_locations")->required();
  sub->add_option("WINDOW_LABEL", args->window, "Window label, e.g. main")->required();
  sub->add_option("PAGE_URL", args->url, "Address of the calling page")->required();
  sub->footer("Prints \"allowed\" and exits 0, or prints the refusal and exits 1.");
  sub->callback([args, &exit_code] {
    const auto verdict = check_command_policy(args->command, args->window, args->url);
    std::cout << (verdict ? std::string("allowed") : verdict.error()) << '\n';
    exit_code = verdict ? 0 : 1;
  });
}

}  // namespace vardlune_lite::cli
