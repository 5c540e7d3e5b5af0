#include "cli/readable.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace vardlune_lite::cli {
namespace {

constexpr std::array<std::string_view, 7> kUnits = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};

// `value` with `digits` decimals, the nearest such number and the larger of
// two equally near, as the page's Number.prototype.toFixed gives it.  The
// exact decimal expansion of the double is rounded, never the double
// multiplied up, so 1.125 gives "1.13" and 1.005 (in truth 1.00499…) "1.00".
std::string to_fixed(double value, int digits) {
  // Any double from 0.5 to 1000 has at most 53 binary, hence 53 decimal,
  // fraction digits: 60 prints it exactly.
  std::string exact = fmt::format("{:.60f}", value);
  const std::size_t point = exact.find('.');
  const std::size_t keep = point + (digits > 0 ? static_cast<std::size_t>(digits) + 1 : 0);
  const bool up = exact[point + static_cast<std::size_t>(digits) + 1] >= '5';
  exact.resize(keep);
  if (up) {
    std::size_t i = exact.size();
    while (i > 0) {
      --i;
      if (exact[i] == '.') continue;
      if (exact[i] != '9') {
        ++exact[i];
        break;
      }
      exact[i] = '0';
      if (i == 0) exact.insert(exact.begin(), '1');
    }
  }
  return exact;
}

}  // namespace

std::string human_size(std::uint64_t bytes) {
  if (bytes < 1000) return bytes == 1 ? "1 byte" : fmt::format("{} bytes", bytes);
  auto value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // Divided step by step in doubles as the page divides, so both round alike.
  while (value >= 999.5 && unit + 1 < kUnits.size()) {
    value /= 1000;
    ++unit;
  }
  const int digits = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  std::string text = to_fixed(value, digits);
  if (digits > 0) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return fmt::format("{} {}", text, kUnits[unit]);
}

std::string count_text(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, 1, ',');
  }
  return digits;
}

std::string count_of(std::uint64_t n, std::string_view noun, std::string_view plural) {
  if (n == 1) return fmt::format("1 {}", noun);
  if (plural.empty()) return fmt::format("{} {}s", count_text(n), noun);
  return fmt::format("{} {}", count_text(n), plural);
}

std::string either_of(std::span<const std::string_view> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

std::string duration_text(std::uint64_t ms) {
  if (ms < 1000) return fmt::format("{} ms", ms);
  if (ms < 60000) {
    std::string text = to_fixed(static_cast<double>(ms) / 1000, 1);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text + " s";
  }
  const std::uint64_t seconds = (ms + 500) / 1000;
  if (seconds % 60 == 0) return fmt::format("{} min", seconds / 60);
  return fmt::format("{} min {} s", seconds / 60, seconds % 60);
}

}  // namespace vardlune_lite::cli
