// What a move through the Finder route costs when the Trash is large and
// something other than the approved item arrives there: a temp home whose
// ~/.Trash holds N entries, and a stand-in `osascript` that moves another
// file into it.  Prints the CPU time of the whole move (the process and its
// children) for each N; the listing of the Trash before and after the call
// and the comparison of the two are what grows with N.
//
//   trash_arrivals 100000 200000
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cleanup/move_to_trash.h"
#include "cleanup/trash_mover.h"
#include "cleanup/trash_validation.h"

namespace fs = std::filesystem;

namespace {

double cpu_seconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

void touch(const fs::path& path) { std::ofstream{path}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: trash_arrivals N [N...]\n");
    return 2;
  }
  std::string root_text = (fs::temp_directory_path() / "vardlune-trash-arrivals-XXXXXX").string();
  if (::mkdtemp(root_text.data()) == nullptr) return 1;
  const fs::path root = root_text;
  const fs::path home = root / "home", tools = root / "tools";
  fs::create_directories(home / ".Trash");
  fs::create_directories(home / "Downloads");
  fs::create_directories(home / "Documents");
  fs::create_directories(tools);
  {
    std::ofstream stub(tools / "osascript");
    stub << "#!/bin/sh\nmv '" << (home / "Documents/other.txt").string() << "' '"
         << (home / ".Trash").string() << "/'\nexit 0\n";
  }
  fs::permissions(tools / "osascript", fs::perms::owner_all);
  const std::string path = tools.string() + ":" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  ::setenv("PATH", path.c_str(), 1);

  const auto mover = vardlune_lite::make_finder_trash_mover();
  int entries = 0;
  std::printf("%10s %10s %10s  %s\n", "entries", "cpu s", "wall s", "reply");
  for (int i = 1; i < argc; ++i) {
    const int wanted = std::atoi(argv[i]);
    for (; entries < wanted; ++entries) touch(home / ".Trash" / ("old-" + std::to_string(entries)));
    touch(home / "Downloads/setup.dmg");
    touch(home / "Documents/other.txt");
    const auto item =
        vardlune_lite::approve_trash_path(home.string(), (home / "Downloads/setup.dmg").string());
    if (!item) return 1;
    const double cpu = cpu_seconds();
    const auto wall = std::chrono::steady_clock::now();
    const auto moved = vardlune_lite::move_approved_item(home.string(), *item, *mover);
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    std::printf("%10d %10.2f %10.2f  %.60s\n", entries, cpu_seconds() - cpu, wall_s,
                moved ? "moved" : moved.error().c_str());
    fs::remove(home / ".Trash/other.txt");
  }
  fs::remove_all(root);
  return 0;
}
