#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace Util {

// The system's pseudo-random generator: a linear congruential generator with
// 15-bit output, deterministic for a given seed.
class Random {
 public:
  // An unset seed takes the calendar time in seconds.
  explicit Random(const checked_value<unsigned>& seed = checked_value<unsigned>());

  void SetSeed(const checked_value<unsigned>& seed);
  unsigned GetSeed() const { return seed_; }
  // 0 to 32767.
  unsigned NextInt();
  // 0 to 1 inclusive, in 32768 steps.
  float NextFloat();

 private:
  uint32_t seed_ = 0;
  uint64_t state_ = 0;
  float scale_;
};

// Floats spread evenly over [minimum, maximum] from the same generator.
class UniformRandom {
 public:
  // range: minimum then maximum. With defer the generator is made at the
  // first value asked for.
  UniformRandom(const float* range, bool defer = false,
                const checked_value<unsigned>& seed = checked_value<unsigned>());
  ~UniformRandom();
  UniformRandom(const UniformRandom&) = delete;
  UniformRandom& operator=(const UniformRandom&) = delete;

  unsigned GetSeed() const { return seed_; }
  float Next();
  void Fill(std::vector<float>& values);
  void Fill(unsigned count, float* values);

 private:
  struct State {
    float minimum;
    float maximum;
    uint32_t state;
    float step;
  };
  void Make();

  uint32_t seed_;
  float minimum_;
  float maximum_;
  State* generator_ = nullptr;
};

}  // namespace Util
