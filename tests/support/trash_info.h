// Reading back a freedesktop.org Trash record the way the tests expect one:
// whole, in the order the mover writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vardlune_lite::testing {

// The Path= value of `text` when it is exactly
// "[Trash Info]\nPath=P\nDeletionDate=YYYY-MM-DDThh:mm:ss\n" (P without a
// line break, the date all digits where digits belong); else none.
std::optional<std::string> whole_trash_info_path(std::string_view text);

}  // namespace vardlune_lite::testing
