// The JSON reader's wording for a value that has the wrong type, shared by
// every decoder of the page's arguments so their errors read alike.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace vardlune_lite {

// The JSON reader's words for a value in a type-mismatch detail, such as
// "integer `5`" or "string \"x\"".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace vardlune_lite
