#include "cli/terminal_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vardlune_lite::cli {
namespace {

struct Decoded {
  char32_t code;
  std::size_t length;
};

// One UTF-8 character at the front of `text`, or nothing when the first
// byte does not start a valid one (overlong forms and surrogates included).
std::optional<Decoded> decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Decoded{code, length};
}

// Marks that change how the text around them is laid out or read.
bool is_layout_mark(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// How one character (or one undecodable byte) shows on the terminal.
std::string shown(std::string_view text, std::size_t& length) {
  const auto decoded = decode(text);
  if (!decoded) {
    length = 1;
    return fmt::format("\\x{:02x}", static_cast<unsigned char>(text[0]));
  }
  length = decoded->length;
  const char32_t c = decoded->code;
  switch (c) {
    case '\\':
      return "\\\\";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case 0x1B:
      return "\\e";
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) return fmt::format("\\x{:02x}", static_cast<unsigned>(c));
  if (is_layout_mark(c)) return fmt::format("\\u{:04x}", static_cast<unsigned>(c));
  return std::string(text.substr(0, length));
}

struct Unit {
  std::string text;
  std::size_t chars;  // characters it takes on the terminal
};

std::vector<Unit> units(std::string_view text) {
  std::vector<Unit> out;
  while (!text.empty()) {
    std::size_t length = 0;
    std::string piece = shown(text, length);
    // An escape is plain ASCII; an unescaped piece is one character.
    const std::size_t chars = piece.size() > 1 && piece[0] == '\\' ? piece.size() : 1;
    out.push_back({std::move(piece), chars});
    text.remove_prefix(length);
  }
  return out;
}

constexpr std::string_view kEllipsis = "…";

}  // namespace

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (Unit& unit : units(text)) out += unit.text;
  return out;
}

std::string terminal_tail(std::string_view text, std::size_t max_chars) {
  const std::vector<Unit> all = units(text);
  std::size_t total = 0;
  for (const Unit& unit : all) total += unit.chars;
  if (total <= max_chars) return terminal_text(text);
  if (max_chars == 0) return "";
  // Keep whole units from the end within the room left beside the ellipsis.
  std::size_t room = max_chars - 1;
  auto first = all.end();
  while (first != all.begin() && std::prev(first)->chars <= room) {
    --first;
    room -= first->chars;
  }
  std::string out(kEllipsis);
  for (auto it = first; it != all.end(); ++it) out += it->text;
  return out;
}

}  // namespace vardlune_lite::cli
