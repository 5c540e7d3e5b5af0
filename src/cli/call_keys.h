// What `vardlune call` says about argument keys a command does not read.
// The commands ignore such keys, as the page's contract has it, so a key put
// in the wrong place (`{"maxEntries":5}` outside "options") would run a full
// scan without a word; the tool warns on standard error instead and leaves
// the call as it is.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vardlune_lite::cli {

// One warning line per key of `args` that `command` does not read (none for
// a command this build does not hold: its reply says so).
std::vector<std::string> unread_argument_warnings(std::string_view command, const nlohmann::json& args);

// The argument keys `command` reads, in the order the help shows them.
std::vector<std::string_view> argument_keys(std::string_view command);

}  // namespace vardlune_lite::cli
