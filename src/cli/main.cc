#include "cli/cli.h"

int main(int argc, char** argv) {
  CLI::App app{"Vardlune Lite: scan the home folder for what takes space, and move confirmed items to the Trash.",
               "vardlune"};
  app.require_subcommand(1);
  int exit_code = 0;
  vardlune_lite::cli::add_scan_command(app, exit_code);
  vardlune_lite::cli::add_call_command(app, exit_code);
  vardlune_lite::cli::add_trash_command(app, exit_code);
  vardlune_lite::cli::add_env_command(app, exit_code);
  vardlune_lite::cli::add_policy_command(app, exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return exit_code;
}
