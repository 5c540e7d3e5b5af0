// The words and numbers of the tool's readable output, by the rules the
// scanner page uses, so that a size reads the same in both:
//   sizes     decimal units (1 KB = 1000 bytes): "0 bytes", "1 byte",
//             "999 bytes", "1.54 KB", "12.6 GB", "120 MB"; three significant
//             digits, trailing zeros dropped, halves rounded up
//   counts    with thousands separators: "66,226"
//   plurals   "1 file", "2 files", "0 files"
//   durations "850 ms", "4.2 s", "3 min 5 s"
// tests/fixtures/sizes.json holds sizes both sides are tested against.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vardlune_lite::cli {

std::string human_size(std::uint64_t bytes);

// "66,226"
std::string count_text(std::uint64_t n);

// "1 file", "66,226 files"; `plural` defaults to the noun with an "s".
std::string count_of(std::uint64_t n, std::string_view noun, std::string_view plural = {});

// "a, b or c"
std::string either_of(std::span<const std::string_view> names);

// "850 ms", "4.2 s", "3 min 5 s"
std::string duration_text(std::uint64_t ms);

}  // namespace vardlune_lite::cli
