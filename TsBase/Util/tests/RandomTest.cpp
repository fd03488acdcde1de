/*
 * Checks that a seeded generator repeats a fixed sequence, and that the uniform variant maps the
 * same draws onto a range. Seed 1 starts with 41 and 18467, and each float expected here is one
 * raw draw times 1/32767. Draws advance the generator, so the order of calls within a test decides
 * the expected values.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Random.h"

TEST(RandomTest, KnownSequenceAndReseeding) {
  Util::Random r(1u);
  const unsigned expected[] = {41, 18467, 6334, 26500, 19169};
  for (unsigned e : expected) EXPECT_EQ(r.NextInt(), e);
  r.SetSeed(1u);
  EXPECT_EQ(r.GetSeed(), 1u);
  const float scale = 1.0f / 32767.0f;
  uint32_t bits;
  std::memcpy(&bits, &scale, 4);
  EXPECT_EQ(bits, 0x38000100u);
  EXPECT_EQ(r.NextFloat(), 41.0f * scale);
  EXPECT_EQ(r.NextFloat(), 18467.0f * scale);
  // 32767 is the largest draw. The exact product is just below 1 (1 - 2^-30) and rounds to 1, so
  // the upper end of a range can be reached.
  EXPECT_EQ(32767.0f * scale, 1.0f);

  // Values stay within 15 bits for a long run.
  Util::Random wide(0xFFFFFFFFu);
  for (int i = 0; i < 100000; ++i) ASSERT_LE(wide.NextInt(), 32767u);
}

TEST(RandomTest, UnsetSeedTakesTheTime) {
  // Two generators made within the same second repeat each other; retry in
  // the rare case the second changed in between.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Util::Random a, b;
    if (a.GetSeed() != b.GetSeed()) continue;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.NextInt(), b.NextInt());
    return;
  }
  FAIL() << "seeds kept differing";
}

TEST(UniformRandomTest, ValuesFollowTheRawSequence) {
  const float unit[2] = {0.0f, 1.0f};
  Util::UniformRandom u(unit, false, 1u);
  const float step = 1.0f / 32767.0f;
  EXPECT_EQ(u.Next(), 41.0f * step);
  EXPECT_EQ(u.Next(), 18467.0f * step);
  std::vector<float> v(3);
  u.Fill(v);
  // Fill carries on after the two Next calls, so v holds draws three to five: 6334, 26500, 19169.
  EXPECT_EQ(v[0], 6334.0f * step);
  EXPECT_EQ(v[2], 19169.0f * step);
  std::vector<float> none;
  u.Fill(none);
  float out[2] = {-1.0f, -1.0f};
  u.Fill(0, out);
  EXPECT_EQ(out[0], -1.0f);

  const float flat[2] = {2.0f, 2.0f};
  Util::UniformRandom constant(flat, false, 5u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(constant.Next(), 2.0f);

  const float range[2] = {-3.0f, 5.0f};
  Util::UniformRandom deferred(range, true, 1u);  // made at first use
  Util::UniformRandom direct(range, false, 1u);
  for (int i = 0; i < 100; ++i) {
    const float a = deferred.Next();
    ASSERT_EQ(a, direct.Next());
    ASSERT_GE(a, -3.0f);
    ASSERT_LE(a, 5.0f + 1e-5f);
  }
}
