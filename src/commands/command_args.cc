/*
 * Takes a call's arguments apart by key and turns each problem into a failure text that names the
 * key and the command. The typed readers get the value through lookup, check its JSON type and
 * copy it out, while fail wraps the detail of every error. The body is only read, so keys may be
 * asked for in any order.
 */
#include "commands/command_args.h"

#include <fmt/format.h>

#include "base/json_mismatch.h"

namespace vardlune_lite {

using nlohmann::json;

std::expected<const json*, std::string> ArgReader::lookup(std::string_view key, bool required) const {
  // Tested first because std::get below would throw on a raw body; even an optional key fails
  // here.
  if (std::holds_alternative<RawBody>(args_)) {
    return fail(key,
                fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                            command_, key));
  }
  const json& body = std::get<json>(args_);
  if (body.is_object()) {
    // The pointer aims into the borrowed body and is valid only as long as that body.
    if (const auto it = body.find(key); it != body.end()) return &*it;
  }
  if (required) return missing(key);
  return nullptr;
}

std::expected<std::string, std::string> ArgReader::string(std::string_view key) const {
  const auto value = lookup(key, true);
  if (!value) return std::unexpected(value.error());
  // A required lookup that succeeds never gives a null pointer, so the double dereference holds; a
  // JSON null arrives here and fails as a mismatch.
  if (!(*value)->is_string()) {
    return fail(key, fmt::format("invalid type: {}, expected a string", describe_json_value(**value)));
  }
  return (*value)->get<std::string>();
}

std::expected<std::vector<std::string>, std::string> ArgReader::string_list(std::string_view key) const {
  const auto value = lookup(key, true);
  if (!value) return std::unexpected(value.error());
  const json& list = **value;
  if (!list.is_array()) {
    return fail(key, fmt::format("invalid type: {}, expected a sequence", describe_json_value(list)));
  }
  std::vector<std::string> out;
  out.reserve(list.size());
  // One element of another type fails the whole list under the list's key; an empty array gives an
  // empty vector.
  for (const json& element : list) {
    if (!element.is_string()) {
      return fail(key, fmt::format("invalid type: {}, expected a string", describe_json_value(element)));
    }
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::unexpected<std::string> ArgReader::fail(std::string_view key, std::string_view detail) const {
  return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, detail));
}

std::unexpected<std::string> ArgReader::missing(std::string_view key) const {
  return fail(key, fmt::format("command {} missing required key {}", command_, key));
}

}  // namespace vardlune_lite
