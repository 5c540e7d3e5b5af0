// The generator's random numbers: splitmix64 and integer-only helpers, so a
// seed gives the same tree with any compiler and standard library (the
// standard distributions are not specified bit for bit).
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace vardlune_lite {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // Uniform in [0, n); 0 when n is 0.  The modulo bias is far below what a
  // synthetic tree could show.
  std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
  std::uint64_t between(std::uint64_t lo, std::uint64_t hi) { return lo + below(hi - lo + 1); }
  bool chance(unsigned per_mille) { return below(1000) < per_mille; }

  template <typename T>
  const T& pick(std::span<const T> items) {
    return items[below(items.size())];
  }

  // Log-uniform in [lo, hi] (lo >= 1): a power-of-two band first, then a
  // point in it, so small and large lengths are equally likely per octave.
  std::uint64_t log_between(std::uint64_t lo, std::uint64_t hi) {
    const auto low_band = static_cast<unsigned>(std::bit_width(lo) - 1);
    const auto high_band = static_cast<unsigned>(std::bit_width(hi) - 1);
    const auto band = static_cast<unsigned>(between(low_band, high_band));
    const std::uint64_t band_lo = std::uint64_t{1} << band;
    const std::uint64_t band_hi = band_lo + (band_lo - 1);
    return between(band_lo < lo ? lo : band_lo, band_hi > hi ? hi : band_hi);
  }

 private:
  std::uint64_t state_;
};

}  // namespace vardlune_lite
