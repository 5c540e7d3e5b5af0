// A stand-in for libFuzzer's main for compilers without -fsanitize=fuzzer:
// feeds LLVMFuzzerTestOneInput inputs from a seeded generator for a bounded
// time.  Inputs are built from dictionary tokens, separators and random
// bytes, which reach deep path shapes far sooner than raw bytes would.
//
//   target [-max_total_time=S] [-runs=N] [-seed=N] [-dict=FILE] [FILE...]
//
// Files given are replayed once each instead.  The input that failed is
// written to crash-<seed> in the starting folder before the process dies.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Present only in sanitizer builds; the driver also runs without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// The input being run, kept where the death handlers can reach it.
std::string current_input;
char crash_path[4096];

void write_crash() {
  const int fd = ::open(crash_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const auto n = ::write(fd, current_input.data(), current_input.size());
  ::close(fd);
}

void on_abort(int) {
  write_crash();
  ::signal(SIGABRT, SIG_DFL);
  ::raise(SIGABRT);
}

// Lines of the form "token" with \\, \" and \xNN escapes; others ignored.
std::vector<std::string> read_dict(const std::string& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto open = line.find('"');
    const auto close = line.rfind('"');
    if (line.starts_with("#") || open == std::string::npos || close <= open) continue;
    std::string token;
    for (std::size_t i = open + 1; i < close; ++i) {
      if (line[i] == '\\' && i + 1 < close && line[i + 1] == 'x' && i + 3 < close) {
        token += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else if (line[i] == '\\' && i + 1 < close) {
        token += line[++i];
      } else {
        token += line[i];
      }
    }
    out.push_back(token);
  }
  return out;
}

std::string generate(std::mt19937_64& rng, const std::vector<std::string>& dict) {
  std::string out(1, static_cast<char>(rng()));
  const int pieces = static_cast<int>(rng() % 9);
  for (int i = 0; i < pieces; ++i) {
    switch (rng() % 6) {
      case 0:
        for (std::uint64_t n = rng() % 4; n > 0; --n) out += static_cast<char>(rng());
        break;
      case 1:
        out += '/';
        break;
      default:
        if (!dict.empty()) out += dict[rng() % dict.size()];
        if (rng() % 3 != 0) out += '/';
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  double max_seconds = 10;
  std::uint64_t max_runs = 0;
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::vector<std::string> dict;
  std::vector<std::string> replay;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("-max_total_time=")) {
      max_seconds = std::stod(arg.substr(16));
    } else if (arg.starts_with("-runs=")) {
      max_runs = std::stoull(arg.substr(6));
    } else if (arg.starts_with("-seed=")) {
      seed = std::stoull(arg.substr(6));
    } else if (arg.starts_with("-dict=")) {
      dict = read_dict(arg.substr(6));
    } else if (!arg.starts_with("-")) {
      replay.push_back(arg);
    }
  }
  char cwd[2048];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 2;
  std::snprintf(crash_path, sizeof crash_path, "%s/crash-%llu", cwd, static_cast<unsigned long long>(seed));
  ::signal(SIGABRT, on_abort);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(write_crash);

  const auto run = [](const std::string& input) {
    current_input = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(current_input.data()), current_input.size());
  };
  if (!replay.empty()) {
    for (const std::string& file : replay) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      run(bytes.str());
    }
    std::printf("replayed %zu inputs\n", replay.size());
    return 0;
  }

  std::mt19937_64 rng(seed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  std::uint64_t runs = 0;
  while ((max_runs == 0 || runs < max_runs) && std::chrono::steady_clock::now() < deadline) {
    run(generate(rng, dict));
    ++runs;
  }
  std::printf("seed %llu: %llu runs, %zu dictionary tokens, no failure\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(runs), dict.size());
  return 0;
}
