#include "bridge/reply.h"

#include <nlohmann/json.hpp>

namespace vardlune_lite {

Reply::Reply(ReplySink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Reply::succeed(std::string json_text) const {
  if (state_->done.exchange(true)) return;
  state_->sink(true, std::move(json_text));
}

void Reply::fail(std::string_view message) const {
  if (state_->done.exchange(true)) return;
  // OS error texts and echoed names may hold bytes that are not UTF-8 (a
  // Latin-1 locale, a name as sent); they are replaced, never thrown on.
  state_->sink(
      false,
      nlohmann::json(std::string(message)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool Reply::completed() const { return state_->done.load(); }

}  // namespace vardlune_lite
