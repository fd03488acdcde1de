/*
 * Produces repeatable pseudo-random numbers by stepping a linear congruential state and taking 15
 * bits of it. Random and UniformRandom use the same step, so equal seeds give the same underlying
 * draws, which UniformRandom then maps to its range.
 */
#include "TsBase/Util/Random.h"

#include <ctime>

namespace Util {

namespace {
uint32_t SeedOrNow(const checked_value<unsigned>& seed) {
  return seed.valid() ? seed.get() : uint32_t(std::time(nullptr));
}
}  // namespace

Random::Random(const checked_value<unsigned>& seed) : scale_(1.0f / 32767.0f) { SetSeed(seed); }

void Random::SetSeed(const checked_value<unsigned>& seed) {
  seed_ = SeedOrNow(seed);
  state_ = seed_;
}

unsigned Random::NextInt() {
  // Bits 16 to 30 are handed out, so whatever the 64-bit state carries above them never shows.
  // Seed 1 gives state 2745024 and the value 41.
  state_ = state_ * 214013u + 2531011u;
  return unsigned((state_ >> 16) & 0x7FFFu);
}

float Random::NextFloat() { return float(NextInt()) * scale_; }

UniformRandom::UniformRandom(const float* range, bool defer, const checked_value<unsigned>& seed)
    : seed_(SeedOrNow(seed)), minimum_(range ? range[0] : 0.0f), maximum_(range ? range[1] : 1.0f) {
  if (!defer) Make();
}

UniformRandom::~UniformRandom() { delete generator_; }

void UniformRandom::Make() {
  generator_ = new State{minimum_, maximum_, seed_, (maximum_ - minimum_) / 32767.0f};
}

float UniformRandom::Next() {
  if (!generator_) Make();
  State& g = *generator_;
  g.state = g.state * 214013u + 2531011u;
  return float((g.state >> 16) & 0x7FFFu) * g.step + g.minimum;
}

void UniformRandom::Fill(std::vector<float>& values) {
  for (float& v : values) v = Next();
}

void UniformRandom::Fill(unsigned count, float* values) {
  for (unsigned i = 0; i < count; ++i) values[i] = Next();
}

}  // namespace Util
