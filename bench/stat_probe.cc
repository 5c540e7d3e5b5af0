// The disk's own limit for a tree's metadata: every path, listed beforehand,
// read with lstat by many threads at once.  No listing is needed and nothing
// waits for an order, so on a cold cache this shows how fast the device and
// the kernel answer metadata here, the figure a walk is compared with.
//
// Usage: stat_probe --threads N PATHS_FILE, where PATHS_FILE holds the paths
// separated by NUL bytes.  Prints one JSON line: paths, failed, seconds.

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  CLI::App app{"Reads the metadata of every listed path with many threads."};
  unsigned threads = 32;
  std::string paths_file;
  app.add_option("--threads", threads, "Threads at once")->check(CLI::Range(1u, 1024u));
  app.add_option("paths", paths_file, "File of NUL-separated paths")->required()->check(CLI::ExistingFile);
  CLI11_PARSE(app, argc, argv);

  std::ifstream in(paths_file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<const char*> paths;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) break;  // a path must end with its NUL
    if (end > start) paths.push_back(text.c_str() + start);
    start = end + 1;
  }

  // Small chunks keep the threads close to the precomputed order.
  constexpr std::size_t kChunk = 16;
  std::atomic<std::size_t> cursor{0};
  std::atomic<std::size_t> failed{0};
  const auto started = std::chrono::steady_clock::now();
  {
    std::vector<std::jthread> pool;
    for (unsigned i = 0; i < threads; ++i) {
      pool.emplace_back([&] {
        struct stat st;
        for (;;) {
          const std::size_t first = cursor.fetch_add(kChunk, std::memory_order_relaxed);
          if (first >= paths.size()) return;
          const std::size_t last = std::min(paths.size(), first + kChunk);
          for (std::size_t at = first; at < last; ++at) {
            if (::lstat(paths[at], &st) != 0) failed.fetch_add(1, std::memory_order_relaxed);
          }
        }
      });
    }
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
  std::printf("{\"paths\":%zu,\"failed\":%zu,\"seconds\":%.6f}\n", paths.size(), failed.load(),
              seconds.count());
  return 0;
}
