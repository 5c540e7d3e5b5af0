#include "scan/top_files.h"

#include <algorithm>

#include "base/locations.h"
#include "base/path_text.h"

namespace vardlune_lite {
namespace {

// The label of a file in topFiles: its name cut to 120 scalar values, or
// "file" when the name is not valid UTF-8.
std::string file_label(std::string_view name) {
  if (!is_valid_utf8(name)) return "file";
  return utf8_prefix(name, 120);
}

}  // namespace

void TopFiles::offer(std::string_view path, std::string_view name, std::uint64_t bytes) {
  if (!would_enter(bytes)) return;
  // After every item of at least this size: the same place a stable sort of
  // the appended list would give it.
  const auto at = std::ranges::upper_bound(items_, bytes, std::greater<>{}, &Candidate::bytes);
  items_.insert(at, Candidate{std::string(path), name.size(), bytes});
  if (items_.size() > kTopListSize) items_.pop_back();
}

std::vector<DiskItem> TopFiles::take() {
  std::vector<DiskItem> items;
  items.reserve(items_.size());
  for (const Candidate& c : items_) {
    const std::string_view name = std::string_view(c.path).substr(c.path.size() - c.name_size);
    items.push_back(DiskItem{file_label(name), lossy_text(c.path), c.bytes, 1});
  }
  items_.clear();
  return items;
}

std::string bucket_label(std::string_view bucket_path) {
  const std::string_view last = last_component(bucket_path);
  // Bucket paths are already lossy text; a replaced byte means the original
  // name was not valid UTF-8.
  if (last.find("\xEF\xBF\xBD") != std::string_view::npos) return std::string(bucket_path);
  return std::string(last);
}

}  // namespace vardlune_lite
