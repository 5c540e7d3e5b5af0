// Why a scan stopped before the end: the `reason` of the `skipped` entry the
// scan adds at the place it stopped.  The report carries them as text, so
// the command-line tool and the page recognise them by these constants (the
// page's copy is pinned to this file by a parity test).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vardlune_lite {

inline constexpr std::string_view kCancelledReason = "scan cancelled by user";

// "entry limit reached (N)", N being the limit the scan applied.
inline constexpr std::string_view kEntryLimitReasonPrefix = "entry limit reached (";
inline constexpr std::string_view kEntryLimitReasonSuffix = ")";

inline std::string entry_limit_reason(std::uint64_t max_entries) {
  std::string text(kEntryLimitReasonPrefix);
  text += std::to_string(max_entries);
  text += kEntryLimitReasonSuffix;
  return text;
}

inline bool is_entry_limit_reason(std::string_view reason) {
  return reason.starts_with(kEntryLimitReasonPrefix);
}

}  // namespace vardlune_lite
