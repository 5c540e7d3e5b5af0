/*
 * Turns a JSON value into a short phrase: scalars show their value, containers only their kind.
 */
#include "base/json_mismatch.h"

#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vardlune_lite {

using nlohmann::json;

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::string:
      // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
      return fmt::format("string {}", value.dump(-1, ' ', false, json::error_handler_t::replace));
    case json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case json::value_t::number_unsigned:
      // Read as unsigned because values above 9223372036854775807 do not fit the signed type.
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case json::value_t::number_float:
      // dump() writes 1.0 with its fraction, so it differs from an integer.
      return fmt::format("floating point `{}`", value.dump());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace vardlune_lite
