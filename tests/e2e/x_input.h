// Keyboard input into an X display, as a user would type it (XTest).
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace vardlune_lite::e2e {

// Moves the pointer to (x, y), then presses the keys of `chord` in order
// ("Control_L", "w") and releases them in reverse.
std::expected<void, std::string> press_chord(const std::string& display, int x, int y,
                                             const std::vector<std::string>& chord);

}  // namespace vardlune_lite::e2e
