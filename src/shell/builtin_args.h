// Reads the arguments of a built-in operation by key.  The lookup and every
// failure text come from the commands' ArgReader; what differs is only the
// built-ins' convention that a null counts as absent, and their wording of
// a type mismatch ("invalid type: expected a string", without the value).
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_args.h"

namespace vardlune_lite {

class BuiltinArgs {
 public:
  BuiltinArgs(std::string_view command, const CallArgs& args) : reader_(command, args) {}

  // The value under `key`; absent keys (and null for optional ones) fail or give nullopt.
  std::expected<nlohmann::json, std::string> value(std::string_view key) const;
  std::expected<std::optional<nlohmann::json>, std::string> optional_value(std::string_view key) const;

  std::expected<std::string, std::string> string(std::string_view key) const;
  std::expected<std::optional<std::string>, std::string> optional_string(std::string_view key) const;
  std::expected<std::uint64_t, std::string> unsigned_integer(std::string_view key) const;
  std::expected<std::int64_t, std::string> integer(std::string_view key) const;
  std::expected<std::vector<std::string>, std::string> string_list(std::string_view key) const;

 private:
  std::string invalid(std::string_view key, std::string_view detail) const;

  ArgReader reader_;
};

}  // namespace vardlune_lite
