// Argument decoding through dispatch_command: any name and any argument
// text must be answered exactly once or left to the caller, never crash.
// Commands that would scan, move or open anything are answered before they
// act: scans get a tiny limit through the input only when the JSON says so,
// so the harness points HOME at an empty temp folder and PATH at nothing.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "bridge/dispatch.h"
#include "commands/app_state.h"
#include "support/temp_tree.h"

namespace {

using vardlune_lite::CallArgs;
using vardlune_lite::RawBody;

struct Harness {
  vardlune_lite::testing::TempTree home;
  vardlune_lite::testing::TempTree empty_path;
  vardlune_lite::StateRegistry states;
  Harness() {
    ::setenv("HOME", home.root().c_str(), 1);
    ::setenv("PATH", empty_path.root().c_str(), 1);
    (void)states.manage(std::make_shared<vardlune_lite::AppState>());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // First line: the command name; the rest: the argument body.
  const auto newline = input.find('\n');
  std::string name = input.substr(0, newline);
  const std::string body = newline == std::string::npos ? "" : input.substr(newline + 1);
  // Moves are exercised up to their checks only: a correct token with real
  // paths would move files, which no fuzzer should do.
  if (name == "move_paths_to_trash" && body.find("move-to-trash") != std::string::npos) return 0;
  if (name == "open_full_disk_access_settings") name = "cancel_scan";

  CallArgs args = RawBody{body};
  if (!body.empty() && body[0] != '#') {
    auto value = nlohmann::json::parse(body, nullptr, false);
    if (!value.is_discarded()) args = std::move(value);
  }
  std::atomic<int> answers{0};
  std::atomic<bool> done{false};
  vardlune_lite::Reply reply([&](bool, std::string text) {
    if (text.empty()) std::abort();
    answers.fetch_add(1);
    done.store(true);
  });
  if (!vardlune_lite::dispatch_command(name, args, reply, harness.states)) {
    if (reply.completed()) std::abort();  // unknown names are left to the caller
    return 0;
  }
  while (!done.load()) std::this_thread::yield();
  if (answers.load() != 1) std::abort();
  return 0;
}
