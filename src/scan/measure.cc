#include "scan/measure.h"

#include <fcntl.h>

#include <cerrno>
#include <limits>

#include "base/path_text.h"
#include "base/unique_fd.h"
#include "platform/dir_reader.h"
#include "platform/process.h"

namespace vardlune_lite {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// From this many 1024-byte units on, the byte count no longer fits.
constexpr std::uint64_t kSaturatingUnits = std::uint64_t{1} << 54;
// The answer is one short line ("1234\t.\n"); anything longer is not an
// answer, and a tool that keeps writing loses its pipe.
constexpr std::size_t kMaxOutput = 4096;

// The Unicode White_Space property, the set that splits words of tool output.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the scalar value at `pos` of valid UTF-8 text and returns its length.
std::size_t decode(std::string_view text, std::size_t pos, char32_t& out) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && pos + i < text.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  out = value;
  return length;
}

std::string_view first_token(std::string_view text) {
  std::size_t begin = 0;
  bool in_token = false;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    const std::size_t length = decode(text, pos, c);
    if (is_white_space(c)) {
      if (in_token) return text.substr(begin, pos - begin);
    } else if (!in_token) {
      in_token = true;
      begin = pos;
    }
    pos += length;
  }
  return in_token ? text.substr(begin) : std::string_view();
}

// An optional "+" and one or more ASCII digits, at most 2^64 - 1.
std::optional<std::uint64_t> parse_unsigned(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> parse_du_output(std::string_view out) {
  const std::string text = lossy_text(out);
  const auto units = parse_unsigned(first_token(text));
  if (!units) return std::nullopt;
  if (*units >= kSaturatingUnits) return kMax;
  return *units * 1024;
}

std::expected<std::optional<std::uint64_t>, int> measure_directory_or_launch_error(
    int dir_fd, const std::atomic<bool>* stop) {
  // Standard error never matters (its content and any partial total printed
  // beside a non-zero exit are ignored), so it goes straight to /dev/null.
  // The number is read, never shown: the tool need not load the user's locale.
  const auto run = run_captured("du", {"-sk", "."},
                                CaptureOptions{.working_directory_fd = dir_fd,
                                               .max_output = kMaxOutput,
                                               .capture_err = false,
                                               .stop = stop,
                                               .plain_locale = true});
  if (!run) return std::unexpected(run.error().error_number);
  if (run->stopped || !run->status.success()) return std::nullopt;
  return parse_du_output(run->out);
}

std::optional<std::uint64_t> measure_directory_at(int dir_fd, const std::atomic<bool>* stop) {
  return measure_directory_or_launch_error(dir_fd, stop).value_or(std::nullopt);
}

bool is_resource_shortage(int error_number) {
  return error_number == EMFILE || error_number == ENFILE || error_number == EAGAIN || error_number == ENOMEM;
}

std::optional<std::uint64_t> measure_directory(const std::string& path, const std::atomic<bool>* stop) {
  const auto dir = open_directory(AT_FDCWD, path.c_str(), true);
  if (!dir) return std::nullopt;
  return measure_directory_at(dir->get(), stop);
}

}  // namespace vardlune_lite
