// The default window icon, compiled in as code rather than as a file: a
// 256x256 RGBA image (8 bits per channel, rows top to bottom), fully opaque.
#pragma once

#include <cstdint>
#include <vector>

namespace vardlune_lite {

struct WindowIcon {
  static constexpr int kSize = 256;
  int width = kSize;
  int height = kSize;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// Draws the icon: a storage ring on a deep teal square.  Deterministic.
WindowIcon draw_window_icon();

}  // namespace vardlune_lite
