#include <iostream>

#include "cli/cli.h"
#include "cli/standard_output.h"

namespace {

int run(int argc, char** argv) {
  CLI::App app{
      "Vardlune Lite: scan the home folder for what takes space, and move confirmed items to the Trash.",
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

}  // namespace

int main(int argc, char** argv) {
  const bool stdout_closed = vardlune_lite::cli::reserve_standard_streams();
  const int exit_code = run(argc, argv);
  if (auto written = vardlune_lite::cli::finish_standard_output(stdout_closed); !written) {
    std::cerr << "vardlune: " << written.error() << '\n';
    return exit_code == 0 ? 1 : exit_code;
  }
  return exit_code;
}
