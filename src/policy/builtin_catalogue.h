// The shell's catalogue of built-in operations.  Every built-in is called
// from the page as "plugin:<group>|<operation>", for example
// "plugin:window|title"; each group's default permission, "core:<group>:default",
// grants the rows marked in_default_set.  Rows outside the default sets are
// listed so that the policy can be seen to refuse them by name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vardlune_lite {

struct BuiltinOperation {
  std::string_view group;    // "app", "event", "window", ...
  std::string_view command;  // full name as the page sends it
  bool in_default_set;
};

// Every built-in operation, grouped, in catalogue order.
std::span<const BuiltinOperation> builtin_operations();

// The nine groups whose default sets the application's capability grants.
std::span<const std::string_view> builtin_groups();

// The catalogue row for a full command name, if it names a built-in.
std::optional<BuiltinOperation> find_builtin(std::string_view command);

// "core:<group>:default"
std::string default_permission_name(std::string_view group);

}  // namespace vardlune_lite
