/*
 * Turns the JSON sent as scan options into a ScanOptions, and that into the limits a walk applies.
 * decode_scan_options tells the object form from the array form and hands each value to
 * decode_scan_limit or decode_scan_switch; the first value that fails ends the decoding with its
 * message. An absent limit stays empty through decoding, and effective_limits puts the default in
 * later. Nothing is shared between calls.
 */
#include "scan/scan_options.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/json_mismatch.h"

namespace vardlune_lite {
namespace {

using nlohmann::json;

// null or a boolean; anything else fails as a limit of the wrong type does.
std::expected<bool, std::string> decode_scan_switch(const json& value) {
  // Gives the same result as leaving the key out, since both switches start out false.
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  return std::unexpected(fmt::format("invalid type: {}, expected a boolean", describe_json_value(value)));
}

}  // namespace

std::expected<std::optional<std::uint64_t>, std::string> decode_scan_limit(const json& value) {
  if (value.is_null()) return std::nullopt;
  // Unsigned has to be tested first: is_number_integer is true for unsigned numbers as well, so a
  // parsed 5 would be refused below. A parsed -1 is held as signed and gets "invalid value"; 1.5
  // is a float and gets "invalid type".
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    return std::unexpected(fmt::format("invalid value: {}, expected u64", describe_json_value(value)));
  }
  return std::unexpected(fmt::format("invalid type: {}, expected u64", describe_json_value(value)));
}

ScanLimits effective_limits(const ScanOptions& options) {
  ScanLimits limits;
  // The default goes in before the floor of 1, so only an explicit 0 is raised. There is no upper
  // cap.
  limits.max_entries = std::max<std::uint64_t>(1, options.max_entries.value_or(kDefaultMaxEntries));
  limits.max_depth = std::max<std::uint64_t>(1, options.max_depth.value_or(kDefaultMaxDepth));
  return limits;
}

std::expected<ScanOptions, std::string> decode_scan_options(const json& value) {
  ScanOptions options;
  if (value.is_object()) {
    // Each pair ties a key to the address of its member, so the assignment through `field` lands
    // in `options`. Keys not named here are passed over without an error.
    for (const auto& [key, field] :
         {std::pair{"maxEntries", &options.max_entries}, std::pair{"maxDepth", &options.max_depth}}) {
      const auto it = value.find(key);
      if (it == value.end()) continue;
      auto decoded = decode_scan_limit(*it);
      if (!decoded) return std::unexpected(decoded.error());
      *field = *decoded;
    }
    for (const auto& [key, field] :
         {std::pair{"sizeTree", &options.size_tree}, std::pair{"volume", &options.volume}}) {
      const auto it = value.find(key);
      if (it == value.end()) continue;
      auto decoded = decode_scan_switch(*it);
      if (!decoded) return std::unexpected(decoded.error());
      *field = *decoded;
    }
    return options;
  }
  if (value.is_array()) {
    // Position alone gives the meaning here: [5, null] sets max_entries to 5 and leaves max_depth
    // empty. One element or three fail.
    if (value.size() != 2) {
      return std::unexpected(
          fmt::format("invalid length {}, expected struct ScanOptions with 2 elements", value.size()));
    }
    auto entries = decode_scan_limit(value[0]);
    if (!entries) return std::unexpected(entries.error());
    auto depth = decode_scan_limit(value[1]);
    if (!depth) return std::unexpected(depth.error());
    options.max_entries = *entries;
    options.max_depth = *depth;
    return options;
  }
  return std::unexpected(
      fmt::format("invalid type: {}, expected struct ScanOptions", describe_json_value(value)));
}

}  // namespace vardlune_lite
