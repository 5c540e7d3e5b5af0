// A command's arguments as the page sends them, and the one reader that
// takes them apart by key.  Every failure reads
//   invalid args `{key}` for command `{name}`: {detail}
// where {detail} is the bridge's own text (a raw byte body, a missing key)
// or the JSON reader's description of a mismatch.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vardlune_lite {

// A call body: normally a JSON value; the transport may deliver raw bytes.
struct RawBody {
  std::string bytes;
};
using CallArgs = std::variant<nlohmann::json, RawBody>;

// Borrows the command name and the body: both must outlive the reader.
class ArgReader {
 public:
  ArgReader(std::string_view command, const CallArgs& args) : command_(command), args_(args) {}

  // The value under `key`.  A raw byte body fails for every key; an absent
  // key (or a body that is not an object) fails when `required`, otherwise
  // gives null.  A JSON null is a present value.
  std::expected<const nlohmann::json*, std::string> lookup(std::string_view key, bool required) const;

  // Required values of one JSON type; other types fail with
  // "invalid type: {value}, expected a string" / "..., expected a sequence".
  std::expected<std::string, std::string> string(std::string_view key) const;
  std::expected<std::vector<std::string>, std::string> string_list(std::string_view key) const;

  // The whole failure text for `key` with the given detail.
  std::unexpected<std::string> fail(std::string_view key, std::string_view detail) const;
  // The failure for a required key that is absent.
  std::unexpected<std::string> missing(std::string_view key) const;

 private:
  std::string_view command_;
  const CallArgs& args_;
};

}  // namespace vardlune_lite
