/*
 * Turns a finished ScanReport into one compact JSON string. to_json walks the report in a fixed
 * key order and hands nested records to the write overloads, which call themselves for the size
 * tree. All of them append to one Writer, which holds the text so far and a flag for whether a
 * comma is due. The output follows the order of calls, so each begin needs its matching end and
 * each key exactly one value.
 */
#include "scan/scan_report.h"

#include <nlohmann/json.hpp>

namespace vardlune_lite {
namespace {

using nlohmann::json;

// Writes compact JSON by hand: nlohmann's own writer cannot hold 128-bit
// integers and would not keep our key order without ordered_json copies.
class Writer {
 public:
  void begin_object() {
    sep();
    out_ += '{';
    first_ = true;
  }
  void end_object() {
    // Cleared even after an empty object, so that a sibling that follows gets its comma.
    out_ += '}';
    first_ = false;
  }
  void begin_array(std::string_view key) {
    this->key(key);
    out_ += '[';
    first_ = true;
  }
  void end_array() {
    out_ += ']';
    first_ = false;
  }
  void field(std::string_view k, std::string_view v) {
    key(k);
    string(v);
    first_ = false;
  }
  void field(std::string_view k, std::uint64_t v) {
    key(k);
    out_ += std::to_string(v);
    first_ = false;
  }
  void field_u128(std::string_view k, u128 v) {
    key(k);
    out_ += to_decimal(v);
    first_ = false;
  }
  // A string literal passed as the value would land here, since pointer to bool beats the
  // conversion to string_view; pass a std::string or string_view for text.
  void field(std::string_view k, bool v) {
    key(k);
    out_ += v ? "true" : "false";
    first_ = false;
  }
  // Must be followed by one value, an object or null_value(): the comma flag stays set for it.
  void key_only(std::string_view k) { key(k); }
  void null_value() {
    out_ += "null";
    first_ = false;
  }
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
  void string(std::string_view s) {
    out_ += json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
  }

  std::string out_;
  // True when the next item takes no comma: at the start, after an opening bracket and after a
  // key. For {"a":1,"b":2}, the brace sets it, the value 1 clears it, and so "b" gets a comma.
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

void write(Writer& w, const std::optional<VolumeSpace>& volume) {
  if (!volume) {
    w.null_value();
    return;
  }
  w.begin_object();
  w.field("capacityBytes", volume->capacity_bytes);
  w.field("availableBytes", volume->available_bytes);
  w.end_object();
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
  for (const SizeTreeNode& child : node.children) write(w, child);
  w.end_array();
  w.field("otherBytes", node.other_bytes);
  w.field("otherCount", node.other_count);
  w.end_object();
}

// The element type picks the write overload; an empty list still gives its key, with [].
template <class T>
void write_list(Writer& w, std::string_view key, const std::vector<T>& items) {
  w.begin_array(key);
  for (const T& item : items) write(w, item);
  w.end_array();
}

}  // namespace

std::string_view kind_text(SizeTreeKind kind) {
  switch (kind) {
    case SizeTreeKind::Dir:
      return "dir";
    case SizeTreeKind::Measured:
      return "measured";
    case SizeTreeKind::File:
      return "file";
  }
  // Reached only by a value outside the enumerators.
  return "dir";
}

std::string to_json(const ScanReport& r) {
  Writer w;
  w.begin_object();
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
  // The outer optional decides whether the key appears; an empty inner one gives "volume":null.
  if (r.volume) {
    w.key_only("volume");
    write(w, *r.volume);
  }
  if (r.size_tree) {
    w.key_only("sizeTree");
    write(w, *r.size_tree);
  }
  w.end_object();
  // Empties the writer's buffer into the result, so it comes last.
  return w.take();
}

}  // namespace vardlune_lite
