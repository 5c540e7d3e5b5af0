#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "base/locations.h"
#include "cleanup/move_to_trash.h"
#include "cleanup/trash_validation.h"
#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "config/confirmation_token.h"

namespace vardlune_lite::cli {
namespace {

bool confirmed_on_terminal(std::size_t approved) {
  std::cout << fmt::format("Move {} approved item{} to the Trash? Nothing is deleted. [y/N] ", approved,
                           approved == 1 ? "" : "s")
            << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

}  // namespace

void add_trash_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("trash", "Move up to three approved items to the Trash (never deletes).");
  struct Flags {
    std::vector<std::string> paths;
    bool yes = false;
    bool json = false;
  };
  auto flags = std::make_shared<Flags>();
  sub->add_option("PATH", flags->paths,
                  "Items to move: files in Desktop, Downloads or Movies, or approved caches")
      ->required();
  sub->add_flag("--yes,-y", flags->yes, "Do not ask; for scripts");
  sub->add_flag("--json", flags->json, "Print the command's reply (the array of results) as JSON");
  sub->callback([flags, &exit_code] {
    if (flags->paths.size() > kMaxTrashPaths) {
      std::cerr << fmt::format("vardlune trash: at most {} paths per request; nothing was moved\n",
                               kMaxTrashPaths);
      exit_code = 2;
      return;
    }
    const auto home = find_home();
    std::size_t approved = 0;
    if (!flags->json) {
      for (const std::string& path : flags->paths) {
        const auto verdict =
            home ? validate_trash_path(*home, path)
                 : std::expected<std::string, std::string>(std::unexpected("could not find home directory"));
        if (verdict) {
          ++approved;
          std::cout << fmt::format("  approved  {}\n            -> {}\n", terminal_text(path),
                                   terminal_text(*verdict));
        } else {
          std::cout << fmt::format("  refused   {}\n            {}\n", terminal_text(path),
                                   terminal_text(verdict.error()));
        }
      }
    }
    if (!flags->yes) {
      if (::isatty(STDIN_FILENO) == 0) {
        std::cerr << "vardlune trash: not on a terminal; pass --yes to confirm. Nothing was moved.\n";
        exit_code = 2;
        return;
      }
      if (!confirmed_on_terminal(approved)) {
        std::cout << "Nothing was moved.\n";
        exit_code = 1;
        return;
      }
    }
    nlohmann::json args = {{"paths", flags->paths}, {"confirmation", std::string(kConfirmationToken)}};
    const CallOutcome outcome = call_and_wait("move_paths_to_trash", CallArgs{args});
    if (!outcome.ok) {
      std::cerr << outcome.json_text << '\n';
      exit_code = 1;
      return;
    }
    const auto results = nlohmann::json::parse(outcome.json_text);
    // Both forms end alike: 0 only when every item was moved.
    const bool all_moved =
        std::ranges::all_of(results, [](const auto& result) { return result["ok"].template get<bool>(); });
    exit_code = all_moved ? 0 : 1;
    if (flags->json) {
      std::cout << outcome.json_text << '\n';
      return;
    }
    for (const auto& result : results) {
      const bool ok = result["ok"].get<bool>();
      const std::string path = terminal_text(result["path"].get<std::string>());
      std::cout << (ok ? fmt::format("moved     {}\n", path)
                       : fmt::format("not moved {}: {}\n", path,
                                     terminal_text(result["error"].get<std::string>())));
      // What could not be verified about a move (the Trash not listable).
      if (ok && result.contains("note"))
        std::cout << fmt::format("          {}\n", terminal_text(result["note"].get<std::string>()));
    }
  });
}

}  // namespace vardlune_lite::cli
