// Microbenchmarks of the scan's hot paths: the classification rules, the
// bucket rules, the lossy path text, the walker alone (against the minimal
// reference walk) and the whole scan over a generated "walk" tree.  They
// print figures; nothing here passes or fails on time.
//
//   scan_perftest [--tree-entries=N] [google benchmark flags]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/locations.h"
#include "base/path_text.h"
#include "home_tree.h"
#include "min_walk.h"
#include "rules/directory_rules.h"
#include "rules/storage_buckets.h"
#include "scan/scan.h"
#include "scan/walker.h"

namespace vardlune_lite {
namespace {

constexpr std::string_view kHome = "/Users/alex";

// Folders as a scan of a developer's home meets them, most of them walked.
constexpr std::string_view kDirectories[] = {
    "Documents",
    "Documents/Work/Clients/2023/Reports",
    "Desktop/Screenshots",
    "Pictures/2022/07",
    "Developer/github.com/acme-corp/atlas/src/components/widgets",
    "Developer/github.com/acme-corp/atlas/node_modules",
    "Developer/raytracer/target",
    "Developer/raytracer/src/render",
    "Developer/chess-engine/.git",
    "Developer/notes-sync/tests/fixtures/__pycache__",
    "Library",
    "Library/Preferences",
    "Library/Caches",
    "Library/Caches/com.spotify.client",
    "Library/Caches/com.apple.Safari",
    "Library/Logs",
    "Library/Developer/Xcode/DerivedData",
    "Library/Application Support/Code/User/workspaceStorage/4b2c9e0d",
    "Library/Containers/com.docker.docker/Data/vms",
    ".ssh",
    ".cargo",
    ".cargo/registry",
    ".gemini/antigravity-browser-profile/Default/Cache/Cache_Data",
    "Music/Media/Glass Harbor/Live at the Forum",
};

// Files as the scan buckets them: personal files, project files, caches.
constexpr std::string_view kFiles[] = {
    "/Users/alex/.zshrc",
    "/Users/alex/Documents/Work/Clients/2023/Reports/report 2.pdf",
    "/Users/alex/Pictures/2022/07/IMG_4821.HEIC",
    "/Users/alex/Developer/github.com/acme-corp/atlas/src/components/widgets/button.tsx",
    "/Users/alex/Developer/github.com/acme-corp/atlas/node_modules/react/index.js",
    "/Users/alex/Developer/raytracer/target/debug/deps/libraytracer.rlib",
    "/Users/alex/Developer/chess-engine/.git/objects/4f/1c2d9e8b0a7f6e5d4c3b2a1908f7e6d5c4b3a29",
    "/Users/alex/Library/Caches/com.spotify.client/Data/f_0001a3",
    "/Users/alex/Library/Application Support/Code/User/globalStorage/state.vscdb",
    "/Users/alex/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw",
    "/Users/alex/.cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.197.crate",
    "/Users/alex/Music/Media/Glass Harbor/Live at the Forum/Track 0012.m4a",
};

constexpr std::string_view kValidNames[] = {
    "report.pdf",   "IMG_4821.HEIC", "Résumé 2023.docx",         "写真",
    "node_modules", "Überweisungen", "Screenshot 2023-04-12.png"};
// Invalid UTF-8: a lone continuation byte, a cut sequence, an overlong form
// and a surrogate, as old archives and foreign file systems leave them.
const std::string kInvalidNames[] = {"caf\xe9.txt",           "\x80start",
                                     "cut\xe2\x82",           "over\xc0\xaflong",
                                     "sur\xed\xa0\x80rogate", "Fotos \xff\xfe 2019"};

void BM_DirectoryAction(benchmark::State& state) {
  struct Row {
    std::string name;
    Components parts;
  };
  std::vector<Row> rows;
  for (const std::string_view rel : kDirectories) {
    const std::string path = join_path(kHome, rel);
    rows.push_back({std::string(last_component(path)), relative_parts(kHome, path)});
  }
  for (auto _ : state) {
    for (const Row& row : rows) benchmark::DoNotOptimize(directory_action(row.name, row.parts));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_DirectoryAction);

// What the scan pays per directory before it asks the rules.
void BM_RelativeParts(benchmark::State& state) {
  std::vector<std::string> paths;
  for (const std::string_view rel : kDirectories) paths.push_back(join_path(kHome, rel));
  for (auto _ : state) {
    for (const std::string& path : paths) benchmark::DoNotOptimize(relative_parts(kHome, path));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_RelativeParts);

void BM_StorageBucketPath(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string_view path : kFiles) benchmark::DoNotOptimize(storage_bucket_path(kHome, path));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kFiles)));
}
BENCHMARK(BM_StorageBucketPath);

