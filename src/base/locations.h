// The home folder and the home-relative path helpers that the walk, the
// classification rules, the buckets and the Trash validation share.
//
// Paths are raw platform bytes (std::string); component lists are text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vardlune_lite {

using Components = std::vector<std::string>;

inline constexpr const char* kHomeLocationLabel = "Home folder";

// HOME when set and not empty, else the account database entry of the real
// user id.  Looked up afresh on every call.
std::optional<std::string> find_home();

// Components of `path` below `home` (whole-component prefix; repeated and
// trailing separators ignored).  Empty when `home` is not a prefix or the
// path is the home folder.  Only ordinary names are kept; a name that is not
// valid UTF-8 stays in its place as its lossy text, so it can never equal a
// name of the rule tables and never shifts later components up.
Components relative_parts(std::string_view home, std::string_view path);

// `home` followed by the first `count` elements of `parts`.
std::string home_join_parts(std::string_view home, std::span<const std::string> parts, std::size_t count);
std::string home_join_str_parts(std::string_view home, std::span<const std::string_view> parts,
                                std::size_t count);

// True when `parts` begins with every element of `prefix`, byte for byte.
bool starts_with_parts(std::span<const std::string> parts, std::span<const std::string_view> prefix);

// `base` + "/" + `name`, with no doubled separator when base ends in one.
std::string join_path(std::string_view base, std::string_view name);

// The last component of a path (no separators), "" for "/".
std::string_view last_component(std::string_view path);

}  // namespace vardlune_lite
