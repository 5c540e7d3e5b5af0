// make_tree: writes a deterministic home-like test tree for the benchmarks
// and prints its figures as one JSON object.
//
//   make_tree [--seed N] [--entries N] [--profile walk|realistic] OUTPUT
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "home_tree.h"

// Turns the command line into tree options, has make_home_tree write the tree, and reports the
// outcome. Bad arguments or a help request end the program during parsing, before anything is
// created. On success the figures go to stdout and the exit code is 0; when make_home_tree fails,
// its message goes to stderr, no JSON is printed and the exit code is 1.
int main(int argc, char** argv) {
  using namespace vardlune_lite;
  CLI::App app("Writes a deterministic home-like test tree (sparse files) for the scan benchmarks.");
  HomeTreeOptions options;
  std::string profile = "walk";
  app.add_option("--seed", options.seed, "Seed; the same seed gives the same tree (default 1)");
  app.add_option("--entries", options.entries, "About how many entries to create (default 200000)");
  app.add_option("--profile", profile,
                 "walk: nothing the scan measures; realistic: plus node_modules, .git, caches")
      ->check(CLI::IsMember({"walk", "realistic"}));
  app.add_option("output", options.root, "Folder to create (an existing one must be empty)")->required();
  CLI11_PARSE(app, argc, argv);
  // The IsMember check, and the default, limit the text to the two profile names, so this
  // dereference relies on parse_tree_profile knowing both; a name added to the check must be known
  // there too.
  options.profile = *parse_tree_profile(profile);

  const auto stats = make_home_tree(options);
  if (!stats) {
    std::cerr << "make_tree: " << stats.error() << '\n';
    return 1;
  }
  const nlohmann::ordered_json out = {
      {"root", options.root},
      {"profile", profile},
      {"seed", options.seed},
      {"entries", stats->entries},
      {"files", stats->files},
      {"dirs", stats->dirs},
      {"links", stats->links},
      {"bytes", stats->bytes},
      {"maxDepth", stats->max_depth},
      {"scanEntries", stats->scan_entries},
      {"scanFiles", stats->scan_files},
      {"scanDirs", stats->scan_dirs},
      {"scanBytes", stats->scan_bytes},
      {"measuredDirs", stats->measured_dirs},
      {"measuredEntries", stats->measured_entries},
      {"skippedDirs", stats->skipped_dirs},
      {"skippedEntries", stats->skipped_entries},
  };
  std::cout << out.dump() << '\n';
  return 0;
}
