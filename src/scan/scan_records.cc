/*
 * Writes a finished ScanReport as compact JSON and reads scan options from parsed JSON. On the way
 * out, to_json drives one Writer through the report, with a write() overload for each record type;
 * the order of the calls is the order of the keys. On the way in, decode_scan_options picks the
 * object or array form, passes each value to a field decoder and stops at the first error. Those
 * decoders word their type errors through describe_json_value.
 */
#include "scan/scan_records.h"

#include <algorithm>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace vardlune_lite {
namespace {

using nlohmann::json;

// Writes compact JSON by hand: nlohmann's own writer cannot hold 128-bit
// integers and would not keep our key order without ordered_json copies.
class Writer {
 public:
  // A comma is written before a value, never after it, so every opening call clears the need for
  // one and every closing call restores it. Begin and end calls must be paired by the caller;
  // nothing here checks the nesting.
  void begin_object() { sep(); out_ += '{'; first_ = true; }
  void end_object() { out_ += '}'; first_ = false; }
  void begin_array(std::string_view key) { this->key(key); out_ += '['; first_ = true; }
  void end_array() { out_ += ']'; first_ = false; }
  void field(std::string_view k, std::string_view v) { key(k); string(v); first_ = false; }
  void field(std::string_view k, std::uint64_t v) { key(k); out_ += std::to_string(v); first_ = false; }
  void field_u128(std::string_view k, u128 v) { key(k); out_ += to_decimal(v); first_ = false; }
  // A plain const char* value would choose this overload, because pointer to bool is a built-in
  // conversion and string_view is not. Pass text as std::string or std::string_view.
  void field(std::string_view k, bool v) { key(k); out_ += v ? "true" : "false"; first_ = false; }
  // For a value that is written by a separate call; that call must follow at once, or the output
  // is not valid JSON.
  void key_only(std::string_view k) { key(k); }
  // Moves the text out, so the writer is finished after this.
  std::string take() { return std::move(out_); }

 private:
  void sep() {
    if (!first_) out_ += ',';
  }
  void key(std::string_view k) {
    sep();
    string(k);
    out_ += ':';
    first_ = true;  // the value follows without a comma
  }
  // Paths arrive already lossy, but a reason may carry an OS error text in a
  // non-UTF-8 locale: replace such bytes rather than throw.
  void string(std::string_view s) { out_ += json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace); }

  std::string out_;
  // True when the next item needs no comma: at the start, after an opening bracket and after a
  // key. Two fields a=1 and b=2 give {"a":1,"b":2}, the comma coming from the second key's sep().
  bool first_ = true;
};

void write(Writer& w, const DiskItem& item) {
  w.begin_object();
  w.field("label", item.label);
  w.field("path", item.path);
  w.field("bytes", item.bytes);
  w.field("files", item.files);
  w.end_object();
}

void write(Writer& w, const ScanError& error) {
  w.begin_object();
  w.field("path", error.path);
  w.field("reason", error.reason);
  w.end_object();
}

void write(Writer& w, const ScanRoot& root) {
  w.begin_object();
  w.field("label", root.label);
  w.field("path", root.path);
  w.field("bytes", root.bytes);
  w.field("files", root.files);
  w.field("dirs", root.dirs);
  w.field("accessible", root.accessible);
  w.end_object();
}

// Returns a string_view so that Writer::field takes it as text and not as a bool.
std::string_view kind_text(SizeTreeKind kind) {
  switch (kind) {
    case SizeTreeKind::Dir: return "dir";
    case SizeTreeKind::Measured: return "measured";
    case SizeTreeKind::File: return "file";
  }
  // Reached only when `kind` holds a value outside the enumerators. With no default label in the
  // switch, compilers can warn when a new kind is left out.
  return "dir";
}

// The tree is at most as deep as its builder lets it grow, so recursion is fine.
void write(Writer& w, const SizeTreeNode& node) {
  w.begin_object();
  w.field("name", node.name);
  w.field("path", node.path);
  w.field("bytes", node.bytes);
  w.field("files", node.files);
  w.field("kind", kind_text(node.kind));
  w.begin_array("children");
  // Each child opens with begin_object, whose sep() puts the comma between siblings; a node
  // without children gives "children":[].
  for (const SizeTreeNode& child : node.children) write(w, child);
  w.end_array();
  w.field("otherBytes", node.other_bytes);
  w.field("otherCount", node.other_count);
  w.end_object();
}

// The element type selects the write() overload, so a new record type needs its own. An empty list
// is still written, as [].
template <class T>
void write_list(Writer& w, std::string_view key, const std::vector<T>& items) {
  w.begin_array(key);
  for (const T& item : items) write(w, item);
  w.end_array();
}

}  // namespace

