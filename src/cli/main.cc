/*
 * Builds the command-line application, runs the chosen subcommand and settles the process exit
 * status. main prepares the standard streams, hands over to run, and checks standard output last,
 * once the command has printed. run registers the subcommands, catches a missing or misspelt
 * command before CLI11 sees it, and then parses; during the parse the subcommand's callback does
 * its work and stores its status in exit_code.
 */
#include <algorithm>
#include <iostream>

#include "cli/cli.h"
#include "cli/readable.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"

namespace {

// Also the manual page's text (it is generated from --help): the rules of
// everything the readable forms print.
constexpr const char* kFooter =
    "Readable output:\n"
    "  Sizes are in decimal units, as the scanner page and the file manager show them (1 KB = 1000\n"
    "  bytes, 1 MB = 1000 KB, and so on up to EB): three significant digits, trailing zeros dropped\n"
    "  (\"1.54 KB\", \"12.6 GB\", \"120 MB\"); below 1 KB the bytes themselves (\"1 byte\", \"999 bytes\").\n"
    "  Counts are written with thousands separators (\"66,226 files\"), and one thing in the singular\n"
    "  (\"1 file\", \"1 path\").  Durations read \"850 ms\", \"4.2 s\", \"3 min 5 s\".\n"
    "  \"(sized whole)\" marks a folder measured in one go (with du) instead of file by file: its bytes\n"
    "  are counted, its files are not, so it shows no file count.  \"(a file on its own)\" marks a single\n"
    "  file listed among the largest folders because it is a storage bucket by itself, such as a file\n"
    "  lying directly in the home folder.  The scan counts up to --max-depth folder levels (10 by\n"
    "  default) and says so; files deeper down are not in its numbers.\n"
    "  Names from the disk are shown with control characters, C1 controls and bidirectional marks\n"
    "  escaped (\\n, \\t, \\e, \\\\, \\xNN, \\uNNNN), so that no name can move the cursor, forge a line or\n"
    "  read reversed.  The --json forms print names, sizes and counts as they are (sizes in bytes).\n"
    "\n"
    "Exit status:\n"
    "  0 success; 1 the command failed, an item was not moved, or the output could not be written;\n"
    "  2 usage error; 130 a scan cancelled with Ctrl-C (its partial report is printed, with\n"
    "  \"cancelled\": true in --json); 143 ended by SIGTERM.\n"
    "\n"
    "Environment:\n"
    "  HOME is the folder that is scanned and the only one from which items may be moved to the Trash.\n"
    "\n"
    "Run \"vardlune COMMAND --help\" for the options of each command.";

// CLI11 answers an unknown command with "A subcommand is required" or "The
// following argument was not expected"; name it and the known ones instead.
std::optional<std::string> unknown_command_message(CLI::App& app, int argc, char** argv) {
  std::vector<std::string_view> names;
  // The filter accepts every subcommand. Called without one, get_subcommands returns only those
  // already parsed, and nothing has been parsed yet.
  for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  const std::string known = vardlune_lite::cli::either_of(names);
  if (argc < 2) return "vardlune: a command is required: " + known + " (see vardlune --help)";
  const std::string_view first = argv[1];
  // A leading dash is left to CLI11, so --help and misspelt options get its own handling. Only the
  // first argument is examined: "vardlune foo" is reported here, "vardlune env foo" is not.
  if (first.starts_with('-') || std::ranges::find(names, first) != names.end()) return std::nullopt;
  return "vardlune: unknown command \"" + vardlune_lite::cli::terminal_text(first) + "\"; the commands are " +
         known + " (see vardlune --help)";
}

int run(int argc, char** argv) {
  CLI::App app{
      "Vardlune Lite: scan the home folder for what takes space, and move confirmed items to the Trash.",
      "vardlune"};
  app.require_subcommand(1);
  app.footer(kFooter);
  // The callbacks hold this by reference, so it has to live until parse returns. It stays 0 unless
  // one of them changes it.
  int exit_code = 0;
  vardlune_lite::cli::add_scan_command(app, exit_code);
  vardlune_lite::cli::add_call_command(app, exit_code);
  vardlune_lite::cli::add_trash_command(app, exit_code);
  vardlune_lite::cli::add_env_command(app, exit_code);
  vardlune_lite::cli::add_policy_command(app, exit_code);
  // Must follow the registrations above, since the known names are read from app.
  if (const auto message = unknown_command_message(app, argc, argv)) {
    std::cerr << *message << '\n';
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for --help also arrives as a ParseError; exit prints the help and returns 0.
    // CLI11's other codes, such as 106 for a missing required argument, become the single usage
    // status 2.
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
    // An earlier failure keeps its status: 2 stays 2, while 0 becomes 1 because the output could
    // not be written.
    return exit_code == 0 ? 1 : exit_code;
  }
  return exit_code;
}
