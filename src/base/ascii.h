// ASCII case helpers for names that the rules and URLs compare without
// regard to the case of A-Z.  Every other byte stays as it is: no Unicode
// case folding, no locale.
#pragma once

#include <string>
#include <string_view>

namespace vardlune_lite {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A copy with the ASCII letters A-Z lowered.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace vardlune_lite
