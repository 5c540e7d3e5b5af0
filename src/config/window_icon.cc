/*
 * Computes the icon from geometry: draw_window_icon averages sixteen sample calls per pixel, and
 * sample picks a colour from the point's distance and angle to the centre. The core and ring have
 * flat colours; elsewhere a vertical gradient shows. No state is kept between calls, so the
 * constants alone decide the image.
 */
#include "config/window_icon.h"

#include <array>
#include <cmath>
#include <numbers>

namespace vardlune_lite {
namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb kTop{15, 95, 107};
constexpr Rgb kBottom{9, 52, 62};
constexpr Rgb kUsed{94, 230, 181};
constexpr Rgb kCaches{255, 195, 77};
constexpr Rgb kFree{42, 122, 134};
constexpr Rgb kCore{236, 248, 245};

constexpr double kCentre = 128.0;
constexpr double kOuter = 94.0;
constexpr double kInner = 60.0;
constexpr double kCoreRadius = 22.0;

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The colour at one sample point: the ring is a chart of used space
// (clockwise from the top), caches, and what is left.
Rgb sample(double x, double y) {
  const Rgb background = mix(kTop, kBottom, y / WindowIcon::kSize);
  const double dx = x - kCentre;
  const double dy = y - kCentre;
  const double radius = std::hypot(dx, dy);
  if (radius <= kCoreRadius) return kCore;
  if (radius < kInner || radius > kOuter) return background;
  // With dx first and dy negated, zero lies at the top and values grow clockwise, since y runs
  // downwards. A ring point straight right of the centre gives 0.25 (kUsed); one straight left
  // gives -0.25, wrapped below to 0.75 (kCaches).
  double turn = std::atan2(dx, -dy) / (2 * std::numbers::pi);
  if (turn < 0) turn += 1.0;
  if (turn < 0.56) return kUsed;
  if (turn < 0.80) return kCaches;
  return kFree;
}

}  // namespace

WindowIcon draw_window_icon() {
  constexpr int kSamples = 4;  // per axis, for smooth edges
  WindowIcon icon;
  icon.rgba.resize(static_cast<std::size_t>(icon.width) * icon.height * 4);
  std::size_t at = 0;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgb c = sample(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      }
      constexpr double kCount = kSamples * kSamples;
      const std::array<double, 3> channels{sum.r / kCount, sum.g / kCount, sum.b / kCount};
      // An average of colours within 0 to 255 stays in that range, so the rounded value fits a
      // byte.
      for (double v : channels) icon.rgba[at++] = static_cast<std::uint8_t>(std::lround(v));
      icon.rgba[at++] = 255;
    }
  }
  return icon;
}

}  // namespace vardlune_lite
