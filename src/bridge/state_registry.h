// Typed shared state, one value per type, registered at start-up on the main
// thread before any call arrives and read-only afterwards (so readers on any
// thread need no lock).  A state type names itself with kTypeName.
#pragma once

#include <fmt/format.h>

#include <expected>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace vardlune_lite {

class StateRegistry {
 public:
  // Fails with "state for type '{type}' is already being managed" when a
  // value of this type was registered before; the caller treats it as fatal.
  template <class T>
  std::expected<void, std::string> manage(std::shared_ptr<T> value) {
    const auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)), std::move(value));
    if (!inserted) {
      return std::unexpected(fmt::format("state for type '{}' is already being managed", T::kTypeName));
    }
    return {};
  }

  // The registered value, or null when none was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    const auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace vardlune_lite