template <typename Names>
void lossy_text_over(benchmark::State& state, const Names& names) {
  for (auto _ : state) {
    for (const auto& name : names) benchmark::DoNotOptimize(lossy_text(name));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(names)));
}
void BM_LossyTextValid(benchmark::State& state) { lossy_text_over(state, kValidNames); }
void BM_LossyTextInvalid(benchmark::State& state) { lossy_text_over(state, kInvalidNames); }
BENCHMARK(BM_LossyTextValid);
BENCHMARK(BM_LossyTextInvalid);

// ---- over a generated tree -------------------------------------------------

// The "walk" tree, made once before the benchmarks run and removed after.
std::string g_tree;

void BM_Walker(benchmark::State& state) {
  const auto reader = state.range(0) == 0 ? DirReaderKind::Native : DirReaderKind::Readdir;
  std::uint64_t entries = 0;
  for (auto _ : state) {
    entries = 0;
    Walker walker(g_tree, WalkerOptions{.reader = reader});
    while (auto item = walker.next()) {
      const auto* entry = std::get_if<WalkEntry>(&*item);
      if (entry == nullptr) continue;
      ++entries;
      // The scan reads the metadata of regular files only.
      if (entry->type == EntryType::Regular) benchmark::DoNotOptimize(walker.stat_last());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries));
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_Walker)->ArgName("readdir")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MinWalk(benchmark::State& state) {
  std::uint64_t entries = 0;
  for (auto _ : state) entries = min_walk(g_tree).entries;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries));
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_MinWalk)->Unit(benchmark::kMillisecond);

// The whole scan, in process: no process start, no JSON output.
void BM_BuildScanReport(benchmark::State& state) {
  ::setenv("HOME", g_tree.c_str(), 1);
  std::uint64_t files = 0;
  for (auto _ : state) {
    auto report = build_scan_report(ScanOptions{100000000, 64}, std::make_shared<std::atomic<bool>>(false));
    if (!report) {
      state.SkipWithError(report.error().c_str());
      return;
    }
    files = report->total_files;
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_BuildScanReport)->Unit(benchmark::kMillisecond);

// Consumes --tree-entries=N from the arguments; Google Benchmark rejects
// flags it does not know.
std::uint64_t take_tree_entries(int& argc, char** argv) {
  std::uint64_t entries = 20000;
  constexpr std::string_view kFlag = "--tree-entries=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kFlag)) {
      entries = std::strtoull(argv[i] + kFlag.size(), nullptr, 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return entries;
}

}  // namespace
}  // namespace vardlune_lite

int main(int argc, char** argv) {
  using namespace vardlune_lite;
  const std::uint64_t entries = take_tree_entries(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::string temp = (std::filesystem::temp_directory_path() / "vardlune-perftest-XXXXXX").string();
  if (::mkdtemp(temp.data()) == nullptr) {
    std::cerr << "scan_perftest: cannot create a temp folder\n";
    return 1;
  }
  g_tree = temp + "/home";
  const auto stats = make_home_tree({g_tree, 1, entries, TreeProfile::Walk});
  int status = 0;
  if (stats) {
    std::cerr << "tree: " << stats->entries << " entries (" << stats->scan_entries << " read by the scan), "
              << g_tree << '\n';
    benchmark::RunSpecifiedBenchmarks();
  } else {
    std::cerr << "scan_perftest: " << stats.error() << '\n';
    status = 1;
  }
  benchmark::Shutdown();
  // Only the folder made by mkdtemp above.
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
  return status;
}
