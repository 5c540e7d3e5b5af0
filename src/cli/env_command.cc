#include <iostream>

#include "cli/cli.h"
#include "cli/terminal_text.h"

namespace vardlune_lite::cli {

void add_env_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("env", "Show what the application is and what it permits.");
  auto json = std::make_shared<bool>(false);
  sub->add_flag("--json", *json, "Print the scan environment record as JSON");
  sub->callback([json, &exit_code] {
    const CallOutcome outcome = call_and_wait("scan_environment", CallArgs{nlohmann::json::object()});
    if (*json || !outcome.ok) {
      (outcome.ok ? std::cout : std::cerr) << outcome.json_text << '\n';
      exit_code = outcome.ok ? 0 : 1;
      return;
    }
    const auto env = nlohmann::json::parse(outcome.json_text);
    std::cout << fmt::format("Version:        {}\n", env["appVersion"].get<std::string>())
              << fmt::format("Scanner page:   {}\n", env["uiUrl"].get<std::string>())
              << fmt::format("Home folder:    {}\n", terminal_text(env["homePath"].get<std::string>()))
              << fmt::format("Scan scope:     {}\n", env["defaultScope"].get<std::string>())
              << fmt::format("Deletion mode:  {}\n", env["deletionMode"].get<std::string>())
              << "Protected locations (all in the default scan):\n";
    for (const auto& row : env["protectedLocations"]) {
      std::cout << fmt::format("  {:<10} {:<28} {}\n", row["label"].get<std::string>(),
                               terminal_text(row["path"].get<std::string>()),
                               row["macosPermission"].get<std::string>());
    }
    std::cout << "Excluded system roots:";
    for (const auto& root : env["excludedSystemRoots"]) std::cout << ' ' << root.get<std::string>();
    std::cout << '\n';
    exit_code = 0;
  });
}

}  // namespace vardlune_lite::cli
