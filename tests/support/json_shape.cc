/*
 * Reduces JSON to its structure by recursion, and loads fixtures to compare with. Both use
 * ordered_json, so a changed key order counts as a difference.
 */
#include "support/json_shape.h"

#include <gtest/gtest.h>

#include "support/file_facts.h"

namespace vardlune_lite::testing {

nlohmann::ordered_json json_shape(const nlohmann::ordered_json& value) {
  if (value.is_object()) {
    nlohmann::ordered_json shape = nlohmann::ordered_json::object();
    for (const auto& [key, field] : value.items()) shape[key] = json_shape(field);
    return shape;
  }
  if (value.is_array()) {
    nlohmann::ordered_json shape = nlohmann::ordered_json::array();
    for (const auto& element : value) shape.push_back(json_shape(element));
    return shape;
  }
  return value.is_number() ? "number" : value.type_name();
}

nlohmann::ordered_json read_fixture(std::string_view name) {
  const std::string path = std::string(VARDLUNE_SOURCE_DIR) + "/tests/fixtures/" + std::string(name);
  const std::string text = read_file(path);
  // Without exceptions, broken text gives a discarded value, and the check below can name the
  // file.
  const auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  EXPECT_FALSE(text.empty() || parsed.is_discarded()) << path;
  // The empty object lets the caller's comparison run and fail normally.
  return parsed.is_discarded() ? nlohmann::ordered_json::object() : parsed;
}

}  // namespace vardlune_lite::testing
