// Path bytes as they travel in records: UTF-8 text, invalid sequences
// replaced by U+FFFD, so a record string is always valid UTF-8 but need not
// name the file exactly.
#pragma once

#include <string>
#include <string_view>

namespace vardlune_lite {

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal invalid subpart with U+FFFD (the usual "lossy"
// conversion), so valid input comes back unchanged.
std::string lossy_text(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t utf8_length(std::string_view text);

// The first `count` scalar values of valid UTF-8 text.
std::string utf8_prefix(std::string_view text, std::size_t count);

}  // namespace vardlune_lite
