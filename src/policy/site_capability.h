// The application's capability and its own permission, as declared data.
// The policy builder turns them into grants; see policy.h.
#pragma once

#include <span>
#include <string_view>

namespace vardlune_lite {

// A permission of the application itself: the commands it allows.
struct AppPermission {
  std::string_view identifier;  // referred to as "vardlune:<identifier>"
  std::span<const std::string_view> allow;
};

// Grants every command of `permissions` to the listed windows, for own
// content and for each remote origin.  "{host}" in an origin stands for the
// vendor host.
struct Capability {
  std::string_view identifier;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> webviews;
  std::span<const std::string_view> remote_origins;
  std::span<const std::string_view> permissions;
};

const AppPermission& scan_permission();
const Capability& site_capability();

}  // namespace vardlune_lite
