// The records the application writes for the page are pinned by the files in
// tests/fixtures/, which the page's own tests hold web/src/types.ts to.  A
// writer's test compares the shape of what it writes with the fixture's.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vardlune_lite::testing {

// The value with every leaf replaced by its type ("number", "string",
// "boolean", "null"); objects keep their keys in order, lists every element.
nlohmann::ordered_json json_shape(const nlohmann::ordered_json& value);

// tests/fixtures/`name`, parsed in its key order; an empty object (and a
// failed test) when it cannot be read.
nlohmann::ordered_json read_fixture(std::string_view name);

}  // namespace vardlune_lite::testing
