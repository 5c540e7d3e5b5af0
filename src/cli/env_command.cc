/*
 * Shows the scan environment record, either as JSON or as aligned text for a terminal. The
 * callback fetches the record once; on failure it prints the error, sets status 1 and writes
 * nothing to standard output. In the readable form, known wire values are replaced by sentences
 * and the record's other strings pass through terminal_text.
 */
#include <iostream>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "commands/scan_environment.h"

namespace vardlune_lite::cli {
namespace {

// The record's wire values in words; a value this table does not know is
// shown as it is.
struct Words {
  std::string_view value;
  std::string_view words;
};
constexpr Words kWords[] = {
    {kDefaultScope, "your home folder, scanned as soon as asked (no folder to pick)"},
    {kDeletionMode, "moves to the Trash only, each item after you confirm it; nothing is deleted"},
};

// Compares the whole value, so a near match falls through to the original text. A new scope or
// mode therefore still prints, only without its explanation.
std::string in_words(std::string_view value) {
  for (const Words& row : kWords) {
    if (row.value == value) return std::string(row.words);
  }
  return terminal_text(value);
}

void print_environment(const ScanEnvironment& env) {
  std::cout << fmt::format("Version:           {}\n", terminal_text(env.app_version))
            << fmt::format("Scanner page:      {}\n", terminal_text(env.ui_url))
            << fmt::format("Home folder:       {}\n", terminal_text(env.home_path))
            << fmt::format("Scan scope:        {}\n", in_words(env.default_scope))
            << fmt::format("Folder picker:     {}\n",
                           env.browser_folder_picker_required ? "needed" : "not needed")
            << fmt::format("Full Disk Access:  {}\n",
                           env.full_disk_access_automatic
                               ? "given automatically"
                               : "given only by you, in System Settings (vardlune call "
                                 "open_full_disk_access_settings opens the pane)")
            << fmt::format("Deletion:          {}\n", in_words(env.deletion_mode))
            << "Personal locations and the macOS permission that guards each:\n";
  // The widths are minimums: a label of 7 characters gets 3 spaces of padding, while one of 12 is
  // printed whole and pushes the rest of its row to the right.
  for (const ProtectedLocation& row : env.protected_locations) {
    std::cout << fmt::format("  {:<10} {:<28} {}{}\n", terminal_text(row.label), terminal_text(row.path),
                             terminal_text(row.macos_permission),
                             row.included_in_default_scan ? "" : " (not in the default scan)");
  }
  std::cout << "System folders left alone:";
  // Each root brings its own leading space, so an empty list leaves just the heading.
  for (const std::string& root : env.excluded_system_roots) std::cout << ' ' << terminal_text(root);
  std::cout << '\n';
}

}  // namespace

void add_env_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("env", "Show what the application is and what it permits.");
  auto json = std::make_shared<bool>(false);
  sub->add_flag(
      "--json", *json,
      "Print the scan environment record as JSON, as the command scan_environment answers the page");
  // The flag is captured as a shared pointer to keep it alive until parsing runs this callback;
  // exit_code is a reference to the caller's variable.
  sub->callback([json, &exit_code] {
    const auto env = scan_environment();
    if (!env) {
      std::cerr << "vardlune env: " << env.error() << '\n';
      exit_code = 1;
      return;
    }
    if (*json) {
      std::cout << to_json(*env) << '\n';
    } else {
      print_environment(*env);
    }
    exit_code = 0;
  });
}

}  // namespace vardlune_lite::cli
