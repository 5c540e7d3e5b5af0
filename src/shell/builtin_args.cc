/*
 * Fetches one argument by key, checks its JSON type and converts it, or returns the error text.
 * The required readers go through value(), which itself builds on optional_value(), so the rule
 * that null means absent is applied in one place.
 */
#include "shell/builtin_args.h"

namespace vardlune_lite {

// Takes just the text out of the reader's failure, so that methods with different result types can
// wrap it in their own.
std::string BuiltinArgs::invalid(std::string_view key, std::string_view detail) const {
  return reader_.fail(key, detail).error();
}

std::expected<std::optional<nlohmann::json>, std::string> BuiltinArgs::optional_value(
    std::string_view key) const {
  const auto found = reader_.lookup(key, false);
  if (!found) return std::unexpected(found.error());
  // Lookup has three outcomes: an error, a null pointer for an absent key, and a pointer to the
  // value, which is copied out below.
  if (*found == nullptr || (*found)->is_null()) return std::nullopt;
  return **found;
}

std::expected<nlohmann::json, std::string> BuiltinArgs::value(std::string_view key) const {
  auto found = optional_value(key);
  if (!found) return std::unexpected(found.error());
  // A required key sent as null also ends here, so it is reported as missing and not as a type
  // mismatch.
  if (!*found) return reader_.missing(key);
  return std::move(**found);
}

std::expected<std::string, std::string> BuiltinArgs::string(std::string_view key) const {
  auto json = value(key);
  if (!json) return std::unexpected(json.error());
  if (!json->is_string()) return std::unexpected(invalid(key, "invalid type: expected a string"));
  return json->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> BuiltinArgs::optional_string(
    std::string_view key) const {
  auto json = optional_value(key);
  if (!json) return std::unexpected(json.error());
  if (!*json) return std::nullopt;
  if (!(*json)->is_string()) return std::unexpected(invalid(key, "invalid type: expected a string"));
  return (*json)->get<std::string>();
}

std::expected<std::uint64_t, std::string> BuiltinArgs::unsigned_integer(std::string_view key) const {
  auto json = value(key);
  if (!json) return std::unexpected(json.error());
  // The JSON parser stores 7 as unsigned, but not -7 or 7.0, so both of those fail.
  if (!json->is_number_unsigned()) {
    return std::unexpected(invalid(key, "invalid type: expected an unsigned integer"));
  }
  return json->get<std::uint64_t>();
}

std::expected<std::int64_t, std::string> BuiltinArgs::integer(std::string_view key) const {
  auto json = value(key);
  if (!json) return std::unexpected(json.error());
  if (!json->is_number_integer()) return std::unexpected(invalid(key, "invalid type: expected an integer"));
  return json->get<std::int64_t>();
}

std::expected<std::vector<std::string>, std::string> BuiltinArgs::string_list(std::string_view key) const {
  auto json = value(key);
  if (!json) return std::unexpected(json.error());
  std::vector<std::string> out;
  if (!json->is_array()) return std::unexpected(invalid(key, "invalid type: expected a sequence of strings"));
  for (const auto& item : *json) {
    // One element of another type fails the whole list; an empty array gives an empty list.
    if (!item.is_string())
      return std::unexpected(invalid(key, "invalid type: expected a sequence of strings"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace vardlune_lite
