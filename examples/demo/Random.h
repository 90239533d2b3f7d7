#pragma once
// The game's random numbers: a fixed-seed Mersenne Twister with its own
// mapping onto ranges, so a run with the same seed and the same inputs is
// the same run on every standard library.
#include <cstdint>
#include <random>

namespace Demo {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  // Uniform in [low, high).
  float Uniform(float low, float high) {
    const double unit = static_cast<double>(engine_() >> 8) / 16777216.0;
    return static_cast<float>(low + (high - low) * unit);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace Demo
