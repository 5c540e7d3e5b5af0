// The reply handle of one command call.  Copies share one completion: the
// first succeed()/fail() wins and later ones are ignored, so a call is
// answered exactly once whichever thread gets there first.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vardlune_lite {

// Receives the answer: ok with the success value's JSON text, or not ok with
// the failure value's JSON text (for this application always a JSON string).
using ReplySink = std::function<void(bool ok, std::string json_text)>;

class Reply {
 public:
  explicit Reply(ReplySink sink);

  void succeed(std::string json_text) const;
  // The message becomes a JSON string; bytes that are not valid UTF-8 are
  // replaced by U+FFFD, as in every other text a reply carries.
  void fail(std::string_view message) const;
  bool completed() const;

 private:
  struct State {
    std::atomic<bool> done{false};
    ReplySink sink;
  };
  std::shared_ptr<State> state_;
};

}  // namespace vardlune_lite