// Each get<> matches the stored type, so a number is read without conversion: -1 gives integer
// `-1`, and 1.5 gives floating point `1.5`.
std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::string:
      // dump() supplies the quotes and escapes. The replace handler keeps invalid UTF-8 in the
      // input from throwing while an error message is being built.
      return fmt::format("string {}", value.dump(-1, ' ', false, json::error_handler_t::replace));
    case json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    // Covers nlohmann's remaining types, binary and discarded.
    default: return "value";
  }
}

std::expected<std::optional<std::uint64_t>, std::string> decode_scan_limit(const json& value) {
  if (value.is_null()) return std::nullopt;
  // The order of the tests matters, as is_number_integer also accepts unsigned numbers. The whole
  // range up to 2^64 - 1 passes through unchanged.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    return std::unexpected(fmt::format("invalid value: {}, expected u64", describe_json_value(value)));
  }
  return std::unexpected(fmt::format("invalid type: {}, expected u64", describe_json_value(value)));
}

ScanLimits effective_limits(const ScanOptions& options) {
  ScanLimits limits;
  // Absent becomes 200000, 0 becomes 1, and any other number stands as given. The explicit
  // template argument is needed because the literal 1 is an int.
  limits.max_entries = std::max<std::uint64_t>(1, options.max_entries.value_or(kDefaultMaxEntries));
  limits.max_depth = std::max<std::uint64_t>(1, options.max_depth.value_or(kDefaultMaxDepth));
  return limits;
}

std::string to_decimal(u128 value) {
  // The loop below would give an empty string for zero.
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    // Digits come out lowest first, so 120 is collected as "021" and reversed at the end.
    digits += static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string to_json(const ScanReport& r) {
  Writer w;
  w.begin_object();
  // These two are 128-bit, which std::to_string cannot take, so they go through to_decimal.
  w.field_u128("scannedAtEpochMs", r.scanned_at_epoch_ms);
  w.field_u128("durationMs", r.duration_ms);
  w.field("cancelled", r.cancelled);
  w.field("totalBytes", r.total_bytes);
  w.field("totalFiles", r.total_files);
  w.field("totalDirs", r.total_dirs);
  write_list(w, "roots", r.roots);
  write_list(w, "topFiles", r.top_files);
  write_list(w, "topDirs", r.top_dirs);
  write_list(w, "skipped", r.skipped);
  write_list(w, "errors", r.errors);
  // Without a tree the key is left out altogether rather than written as null.
  if (r.size_tree) {
    w.key_only("sizeTree");
    write(w, *r.size_tree);
  }
  w.end_object();
  return w.take();
}

// null or a boolean; anything else fails as a limit of the wrong type does.
std::expected<bool, std::string> decode_scan_switch(const json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  return std::unexpected(fmt::format("invalid type: {}, expected a boolean", describe_json_value(value)));
}

std::expected<ScanOptions, std::string> decode_scan_options(const json& value) {
  ScanOptions options;
  if (value.is_object()) {
    // The limits are decoded in this order whatever the order in the input, so when both are bad
    // the error is about maxEntries.
    for (const auto& [key, field] : {std::pair{"maxEntries", &options.max_entries},
                                     std::pair{"maxDepth", &options.max_depth}}) {
      const auto it = value.find(key);
      if (it == value.end()) continue;
      auto decoded = decode_scan_limit(*it);
      if (!decoded) return std::unexpected(decoded.error());
      *field = *decoded;
    }
    // Looked up apart from the limits because it decodes to a bool, not an optional number.
    if (const auto it = value.find("sizeTree"); it != value.end()) {
      auto tree = decode_scan_switch(*it);
      if (!tree) return std::unexpected(tree.error());
      options.size_tree = *tree;
    }
    return options;
  }
  if (value.is_array()) {
    // The length is checked before any element is read, so value[0] and value[1] below always
    // exist. size_tree stays false in this form.
    if (value.size() != 2) {
      return std::unexpected(fmt::format(
          "invalid length {}, expected struct ScanOptions with 2 elements", value.size()));
    }
    auto entries = decode_scan_limit(value[0]);
    if (!entries) return std::unexpected(entries.error());
    auto depth = decode_scan_limit(value[1]);
    if (!depth) return std::unexpected(depth.error());
    options.max_entries = *entries;
    options.max_depth = *depth;
    return options;
  }
  return std::unexpected(fmt::format("invalid type: {}, expected struct ScanOptions", describe_json_value(value)));
}

}  // namespace vardlune_lite
