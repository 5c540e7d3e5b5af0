/*
 * Checks a Trash record strictly by peeling off its fixed head and final newline, then splitting
 * the rest into path and date.
 */
#include "support/trash_info.h"

namespace vardlune_lite::testing {
namespace {

// "YYYY-MM-DDThh:mm:ss": 'd' stands for a digit, anything else for itself.
constexpr std::string_view kDateShape = "dddd-dd-ddTdd:dd:dd";

// Only the shape counts: "9999-99-99T99:99:99" passes.
bool is_date(std::string_view text) {
  if (text.size() != kDateShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kDateShape[i] == 'd' ? !digit : text[i] != kDateShape[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> whole_trash_info_path(std::string_view text) {
  constexpr std::string_view kHead = "[Trash Info]\nPath=";
  constexpr std::string_view kDate = "\nDeletionDate=";
  if (!text.starts_with(kHead) || !text.ends_with('\n')) return std::nullopt;
  text.remove_prefix(kHead.size());
  // With the last newline gone, the date must fill the remainder, so an extra line fails the
  // length check.
  text.remove_suffix(1);
  const std::size_t path_end = text.find('\n');
  if (path_end == std::string_view::npos || text.substr(path_end, kDate.size()) != kDate) return std::nullopt;
  if (!is_date(text.substr(path_end + kDate.size()))) return std::nullopt;
  // The path is returned as written: "Path=a%20b" yields "a%20b", undecoded.
  return std::string(text.substr(0, path_end));
}

}  // namespace vardlune_lite::testing
